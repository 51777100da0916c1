// Find headless on images made by mkfs.fat: the report with matches at several depths, "No
// matching files found.", a report longer than the screen, Jump three directories deep, View in
// the middle of a walk (on a FAT12 floppy and a FAT16 volume with a large FAT) and the rest of
// the report, ESC at each point, and the map and its log file the same before and after a Find.
//
// A headless key script hands over its next key two timer ticks after the last one was taken,
// and the walk lets a tick pass each time it looks for a key: "Wait*30" keeps a key back until
// the walk has reached the next match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

using listing::mcopy;
using listing::mmd;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;

constexpr char kNext[] = " Wait*30 ";

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Screen rows first to last (1-based), without trailing blanks.
std::vector<std::string> rows(const RunResult& r, int first, int last) {
  std::vector<std::string> out;
  for (int row = first; row <= last && size_t(row) <= r.screen.size(); ++row) {
    out.push_back(trimmed(r.screen[size_t(row - 1)]));
  }
  return out;
}

std::string row(const RunResult& r, int n) {
  return size_t(n) <= r.screen.size() ? trimmed(r.screen[size_t(n - 1)]) : "(no screen)";
}

// Files of the drive: REPORT.TXT in the root, REPORT.DOC one deep, REPORT.LOG three deep among
// other files, and a directory without matches.
std::string drive_image(const std::string& mkfs = "-F 12", int kilobytes = 1440) {
  const std::string dir = make_temp_dir("find");
  const std::string image = listing::make_image(dir, mkfs, kilobytes);
  for (const char* d : {"A", "A/B", "A/B/C", "D"}) EXPECT_TRUE(mmd(image, d)) << d;
  const std::string files = dir + "/files";
  const std::string six = listing::host_file(files, "r.txt", 6);
  EXPECT_TRUE(mcopy(image, {six}, "/REPORT.TXT"));
  EXPECT_TRUE(mcopy(image, {six}, "/A/REPORT.DOC"));
  EXPECT_TRUE(mcopy(image, {six}, "/A/B/NOTE.TXT"));
  testing_support::write_file(files + "/log", "first line\nsecond line\n");
  EXPECT_TRUE(mcopy(image, {files + "/log"}, "/A/B/C/REPORT.LOG"));
  EXPECT_TRUE(mcopy(image, {six}, "/A/B/C/ALPHA.TXT"));
  EXPECT_TRUE(mcopy(image, {six}, "/A/B/C/ZETA.TXT"));
  EXPECT_TRUE(mcopy(image, {six}, "/D/OTHER.TXT"));
  return image;
}

// A log file, where a TVN that writes one is given, lies in the image's root (--map-files root).
RunResult tvn_on(const std::string& image, const std::string& keys,
                 const std::string& exe = listing::tvn_without_log_files()) {
  return run_headless(exe, {"--map-files", "root", "--drive", "C=" + image}, keys);
}

const std::vector<std::string> kFullReport = {"Searching:  C:\\",
                                              "     REPORT.TXT",
                                              "",
                                              "Searching:  C:\\A",
                                              "     REPORT.DOC",
                                              "",
                                              "Searching:  C:\\A\\B\\C",
                                              "     REPORT.LOG",
                                              "",
                                              "Searching:  C:\\D",
                                              ""};
constexpr char kFinished[] = "                    Finished with FIND -- press any key to continue";

TEST(Find, ReportsMatchesAtEveryDepth) {
  const std::string image = drive_image();
  const RunResult r = tvn_on(image, "F \"REPORT\" Enter N");
  EXPECT_EQ(row(r, 1), "  Find File -- Search for:REPORT.*") << join(r.screen);
  EXPECT_EQ(rows(r, 3, 13), kFullReport) << join(r.screen);
  EXPECT_EQ(row(r, 25), kFinished);
  // Each heading line is highlighted across its 79 columns, blanks and all.
  std::string highlighted;
  for (int i = 0; i < 79; ++i) highlighted += "70";
  for (const int heading : {3, 6, 9, 12}) {
    EXPECT_EQ(r.attrs.at(size_t(heading - 1)).substr(0, highlighted.size()), highlighted)
        << "line " << heading;
  }
  EXPECT_TRUE(shell("fsck.fat -n " + listing::quote(image)));
}

// A letter of the code page in the pattern is typed as its code and upper-cased as DOS folds the
// names: "café*" finds CAFÉ.TXT and not CAF1.TXT.
TEST(Find, CodePageLettersOfThePatternFindTheirNames) {
  const std::string dir = make_temp_dir("find");
  testing_support::write_file(dir + "/café.txt", "x");
  testing_support::write_file(dir + "/caf1.txt", "x");
  const RunResult r = run_headless(listing::tvn_without_log_files(), {"--drive", "C=" + dir},
                                   "F \"café*\" Enter N");
  EXPECT_EQ(rows(r, 3, 5), (std::vector<std::string>{"Searching:  C:\\", "     CAFÉ.TXT", ""}))
      << join(r.screen);
}

TEST(Find, NoMatchingFilesFound) {
  const RunResult r = tvn_on(drive_image(), "F \"NOPE.*\" Enter N");
  EXPECT_EQ(rows(r, 3, 4),
            (std::vector<std::string>{"Searching:  C:\\D",
                                      "                      No matching files found."}))
      << join(r.screen);
  // Its line is painted with attribute 20h from end to end.
  std::string painted;
  for (int i = 0; i < 80; ++i) painted += "20";
  EXPECT_EQ(r.attrs.at(3).substr(0, painted.size()), painted);
  EXPECT_EQ(row(r, 25), kFinished);
}

TEST(Find, LongPatternsAreCutBeforeTheyAreSearched) {
  const std::string dir = make_temp_dir("long");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  EXPECT_TRUE(mcopy(image, {listing::host_file(dir + "/f", "x", 1)}, "/VERYLONG.TXT"));
  EXPECT_TRUE(mcopy(image, {listing::host_file(dir + "/f", "x", 1)}, "/VERYLONG"));
  struct Case {
    std::string typed, title;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"VERYLONGNAME", "VERYLONG.*", {"Searching:  C:\\", "     VERYLONG", "     VERYLONG.TXT"}},
      {"VERYLONGN.T*", "VERYLONG.T*", {"Searching:  C:\\", "     VERYLONG.TXT", ""}},
      {"", "*.*", {"Searching:  C:\\", "     VERYLONG", "     VERYLONG.TXT"}},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn_on(image, "F \"" + c.typed + "\" Enter N");
    EXPECT_EQ(row(r, 1), "  Find File -- Search for:" + c.title) << c.typed;
    std::vector<std::string> report = rows(r, 3, 5);
    std::sort(report.begin() + 1, report.end(),
              [](const std::string& a, const std::string& b) { return !a.empty() && a < b; });
    EXPECT_EQ(report, c.report) << c.typed << "\n" << join(r.screen);
  }
}

TEST(Find, ALongReportScrollsUnderTheHeadingOfItsDirectory) {
  const std::string dir = make_temp_dir("many");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  EXPECT_TRUE(mmd(image, "MANY"));
  EXPECT_TRUE(mcopy(image, listing::host_files(dir + "/f", "M", 30, ".TXT"), "/MANY"));
  const RunResult r = tvn_on(image, "F \"M*\" Enter N");
  EXPECT_EQ(row(r, 3), "Searching:  C:\\MANY") << join(r.screen);
  // Lines 4 to 23 hold the last 20 of the 30 matches.
  std::vector<std::string> names = rows(r, 4, 23);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "     M11.TXT") << join(r.screen);
  EXPECT_EQ(names.back(), "     M30.TXT");
}

// More directories than the screen holds: the report scrolls, and its last 21 lines are on the
// screen, the headings of directories without matches overwritten by the next one.
TEST(Find, AReportOfMoreDirectoriesThanTheScreenHoldsScrolls) {
  const std::string dir = make_temp_dir("dirs");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  const std::string hit = listing::host_file(dir + "/f", "HIT.TXT", 3);
  const std::string other = listing::host_file(dir + "/f", "OTHER.DAT", 3);
  std::vector<std::string> report;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = (i < 10 ? "D0" : "D") + std::to_string(i);
    ASSERT_TRUE(mmd(image, "/" + name));
    EXPECT_TRUE(mcopy(image, {i % 2 == 1 ? hit : other}, "/" + name));
    if (i % 2 == 1) {
      report.insert(report.end(), {"Searching:  C:\\" + name, "     HIT.TXT", ""});
    }
  }
  report.push_back("Searching:  C:\\D30");  // the last heading, with nothing below to overwrite it
  const RunResult r = tvn_on(image, "F \"HIT\" Enter N");
  EXPECT_EQ(rows(r, 3, 23), std::vector<std::string>(report.end() - 21, report.end()))
      << join(r.screen);
  EXPECT_EQ(row(r, 25), kFinished);
}

TEST(Find, JumpMakesTheDirectoryThreeDeepCurrentWithTheFileOnTheBar) {
  const std::string image = drive_image();
  // Pause at each match: C twice, then J at the third.
  const RunResult r = tvn_on(image, std::string("F \"REP*.L?G\" Enter Y") + kNext + "J");
  EXPECT_EQ(listing::path_field(r), "C:\\A\\B\\C") << join(r.screen);
  const std::vector<std::string> names = listing::names(r);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[1], "REPORT  .LOG");
  EXPECT_EQ(listing::bar_row(r), 1) << join(r.attrs);

  const RunResult all =
      tvn_on(image, std::string("F \"REPORT\" Enter Y") + kNext + "C" + kNext + "C" + kNext + "J");
  EXPECT_EQ(listing::path_field(all), "C:\\A\\B\\C") << join(all.screen);
  EXPECT_EQ(listing::bar_row(all), 1);
}

// View at the second match, then on to the end: the rest of the report is the report of a Find
// without the View, and the map is the same too.
class FindView : public testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(FindView, ViewInTheMiddleLeavesTheRestOfTheWalkAsItWas) {
  const std::string image = drive_image(GetParam().first, GetParam().second);
  const std::string to_second = std::string("F \"REPORT\" Enter Y") + kNext + "C" + kNext;
  const RunResult viewing = tvn_on(image, to_second + "V");
  EXPECT_EQ(row(viewing, 1).rfind("Viewing: REPORT.DOC", 0), 0u) << join(viewing.screen);
  EXPECT_EQ(row(viewing, 3), "xxxxxx");

  const RunResult options = tvn_on(image, to_second + "V Esc");
  EXPECT_EQ(rows(options, 3, 7),
            (std::vector<std::string>{"Searching:  C:\\", "     REPORT.TXT", "",
                                      "Searching:  C:\\A", "     REPORT.DOC"}))
      << join(options.screen);
  EXPECT_EQ(row(options, 25).rfind("Options: (C)ontinue", 0), 0u);

  const RunResult viewed = tvn_on(image, to_second + "V Esc" + kNext + "C" + kNext + "C");
  EXPECT_EQ(rows(viewed, 3, 13), kFullReport) << join(viewed.screen);
  EXPECT_EQ(row(viewed, 25), kFinished);
  const RunResult plain = tvn_on(image, "F \"REPORT\" Enter N");
  EXPECT_EQ(viewed.screen, plain.screen);

  // The map afterwards: the same as the map of a run without Find.
  const std::string map_keys = " Wait*5 Esc D";
  const RunResult map_after =
      tvn_on(image, to_second + "V Esc" + kNext + "C" + kNext + "C" + kNext + "x" + map_keys);
  const RunResult map_only = tvn_on(image, "D");
  EXPECT_EQ(rows(map_after, 1, 23), rows(map_only, 1, 23)) << join(map_after.screen);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FindView,
                         testing::Values(std::make_pair("-F 12", 1440),
                                         std::make_pair("-F 16 -s 2", 40960)));

TEST(Find, EscAtEachPointPutsTheMainScreenBack) {
  const std::string image = drive_image();
  const RunResult start = tvn_on(image, "");
  for (const std::string& keys : std::vector<std::string>{
           "F Esc", "F \"REPORT\" Enter Esc", std::string("F \"REPORT\" Enter Y") + kNext + "Esc",
           "F \"REPORT\" Enter N Esc", "F \"REPORT\" Enter N X Esc"}) {
    const RunResult r = tvn_on(image, keys);
    EXPECT_EQ(rows(r, 3, 25), rows(start, 3, 25)) << keys << "\n" << join(r.screen);
  }
}

TEST(Find, TheMapAndItsLogFileAreTheSameAfterAFind) {
  const std::string image = drive_image();
  const std::string exe = listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1);
  const std::string dir = make_temp_dir("log");
  const auto log_of = [&](const std::string& name) {
    const std::string out = dir + "/" + name;
    shell(listing::mtools(image, "mcopy", "-o ::/TARVO.LOG " + listing::quote(out)));
    return read_file(out);
  };
  // The first run scans the drive and writes the log file; the map is shown with a node chosen.
  const RunResult before = tvn_on(image, "D Down Down", exe);
  const std::string log_before = log_of("before");
  ASSERT_FALSE(log_before.empty());
  const RunResult after = tvn_on(
      image, std::string("D Down Down Esc F \"REPORT\" Enter N") + kNext + "x Wait*5 D", exe);
  EXPECT_EQ(rows(after, 1, 23), rows(before, 1, 23)) << join(after.screen);
  EXPECT_EQ(log_of("after"), log_before);
}

TEST(Find, HiddenFilesAreFoundOnlyWithTheHiddenBitInTheSearchSet) {
  const std::string image = drive_image();
  EXPECT_TRUE(listing::mattrib(image, "+h", "/A/REPORT.DOC"));
  const std::string with_hidden = listing::tvn_configured(
      listing::kDefaultSearchSet | config::search::kHidden, config::kSortName);
  const RunResult hidden = tvn_on(image, "F \"REPORT\" Enter N", with_hidden);
  EXPECT_EQ(rows(hidden, 3, 13), kFullReport) << join(hidden.screen);
  const RunResult plain = tvn_on(image, "F \"REPORT\" Enter N");
  EXPECT_EQ(rows(plain, 3, 10),
            (std::vector<std::string>{"Searching:  C:\\", "     REPORT.TXT", "",
                                      "Searching:  C:\\A\\B\\C", "     REPORT.LOG", "",
                                      "Searching:  C:\\D", ""}))
      << join(plain.screen);
}

TEST(Find, AKeyPausesTheListingEvenWithoutPausingAtMatches) {
  const RunResult r = tvn_on(drive_image(), "F \"REPORT\" Enter N X");
  EXPECT_EQ(row(r, 25), "                 Press any key to START display, or ESC to quit")
      << join(r.screen);
  ASSERT_EQ(r.attrs.size(), 25u);
  const std::string start_word = r.attrs[24].substr(2 * 34, 2);  // column 35
  EXPECT_EQ(start_word, r.attrs[24].substr(2 * 38, 2));
  EXPECT_NE(start_word, r.attrs[24].substr(2 * 17, 2)) << "START blinks, highlighted";
}

// RETURN at the pause question pauses at matches, as Y does; the options line shows its keys
// highlighted.
TEST(Find, ReturnPausesAtMatchesAndTheOptionsShowTheirKeys) {
  const RunResult r = tvn_on(drive_image(), std::string("F \"REPORT\" Enter Enter") + kNext);
  const std::string options = row(r, 25);
  ASSERT_EQ(options.rfind("Options: (C)ontinue, (J)ump to directory", 0), 0u) << join(r.screen);
  ASSERT_EQ(r.attrs.size(), 25u);
  const auto attr_at = [&](size_t column) { return r.attrs[24].substr(2 * column, 2); };
  const std::string normal = attr_at(options.find("ontinue"));
  for (const char* key : {"C)", "J)", "V)", "ALT-E", "ESC"}) {
    const size_t at = options.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t length = std::string(key).find(')') == std::string::npos ? std::strlen(key) : 1;
    for (size_t i = 0; i < length; ++i) EXPECT_NE(attr_at(at + i), normal) << key;
  }
  EXPECT_EQ(attr_at(options.find("ESC") + 4), normal);
}

TEST(Find, CtrlRRecallsTheLastFindPatternButNotInTagSeveral) {
  const std::string image = drive_image();
  const std::string find = "F \"REPORT\" Enter N Wait*30 X ";
  const RunResult again = tvn_on(image, find + "F Ctrl-R");
  EXPECT_NE(row(again, 11).find("Enter the file name to find:  REPORT"), std::string::npos)
      << join(again.screen);
  const RunResult tag = tvn_on(image, find + "T S Ctrl-R");
  EXPECT_NE(row(tag, 11).find("Enter the file name to tag:"), std::string::npos)
      << join(tag.screen);
  EXPECT_EQ(row(tag, 11).find("REPORT"), std::string::npos);
}

TEST(Find, AFileThatCannotBeErasedLeavesTheRestOfItsDirectoryReported) {
  const std::string image = drive_image();
  // C:\A\B\C holds REPORT.LOG, ALPHA.TXT and ZETA.TXT in that order.
  EXPECT_TRUE(listing::mattrib(image, "+r", "/A/B/C/ALPHA.TXT"));
  const RunResult r = tvn_on(image, std::string("F \"*.TXT\" Enter Y") + kNext + "C" + kNext + "C" +
                                        kNext + "Alt-E" + kNext);
  size_t at = 0;
  while (at < r.screen.size() && r.screen[at].find("ALPHA.TXT") == std::string::npos) ++at;
  ASSERT_LT(at + 1, r.screen.size()) << join(r.screen);
  EXPECT_EQ(r.screen[at].substr(0, 43), "     ALPHA.TXT      Error - unable to erase");
  EXPECT_EQ(r.screen[at + 1].substr(0, 13), "     ZETA.TXT") << join(r.screen);
}

TEST(Find, AltEErasesAFoundFileAndTheListIsReadAgain) {
  const std::string image = drive_image();
  EXPECT_TRUE(listing::mattrib(image, "+r", "/A/REPORT.DOC"));
  const std::string erasing =
      std::string("F \"REPORT\" Enter Y") + kNext + "Alt-E" + kNext + "Alt-E" + kNext;
  const RunResult report = tvn_on(image, erasing);
  EXPECT_EQ(rows(report, 4, 7),
            (std::vector<std::string>{"     REPORT.TXT     File erased", "", "Searching:  C:\\A",
                                      "     REPORT.DOC     Error - unable to erase"}))
      << join(report.screen);
  const RunResult r = tvn_on(image, erasing + "C" + kNext + "X");
  const std::vector<std::string> names = listing::names(r);
  ASSERT_GE(names.size(), 3u) << join(r.screen);
  EXPECT_EQ(names[0], "A           ");
  EXPECT_EQ(names[1], "D           ");
  EXPECT_EQ(names[2], "            ") << "REPORT.TXT is gone from the list";
  EXPECT_TRUE(shell("fsck.fat -n " + listing::quote(image)));
  EXPECT_FALSE(shell(listing::mtools(image, "mdir", "-b ::/REPORT.TXT")));
  EXPECT_TRUE(shell(listing::mtools(image, "mdir", "-b ::/A/REPORT.DOC")));
}

}  // namespace

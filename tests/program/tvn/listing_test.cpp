// TVN lists directories headless: disk images made by mkfs.fat and filled by mtools (read from
// their FAT and directory sectors) and host directories (read through DOS), in the order the
// directory holds its entries, with every column and count, the shared pool of 800 entries, the
// search attribute set of the configuration, and failing media.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

using listing::counts;
using listing::names;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::tvn_on;

constexpr int kScriptDry = 3;

// Columns 33 to 79 of a list row with the separators, as a row without the bar shows it.
std::string row_text(const RunResult& r, int list_row) {
  return listing::columns(r.screen[size_t(listing::kFirstListRow - 1 + list_row)], 33, 79);
}

std::string screen_text(const RunResult& r) {
  return join(r.screen);
}

// An image holding files whose every column is known, a long-name file and a directory.
struct KnownFiles {
  std::string dir = make_temp_dir("known");
  std::vector<std::string> files = {
      listing::host_file(dir, "README.TXT", 6, "2020-03-04 13:05:09"),
      listing::host_file(dir, "BIG.DAT", 1234567, "1999-12-31 00:30:00"),
      listing::host_file(dir, "NOON", 1000, "2001-01-09 12:00:00"),
      listing::host_file(dir, "Long File Name.txt", 0, "2010-10-10 00:00:00"),
  };
};

TEST(DirectoryListing, ShowsEveryColumnInTheOrderRead) {
  KnownFiles k;
  const std::string image = listing::make_image(k.dir, "-F 12 -n FLOPPY", 1440);
  ASSERT_TRUE(listing::mcopy(image, k.files, "/"));
  ASSERT_TRUE(listing::mmd(image, "/DOS"));
  // Down moves the bar off the first row, so that every row shows its separators.
  const RunResult r = tvn_on(image, "Down*4", {}, listing::unsorted_tvn());
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(listing::path_field(r), "C:\\");
  EXPECT_EQ(row_text(r, 0), "README  .TXT ║           6 ║  3- 4-20 ║  1:05p ");
  EXPECT_EQ(row_text(r, 1), "BIG     .DAT ║   1,234,567 ║ 12-31-99 ║ 12:30a ");
  EXPECT_EQ(row_text(r, 2), "NOON         ║       1,000 ║  1- 9-01 ║ 12:00p ");
  // Midnight is a time word of 0: no time at all. The long name's own entries are never listed.
  EXPECT_EQ(row_text(r, 3), "LONGFI~1.TXT ║           0 ║ 10-10-10 ║        ");
  EXPECT_EQ(listing::columns(r.screen[size_t(listing::kFirstListRow + 3)], 33, 59),
            "DOS            <DIRECTORY> ");
  for (int row = 5; row < listing::kListRows; ++row) {
    EXPECT_EQ(row_text(r, row), "             ║             ║          ║        ") << row;
  }
  const listing::Counts c = counts(r);
  EXPECT_EQ(c.files, "4");
  EXPECT_EQ(c.total, "1,235,573");
  EXPECT_EQ(c.directories, "1");
  EXPECT_EQ(c.tagged, "0");
  EXPECT_EQ(c.tagged_size, "0");
  EXPECT_EQ(listing::bar_row(r), 4);
}

TEST(DirectoryListing, HostDirectoriesAreReadThroughDos) {
  KnownFiles k;
  std::filesystem::create_directory(k.dir + "/sub");
  std::filesystem::create_directory(k.dir + "/.hidden");
  listing::host_file(k.dir, ".profile", 10);
  const RunResult r = tvn_on(k.dir, "End");
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  std::set<std::string> shown;
  for (const std::string& n : names(r)) {
    if (n != std::string(12, ' ')) shown.insert(n);
  }
  // Hidden host entries (a leading dot) stay out of the default search attribute set.
  EXPECT_EQ(shown.size(), 5u) << screen_text(r);
  EXPECT_TRUE(shown.count("README  .TXT"));
  EXPECT_TRUE(shown.count("SUB         "));
  const std::string text = screen_text(r);
  EXPECT_NE(text.find("BIG     .DAT ║   1,234,567 ║ 12-31-99 ║ 12:30a"), std::string::npos) << text;
  const listing::Counts c = counts(r);
  EXPECT_EQ(c.files, "4");
  EXPECT_EQ(c.total, "1,235,573");
  EXPECT_EQ(c.directories, "1");
}

TEST(DirectoryListing, EveryDosVersionReadsTheDriveParameterBlockAlike) {
  const std::string dir = make_temp_dir("versions");
  const std::vector<std::string> files = listing::host_files(dir + "/files", "F", 70, ".TXT");
  struct Volume {
    const char* what;
    std::string mkfs;
    int kilobytes;
  };
  const Volume volumes[] = {
      {"FAT12 diskette", "-F 12", 1440},
      {"FAT16 of more than 65535 sectors", "-F 16", 40000},
  };
  for (const Volume& v : volumes) {
    const std::string image = listing::make_image(dir, v.mkfs, v.kilobytes);
    ASSERT_TRUE(listing::mmd(image, "/SUB"));
    ASSERT_TRUE(listing::mcopy(image, files, "/SUB"));
    const RunResult dos5 = tvn_on(image, "F5 End");
    EXPECT_EQ(dos5.status, kScriptDry) << v.what << dos5.err;
    EXPECT_EQ(listing::path_field(dos5), "C:\\SUB") << v.what;
    EXPECT_EQ(counts(dos5).files, "70") << v.what;
    EXPECT_EQ(names(dos5)[16], "F70     .TXT") << v.what;
    EXPECT_EQ(names(dos5)[0], "F54     .TXT") << v.what;
    for (const char* version : {"3.30", "2.11", "4.00"}) {
      const RunResult other = tvn_on(image, "F5 End", {"--dos", version});
      EXPECT_EQ(screen_text(other), screen_text(dos5)) << v.what << " under DOS " << version;
    }
  }
}

// A directory whose clusters are not next to each other: SUB takes clusters 2, 4, 7 and 9 of a
// FAT12 diskette, with files between them, so that its chain is found through even and odd
// entries of the 12-bit FAT.
TEST(DirectoryListing, FollowsAFragmentedChainThroughOddAndEvenFat12Entries) {
  const std::string dir = make_temp_dir("fragments");
  const std::vector<std::string> e = listing::host_files(dir + "/e", "E", 50);  // E01 to E50
  const std::string one = listing::host_file(dir, "ONE", 1);
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  ASSERT_TRUE(listing::mmd(image, "/SUB"));
  const auto some = [&e](int from, int to) {
    return std::vector<std::string>(e.begin() + from - 1, e.begin() + to);
  };
  ASSERT_TRUE(listing::mcopy(image, some(1, 14), "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, {one}, "/X1"));
  ASSERT_TRUE(listing::mcopy(image, some(15, 17), "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, {one}, "/X2"));
  ASSERT_TRUE(listing::mcopy(image, {one}, "/X3"));
  ASSERT_TRUE(listing::mcopy(image, some(18, 33), "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, {one}, "/X4"));
  ASSERT_TRUE(listing::mcopy(image, some(34, 50), "/SUB"));
  ASSERT_TRUE(
      listing::shell(listing::mtools(image, "mshowfat", "::/SUB") + " | grep -q '<2> <4> <7> <9>'"))
      << "mtools laid SUB out otherwise";

  const RunResult r = tvn_on(image, "F5 End");
  EXPECT_EQ(counts(r).files, "50") << screen_text(r);
  std::vector<std::string> last_page;
  for (int i = 34; i <= 50; ++i) last_page.push_back("E" + std::to_string(i) + "         ");
  EXPECT_EQ(names(r), last_page);
}

TEST(DirectoryListing, ReadsSubdirectoriesOfManyClustersOnLargeAndSmallFat16Volumes) {
  const std::string dir = make_temp_dir("fat16");
  const std::vector<std::string> files = listing::host_files(dir + "/f", "G", 200, ".BIN");
  const std::string one = listing::host_file(dir, "ONE", 3000);

  // More than 65535 sectors: the classic absolute read refuses the volume and the reading goes
  // on in the large-partition form. Four sectors per cluster, a file between the clusters.
  std::string image = listing::make_image(dir, "-F 16", 40000);
  ASSERT_TRUE(listing::mmd(image, "/SUB"));
  ASSERT_TRUE(
      listing::mcopy(image, std::vector<std::string>(files.begin(), files.begin() + 100), "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, {one}, "/ZONE"));
  ASSERT_TRUE(
      listing::mcopy(image, std::vector<std::string>(files.begin() + 100, files.end()), "/SUB"));
  RunResult r = tvn_on(image, "F5 End");
  EXPECT_EQ(counts(r).files, "200") << screen_text(r);
  EXPECT_EQ(names(r)[16], "G200    .BIN");
  EXPECT_EQ(names(r)[0], "G184    .BIN");

  // 4090 clusters: few enough to be taken for FAT12 by the highest cluster number, but a 16-bit
  // FAT, as DOS decides by the count of clusters.
  image = listing::make_image(dir, "-F 16 -s 1 -r 16", 2200);
  constexpr int kTotalSectors = 4126;  // 36 sectors before the data, then 4090 clusters
  ASSERT_TRUE(listing::shell("printf '\\036\\020' | dd of=" + listing::quote(image) +
                             " bs=1 seek=19 conv=notrunc && truncate -s " +
                             std::to_string(kTotalSectors * 512) + " " + listing::quote(image)));
  ASSERT_TRUE(
      listing::shell("fsck.fat -n " + listing::quote(image) + " | grep -q '/4090 clusters'"));
  ASSERT_TRUE(listing::mmd(image, "/SUB"));
  ASSERT_TRUE(
      listing::mcopy(image, std::vector<std::string>(files.begin(), files.begin() + 60), "/SUB"));
  r = tvn_on(image, "F5 End");
  EXPECT_EQ(counts(r).files, "60") << screen_text(r);
  EXPECT_EQ(names(r)[16], "G060    .BIN");
}

TEST(DirectoryListing, AFullPoolInWindowZeroKeepsEightHundredEntries) {
  const std::string dir = make_temp_dir("full");
  const std::vector<std::string> files = listing::host_files(dir + "/f", "F", 800, ".DAT");
  const std::string image = listing::make_image(dir, "-F 16 -r 1024", 40000);
  ASSERT_TRUE(listing::mcopy(image, files, "/"));

  RunResult r = tvn_on(image, "");
  const std::string text = screen_text(r);
  EXPECT_NE(text.find("Reading Directory"), std::string::npos) << text;
  EXPECT_NE(text.find("Not enough space to read in entire directory"), std::string::npos);

  r = tvn_on(image, "wait Esc End");
  EXPECT_EQ(screen_text(r).find("Not enough space"), std::string::npos) << screen_text(r);
  EXPECT_EQ(listing::path_field(r), "C:\\");
  EXPECT_EQ(counts(r).files, "800");
  EXPECT_EQ(names(r)[16], "F800    .DAT");
  EXPECT_EQ(listing::bar_row(r), 16);

  // One entry fewer fits without a word.
  const std::string fewer = listing::make_image(dir, "-F 16 -r 1024", 40000);
  ASSERT_TRUE(listing::mcopy(fewer, std::vector<std::string>(files.begin(), files.end() - 1), "/"));
  r = tvn_on(fewer, "End");
  EXPECT_EQ(screen_text(r).find("Not enough space"), std::string::npos);
  EXPECT_EQ(counts(r).files, "799");
  EXPECT_EQ(names(r)[16], "F799    .DAT");
}

TEST(DirectoryListing, AWindowOneThatOverflowsTakesTheWholePoolInWindowZero) {
  const std::string dir = make_temp_dir("overflow");
  const std::vector<std::string> files = listing::host_files(dir + "/f", "F", 800, ".DAT");
  const std::string image = listing::make_image(dir, "-F 16", 40000);
  ASSERT_TRUE(listing::mmd(image, "/MANY"));
  ASSERT_TRUE(listing::mmd(image, "/FEW"));
  ASSERT_TRUE(listing::mcopy(image, files, "/MANY"));
  ASSERT_TRUE(
      listing::mcopy(image, std::vector<std::string>(files.begin(), files.begin() + 790), "/FEW"));

  // 790 entries fit behind the root's two in the pool: both windows stay.
  RunResult r = tvn_on(image, "F5 End F4");
  EXPECT_EQ(listing::path_field(r), "C:\\");
  EXPECT_EQ(counts(r).directories, "2");
  EXPECT_EQ(listing::bar_row(r), 0);
  r = tvn_on(image, "F5 End F4 F4");
  EXPECT_EQ(listing::path_field(r), "C:\\FEW");
  EXPECT_EQ(counts(r).files, "790");
  EXPECT_EQ(names(r)[16], "F790    .DAT");

  // 800 do not: the root is given up, MANY is read again into window 0, which then overflows.
  r = tvn_on(image, "Down F5");
  EXPECT_NE(screen_text(r).find("Not enough space to read in entire directory"), std::string::npos)
      << screen_text(r);
  r = tvn_on(image, "Down F5 wait Esc End");
  EXPECT_EQ(listing::path_field(r), "C:\\MANY");
  EXPECT_EQ(counts(r).files, "800");
  EXPECT_EQ(names(r)[16], "F800    .DAT");
  r = tvn_on(image, "Down F5 wait Esc F4");
  EXPECT_EQ(listing::path_field(r), "");
  EXPECT_EQ(counts(r).files, "0");
  EXPECT_EQ(counts(r).directories, "0");
  EXPECT_EQ(names(r)[0], std::string(12, ' '));
}

TEST(DirectoryListing, TheSearchAttributeSetChoosesHiddenAndSystemEntries) {
  const std::string dir = make_temp_dir("attributes");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  struct File {
    const char* name;
    const char* flags;  // mattrib
  };
  const File files[] = {{"NORMAL", "-a"}, {"ARCH", "+a"},   {"RO", "-a +r"},
                        {"SYS", "-a +s"}, {"HID", "-a +h"}, {"HIDSYS", "-a +h +s"}};
  for (const File& f : files) {
    ASSERT_TRUE(listing::mcopy(image, {listing::host_file(dir, f.name, 1)}, "/"));
    ASSERT_TRUE(listing::mattrib(image, f.flags, std::string("/") + f.name));
  }
  ASSERT_TRUE(listing::mmd(image, "/DIR"));
  ASSERT_TRUE(listing::mmd(image, "/HIDDIR"));
  ASSERT_TRUE(listing::mattrib(image, "+h", "/HIDDIR"));

  struct Case {
    uint8_t set;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {0x90, {"NORMAL", "ARCH", "RO", "SYS", "DIR"}},
      {0x02, {"HID", "HIDSYS", "HIDDIR"}},
      {0x04, {"SYS"}},
      {0x14, {"SYS", "DIR"}},
      {0x92, {"NORMAL", "ARCH", "RO", "SYS", "HID", "HIDSYS", "DIR", "HIDDIR"}},
      {0x01, {"RO"}},
      {0x20, {"ARCH"}},
      {0x10, {"DIR"}},
      {0x80, {"NORMAL", "ARCH", "RO", "SYS"}},
  };
  for (const Case& c : cases) {
    const std::string exe = listing::unsorted_tvn(c.set);
    ASSERT_FALSE(exe.empty());
    std::vector<std::string> expected;
    for (const std::string& n : c.shown) expected.push_back(n + std::string(12 - n.size(), ' '));
    expected.resize(listing::kListRows, std::string(12, ' '));
    // Direct mode, and DOS mode for the same drive.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"/NC"}}) {
      const RunResult r = tvn_on(image, "", mode, exe);
      EXPECT_EQ(r.status, kScriptDry) << r.err;
      EXPECT_EQ(names(r), expected) << "set " << int(c.set) << (mode.empty() ? "" : " /NC");
    }
  }
}

// Names that other systems store: a first byte 05h (a name beginning with E5h) and lower-case
// letters. DOS returns what is stored, so DOS mode lists them as the directory holds them.
TEST(DirectoryListing, DosModeListsStoredNamesAsDirectModeReadsThem) {
  const std::string dir = make_temp_dir("stored-names");
  const std::string image = listing::make_image(dir, "-F 12", 720);
  std::vector<std::string> files;
  for (const char* name : {"AAA.TXT", "BBB.TXT", "CCC.TXT"})
    files.push_back(listing::host_file(dir + "/f", name, 7));
  ASSERT_TRUE(listing::mcopy(image, files, "/"));
  std::string bytes = testing_support::read_file(image);
  for (const auto& [stored, poked] : {std::pair<std::string, std::string>{"AAA     TXT",
                                                                          "\x05"
                                                                          "AA     TXT"},
                                      {"BBB     TXT", "bbb     txt"}}) {
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos) << stored;
    bytes.replace(at, stored.size(), poked);
  }
  testing_support::write_file(image, bytes);
  std::vector<std::string> expected = {"CCC     .TXT", "bbb     .txt", "\u03c3AA     .TXT"};
  expected.resize(listing::kListRows, std::string(12, ' '));
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"/NC"}}) {
    const RunResult r = tvn_on(image, "", mode);
    EXPECT_EQ(r.status, kScriptDry) << r.err;
    EXPECT_EQ(names(r), expected) << (mode.empty() ? "direct" : "/NC") << screen_text(r);
  }
}

TEST(DirectoryListing, FailingMediaShowTheirMessageAndLeaveAnEmptyWindow) {
  const std::string dir = make_temp_dir("faults");
  const std::vector<std::string> files = listing::host_files(dir + "/f", "F", 40, ".TXT");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  ASSERT_TRUE(listing::mmd(image, "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, files, "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, files, "/"));
  // The diskette's root directory lies in sectors 19 to 32, SUB in clusters 2 to 4 (sectors
  // 33 to 35).
  struct Case {
    const char* fault;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"C:badsector=19-19", "", "GENERAL DISK ERROR "},
      {"C:badsector=20-20", "", "GENERAL DISK ERROR "},  // after the first sector's entries
      {"C:badsector=1-1", "", "GENERAL DISK ERROR "},    // the FAT
      {"C:notready", "", "DRIVE IS NOT READY "},
      {"C:badsector=34-34", "End F5", "GENERAL DISK ERROR "},  // the second cluster of SUB
  };
  for (const Case& c : cases) {
    RunResult r = tvn_on(image, c.keys, {"--fault", c.fault});
    EXPECT_EQ(listing::columns(r.screen[0], 16, 67),
              std::string("►►►►►  ") + c.message + "  --  PRESS ANY KEY  ◄◄◄◄◄")
        << c.fault << "\n"
        << screen_text(r);
    // After the answer: the window is empty, and the menu is back on row 1.
    r = tvn_on(image, std::string(c.keys) + " wait Esc", {"--fault", c.fault});
    EXPECT_EQ(r.screen[0].rfind("Directory  Tag  View", 0), 0u) << c.fault;
    EXPECT_EQ(names(r), std::vector<std::string>(listing::kListRows, std::string(12, ' ')))
        << c.fault;
    EXPECT_EQ(counts(r).files, "0") << c.fault;
  }
}

}  // namespace

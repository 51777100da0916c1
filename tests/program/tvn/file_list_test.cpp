// The file list headless: the highlight bar and the cursor keys at the edges, "+" and "-", the Alt
// jumps, F4 between the two directory windows, F5 and "." (through a hidden directory too), and
// F3 with good and bad answers.
#include <gtest/gtest.h>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

using listing::bar_row;
using listing::counts;
using listing::names;
using listing::path_field;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::tvn_on_drives;

constexpr int kScriptDry = 3;
const std::string kEmptyName(12, ' ');

std::string padded(const std::string& name) {
  return name + std::string(12 - name.size(), ' ');
}

// An image with the files given (in that order), each empty.
std::string image_with(const std::string& dir, const std::vector<std::string>& files) {
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  std::vector<std::string> paths;
  for (const std::string& f : files) paths.push_back(listing::host_file(dir + "/f", f, 0));
  if (!paths.empty()) listing::mcopy(image, paths, "/");
  return image;
}

using listing::numbered;

struct Position {
  const char* keys;
  int bar;          // list row of the bar
  const char* top;  // the name on list row 0
};

void expect_positions(const std::string& image, const std::vector<Position>& cases) {
  for (const Position& c : cases) {
    const RunResult r = tvn_on_drives({"C=" + image}, c.keys);
    EXPECT_EQ(r.status, kScriptDry) << c.keys << r.err;
    EXPECT_EQ(bar_row(r), c.bar) << c.keys << "\n" << join(r.screen);
    EXPECT_EQ(names(r)[0], padded(c.top)) << c.keys;
  }
}

TEST(FileList, CursorKeysOnAListLongerThanTheWindow) {
  const std::string dir = make_temp_dir("forty");
  const std::string image = image_with(dir, numbered("F", 40));
  expect_positions(image, {
                              {"", 0, "F01"},
                              {"Up", 0, "F01"},
                              {"Down*16", 16, "F01"},
                              {"Down*17", 16, "F02"},
                              {"Down*39", 16, "F24"},
                              {"Down*45", 16, "F24"},
                              {"End", 16, "F24"},
                              {"End Up*16", 0, "F24"},
                              {"End Up*17", 0, "F23"},
                              {"End Up*40", 0, "F01"},
                              {"PgDn", 16, "F01"},
                              {"PgDn PgDn", 16, "F18"},
                              {"PgDn*3", 16, "F24"},
                              {"PgDn*4", 16, "F24"},
                              {"PgDn*3 Up PgDn", 16, "F24"},
                              {"Down*20 PgDn", 16, "F22"},
                              {"End PgUp", 0, "F24"},
                              {"End PgUp PgUp", 0, "F07"},
                              {"End PgUp*3", 0, "F01"},
                              {"End Home", 0, "F01"},
                              {"Down*5 Home", 0, "F01"},
                              {"Down Left Right", 1, "F01"},
                              {"Down Ins", 1, "F01"},
                          });
  // A scrolled list shows its rows in order, and the bar is one unbroken line.
  const RunResult r = tvn_on_drives({"C=" + image}, "Down*20");
  std::vector<std::string> expected;
  for (const std::string& name : numbered("F", 40)) expected.push_back(padded(name));
  expected.erase(expected.begin(), expected.begin() + 4);
  expected.resize(listing::kListRows);
  EXPECT_EQ(names(r), expected);
  std::string bar;
  for (int i = 0; i < 48; ++i) bar += "70";
  EXPECT_EQ(r.attrs[23].substr(2 * 31, 2 * 48), bar);
  EXPECT_EQ(listing::columns(r.screen[23], 46, 46), " ");
  EXPECT_EQ(listing::columns(r.screen[22], 46, 46), "║");
}

TEST(FileList, CursorKeysOnAShortListAndAnEmptyOne) {
  const std::string dir = make_temp_dir("ten");
  expect_positions(image_with(dir, numbered("F", 10)), {
                                                           {"End", 9, "F01"},
                                                           {"PgDn", 9, "F01"},
                                                           {"Down*12", 9, "F01"},
                                                           {"End PgUp", 0, "F01"},
                                                           {"End Down", 9, "F01"},
                                                       });
  const std::string empty_dir = make_temp_dir("empty");
  const std::string empty = image_with(empty_dir, {});
  for (const char* keys : {"", "Down", "End", "PgDn", "PgUp", "Up", "\"+\"", "\"-\"", "Alt-A"}) {
    const RunResult r = tvn_on_drives({"C=" + empty}, keys);
    EXPECT_EQ(bar_row(r), 0) << keys;
    EXPECT_EQ(names(r), std::vector<std::string>(listing::kListRows, kEmptyName)) << keys;
    EXPECT_EQ(counts(r).files, "0");
  }
}

TEST(FileList, PlusAndMinusFindDirectoriesAndAltKeysFindFirstCharacters) {
  const std::string dir = make_temp_dir("jumps");
  // F01 to F99 with the directory F05A after F05 and the directory ZZ at the end: 101 entries,
  // in the same order read and sorted by name.
  const std::vector<std::string> files = numbered("F", 99);
  const std::string image =
      image_with(dir, std::vector<std::string>(files.begin(), files.begin() + 5));
  ASSERT_TRUE(listing::mmd(image, "/F05A"));
  std::vector<std::string> rest;
  for (size_t i = 5; i < files.size(); ++i) {
    rest.push_back(listing::host_file(dir + "/f", files[i], 0));
  }
  ASSERT_TRUE(listing::mcopy(image, rest, "/"));
  ASSERT_TRUE(listing::mmd(image, "/ZZ"));

  // The last of 101 entries is shown on list row 8, and the rows below it are blank.
  RunResult r = tvn_on_drives({"C=" + image}, "\"+\" \"+\"");
  EXPECT_EQ(bar_row(r), 8);
  EXPECT_EQ(names(r)[8], padded("ZZ"));
  for (int row = 9; row < listing::kListRows; ++row) EXPECT_EQ(names(r)[size_t(row)], kEmptyName);
  expect_positions(image, {
                              {"\"+\"", 5, "F01"},
                              {"\"+\" \"+\" \"+\"", 5, "F01"},  // wraps round
                              {"\"-\"", 8, "F92"},
                              {"\"-\" \"-\"", 5, "F01"},
                              {"Alt-Z", 8, "F92"},
                              {"Alt-Z Alt-Z", 8, "F92"},  // back at itself: stays
                              {"Alt-F", 1, "F01"},
                              {"Alt-Q", 0, "F01"},
                          });

  // Digits, and "+" where there is no directory.
  const std::string digits_dir = make_temp_dir("digits");
  const std::string digits = image_with(digits_dir, {"11", "22", "A1", "B1", "B2"});
  expect_positions(digits, {
                               {"Alt-B", 3, "11"},
                               {"Alt-B Alt-B", 4, "11"},
                               {"Alt-B Alt-B Alt-B", 3, "11"},
                               {"Alt-1", 0, "11"},
                               {"Alt-2", 1, "11"},
                               {"Down*4 Alt-A", 2, "11"},
                               {"Down \"+\"", 1, "11"},
                               {"Down \"-\"", 1, "11"},
                           });
  const std::string single_dir = make_temp_dir("single");
  expect_positions(image_with(single_dir, {"A1"}), {{"Alt-A", 0, "A1"}});
}

TEST(FileList, F4SwapsWithThePreviousDirectory) {
  const std::string dir = make_temp_dir("previous");
  const std::string image = image_with(dir, numbered("F", 30));
  ASSERT_TRUE(listing::mmd(image, "/SUB"));
  ASSERT_TRUE(listing::mcopy(image, {listing::host_file(dir, "INSIDE.TXT", 5)}, "/SUB"));

  // Before a second directory: the picture saved at start-up, without path or entries.
  RunResult r = tvn_on_drives({"C=" + image}, "Down*3 F4");
  EXPECT_EQ(path_field(r), "");
  EXPECT_EQ(names(r), std::vector<std::string>(listing::kListRows, kEmptyName));
  EXPECT_EQ(counts(r).files, "0");
  EXPECT_EQ(counts(r).directories, "0");
  r = tvn_on_drives({"C=" + image}, "Down*3 F4 F4");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(counts(r).files, "30");
  EXPECT_EQ(bar_row(r), 3);

  // After a second one: each window comes back as it was left, bar included.
  r = tvn_on_drives({"C=" + image}, "End F5 F4");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(counts(r).files, "30");
  EXPECT_EQ(counts(r).directories, "1");
  EXPECT_EQ(bar_row(r), 16);
  EXPECT_EQ(names(r)[16], padded("SUB"));
  const RunResult back = tvn_on_drives({"C=" + image}, "End F5 F4 F4");
  EXPECT_EQ(path_field(back), "C:\\SUB");
  EXPECT_EQ(names(back)[0], "INSIDE  .TXT");
  EXPECT_EQ(counts(back).files, "1");
  EXPECT_EQ(bar_row(back), 0);
  const RunResult again = tvn_on_drives({"C=" + image}, "End F5 F4 F4 F4");
  EXPECT_EQ(join(again.screen), join(r.screen));
}

TEST(FileList, F5AndDotWalkDownAndUpWithTheDirectoryLeftUnderTheBar) {
  const std::string dir = make_temp_dir("walk");
  const std::string image = image_with(dir, numbered("F", 20));
  ASSERT_TRUE(listing::mmd(image, "/ZA"));
  ASSERT_TRUE(listing::mmd(image, "/ZA/ZB"));
  ASSERT_TRUE(listing::mcopy(image, {listing::host_file(dir, "X.TXT", 1)}, "/ZA/ZB"));

  RunResult r = tvn_on_drives({"C=" + image}, "End F5 F5");
  EXPECT_EQ(path_field(r), "C:\\ZA\\ZB");
  EXPECT_EQ(names(r)[0], "X       .TXT");
  r = tvn_on_drives({"C=" + image}, "End F5 F5 \".\"");
  EXPECT_EQ(path_field(r), "C:\\ZA");
  ASSERT_GE(bar_row(r), 0);
  EXPECT_EQ(names(r)[size_t(bar_row(r))], padded("ZB"));
  r = tvn_on_drives({"C=" + image}, "End F5 F5 \".\" \".\"");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(bar_row(r), 8);  // the 21st entry, eight rows down
  EXPECT_EQ(names(r)[8], padded("ZA"));
  // "." in the root and F5 on a file do nothing.
  r = tvn_on_drives({"C=" + image}, "\".\" Down F5");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(bar_row(r), 1);
  EXPECT_EQ(counts(r).files, "20");
}

TEST(FileList, AHiddenDirectoryIsEnteredOnlyWhenTheSearchSetHoldsHidden) {
  const std::string dir = make_temp_dir("hidden");
  const std::string image = image_with(dir, {"A_FILE"});
  ASSERT_TRUE(listing::mmd(image, "/HID"));
  ASSERT_TRUE(listing::mmd(image, "/HID/INNER"));
  ASSERT_TRUE(listing::mattrib(image, "+h", "/HID"));
  ASSERT_TRUE(listing::mcopy(image, {listing::host_file(dir, "DEEP.TXT", 1)}, "/HID/INNER"));

  RunResult r = tvn_on_drives({"C=" + image}, "Down F5");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(counts(r).directories, "0");

  const std::string exe = listing::tvn_configured(0x92, config::kSortName);
  ASSERT_FALSE(exe.empty());
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"/NC"}}) {
    const char* how = mode.empty() ? "direct" : "through DOS";
    r = tvn_on_drives({"C=" + image}, "Down F5 F5", mode, exe);
    EXPECT_EQ(path_field(r), "C:\\HID\\INNER") << how;
    EXPECT_EQ(names(r)[0], "DEEP    .TXT") << how;
    r = tvn_on_drives({"C=" + image}, "Down F5 F5 \".\" \".\"", mode, exe);
    EXPECT_EQ(path_field(r), "C:\\") << how;
    EXPECT_EQ(bar_row(r), 1) << how;
    EXPECT_EQ(names(r)[1], padded("HID")) << how;
  }
}

TEST(FileList, F3AcceptsOnlyLettersOfDrivesThatExist) {
  const std::string dir = make_temp_dir("drives");
  const std::string c = image_with(dir + "/c", {"ON_C"});
  const std::string d = image_with(dir + "/d", {"ON_D1", "ON_D2"});
  const std::vector<std::string> drives = {"C=" + c, "D=" + d};

  // The prompt in its box.
  RunResult r = tvn_on_drives(drives, "F3");
  std::string text = join(r.screen);
  EXPECT_NE(text.find("F3 - Change Disk Drive"), std::string::npos) << text;
  EXPECT_NE(text.find("Enter letter of new disk drive:"), std::string::npos);

  // Digits, absent letters and an extended key whose scan code is a letter's code (F7 is 41h,
  // "A") are refused.
  for (const char* answer : {"\"1\"", "\"Q\"", "\"B\"", "F7", "\"?\""}) {
    r = tvn_on_drives(drives, std::string("F3 ") + answer);
    text = join(r.screen);
    EXPECT_NE(text.find("Invalid drive."), std::string::npos) << answer << "\n" << text;
    r = tvn_on_drives(drives, std::string("F3 ") + answer + " Esc");
    EXPECT_EQ(join(r.screen).find("Invalid drive."), std::string::npos) << answer;
    EXPECT_EQ(path_field(r), "C:\\") << answer;
    EXPECT_EQ(names(r)[0], padded("ON_C")) << answer;
  }
  // ESC closes the box and changes nothing.
  r = tvn_on_drives(drives, "F3 Esc");
  EXPECT_EQ(join(r.screen).find("Change Disk Drive"), std::string::npos);
  EXPECT_EQ(names(r)[0], padded("ON_C"));
  // A drive that exists, in either case; the previous listing stays behind F4.
  for (const char* letter : {"\"d\"", "\"D\""}) {
    r = tvn_on_drives(drives, std::string("F3 ") + letter);
    EXPECT_EQ(path_field(r), "D:\\") << letter;
    EXPECT_EQ(counts(r).files, "2") << letter;
  }
  r = tvn_on_drives(drives, "F3 \"D\" F4");
  EXPECT_EQ(path_field(r), "C:\\");
  EXPECT_EQ(names(r)[0], padded("ON_C"));
  // A failing drive: its message, an empty window, and the previous listing behind F4.
  r = tvn_on_drives(drives, "F3 \"D\" wait Esc F4", {"--fault", "D:notready"});
  EXPECT_EQ(path_field(r), "C:\\") << join(r.screen);
  EXPECT_EQ(names(r)[0], padded("ON_C"));
}

}  // namespace

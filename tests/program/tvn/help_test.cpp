// The help viewer headless: F1 from the list, a dialog and a prompt with everything put back,
// the index and its keys, paging at both ends, the search for the help file and its dialog, and
// damaged help files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

constexpr const char* kTitle =
    "               TARVO II HELP  --     Press ESC to Quit        Page:";
constexpr const char* kCannotFind = "Can't find TVN.HLP -- press letter of drive";

// A help file laid out by hand: 176 bytes, the table of 50 entries of 7 bytes, the texts. Each
// topic of `texts` gets extent 1; the others have an empty text.
std::string help_file(const std::map<int, std::string>& texts) {
  std::string body;
  std::string table(350, '\0');
  uint32_t offset = 176 + 350;
  for (int t = 0; t < 50; ++t) {
    for (int b = 0; b < 4; ++b) table[size_t(t * 7 + b)] = char((offset >> (8 * b)) & 0xFF);
    table[size_t(t * 7 + 4)] = t == 49 ? '0' : '1';
    auto it = texts.find(t);
    if (it != texts.end() && t != 49) {
      body += it->second;
      offset += uint32_t(it->second.size());
    }
  }
  return std::string(176, 'h') + table + body;
}

std::string lines(int from, int to, const std::string& prefix = "line ") {
  std::string s;
  for (int i = from; i <= to; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

bool has(const RunResult& r, const std::string& text) {
  return join(r.screen).find(text) != std::string::npos;
}

class Help : public testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("c");
    write_file(c + "/REPORT.TXT", "the report\n");
    fs::create_directory(c + "/TARVO");
  }
  void install(const std::string& where = "TARVO/TVN.HLP") {
    fs::copy_file(TVN_HELP_FILE, c + "/" + where, fs::copy_options::overwrite_existing);
  }
  RunResult tvn(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--drive", "C=" + c};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  // The run with and without the help in between must leave the same screen.
  void expect_same_screen(const std::string& before, const std::string& with_help) {
    const RunResult a = tvn(before), b = tvn(with_help);
    EXPECT_EQ(join(a.screen), join(b.screen));
    EXPECT_EQ(a.attrs, b.attrs);
  }
  std::string c;
};

TEST(HelpFile, EveryTopicTheProgramSetsHasAText) {
  const std::string file = testing_support::read_file(TVN_HELP_FILE);
  ASSERT_GT(file.size(), 526u);
  auto offset = [&](int t) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | uint8_t(file[size_t(176 + t * 7 + b)]);
    return v;
  };
  // The menu commands, the function keys, the dialogs and the index keys.
  const int topics[] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20,
                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
  for (int t : topics) {
    ASSERT_EQ(file[size_t(176 + t * 7 + 4)], '1') << t;
    const uint32_t start = offset(t), end = offset(t + 1);
    ASSERT_LE(start, end);
    ASSERT_LE(end, file.size());
    const std::string text = file.substr(start, end - start);
    EXPECT_GT(text.size(), 100u) << t;
    EXPECT_EQ(text.find("There is no help on this subject"), std::string::npos) << t;
    EXPECT_TRUE(text.ends_with("\r\n")) << t;
  }
}

TEST_F(Help, F1FromTheListShowsTheTopicOfTheMenuItemAndEscPutsAllBack) {
  install();
  RunResult r = tvn("F1");
  EXPECT_EQ(r.screen[0].substr(0, 69), std::string(kTitle) + " 1") << join(r.screen);
  EXPECT_TRUE(has(r, "DIRECTORY MAP")) << join(r.screen);  // the bar stands on Directory
  EXPECT_EQ(r.screen[24].substr(0, 73),
            "       PgUp - Previous page   PgDn - Next page   (G)eneral help   (I)ndex");
  // The frame's colour classes (the default table: class 1 07h, 2 07h, 3 0Fh).
  EXPECT_EQ(r.attrs[0].substr(15 * 2, 2), "0F");
  EXPECT_EQ(r.attrs[0].substr(29 * 2, 2), "07");
  std::string line;
  for (int i = 0; i < 80; ++i) line += "─";
  EXPECT_EQ(r.screen[1], line);
  EXPECT_EQ(r.screen[23], line);
  // Right on the menu bar: the Print topic; then back to the list as it was.
  r = tvn("Left F1");
  EXPECT_TRUE(has(r, "PRINT")) << join(r.screen);
  expect_same_screen("Down Down Space", "Down Down Space F1 PgDn Esc");
}

TEST_F(Help, F1InADialogAndAtAPromptReturnsToThemWithTextAndCursor) {
  install();
  // The F8 sort dialog, and the F3 drive prompt: the key after help lands where it would have.
  expect_same_screen("F8", "F8 F1 Esc");
  expect_same_screen("F3", "F3 F1 Esc");
  expect_same_screen("F3 \"Q\"", "F3 F1 \"I\" Esc \"Q\"");
  // The topic set by the dialog: F3's.
  EXPECT_TRUE(has(tvn("F3 F1"), "F3  CHANGE DRIVE"));
}

// F7's topic from the loop, then one for each step of its dialog.
TEST_F(Help, TheSearchSpecificationDialogHasATopicForEachStep) {
  install();
  EXPECT_TRUE(has(tvn("F7 F1"), "F7  FILE SPECIFICATION"));
  EXPECT_TRUE(has(tvn("F7 Enter F1"), "F7  SEARCH ATTRIBUTES"));
}

TEST_F(Help, TheIndexAndEveryIndexKey) {
  install();
  RunResult r = tvn("F1 \"I\"");
  EXPECT_TRUE(has(r, "INDEX OF HELP SUBJECTS")) << join(r.screen);
  EXPECT_EQ(r.screen[24].substr(0, 66),
            "              Press the letter to the left of the subject for HELP");
  struct Case {
    const char* key;
    const char* title;
  };
  const Case cases[] = {
      {"\"i\"", "GENERAL HELP"},
      {"\"A\"", "ATTRIBUTE"},
      {"\"C\"", "COPY"},
      {"\"D\"", "DIRECTORY MAP"},
      {"\"E\"", "ERASE"},
      {"\"F\"", "FIND"},
      {"\"M\"", "MOVE"},
      {"\"P\"", "PRINT"},
      {"\"R\"", "RENAME"},
      {"\"S\"", "SPACE ON DISK"},
      {"\"T\"", "TAG"},
      {"\"V\"", "VIEW"},
      {"F1", "F1  HELP"},
      {"Shift-F2", "F2  STATUS SCREEN"},
      {"Ctrl-F3", "F3  CHANGE DRIVE"},
      {"Alt-F4", "F4  PREVIOUS DIRECTORY"},
      {"F5", "F5  CHANGE DIRECTORY"},
      {"F6", "F6  DOS COMMAND LINE"},
      {"F7", "F7  SEARCH SPECIFICATION"},
      {"F8", "F8  SORT"},
      {"F9", "F9  EDIT"},
      {"F10", "F10 QUIT"},
      {"\"1\"", "MOVING IN THE FILE LIST"},
      {"\"2\"", "TAGGING FILES"},
      {"\"3\"", "THE MAIN SCREEN"},
      {"\"4\"", "DRIVES AND NETWORK DRIVES"},
      {"\"5\"", "DIRECTORY MAP LOG FILES"},
  };
  for (const Case& k : cases) {
    r = tvn(std::string("F1 \"I\" ") + k.key);
    EXPECT_NE(r.screen[2].find(k.title), std::string::npos) << k.key << "\n" << join(r.screen);
  }
  // Keys that are none, and PgUp and PgDn, leave the index as it is; G from a topic is the
  // general help.
  EXPECT_TRUE(has(tvn("F1 \"I\" PgDn PgUp \"Z\" \"9\""), "INDEX OF HELP SUBJECTS"));
  EXPECT_TRUE(has(tvn("F1 \"G\""), "GENERAL HELP"));
}

TEST_F(Help, PagesStopAtBothEndsAndAtEighteen) {
  // Topic 5 with 400 lines: 19 pages of text, of which 18 are shown.
  write_file(c + "/TARVO/TVN.HLP", help_file({{5, lines(1, 400)}}));
  RunResult r = tvn("F1 PgUp");
  EXPECT_EQ(r.screen[0].substr(66, 4), ": 1 ");
  EXPECT_EQ(r.screen[2].substr(0, 13), "      line 1 ");
  r = tvn("F1 PgDn");
  EXPECT_EQ(r.screen[0].substr(66, 4), ": 2 ");
  EXPECT_EQ(r.screen[2].substr(0, 13), "      line 22");
  r = tvn("F1 PgDn*30");
  EXPECT_EQ(r.screen[0].substr(66, 4), ":18 ") << join(r.screen);
  EXPECT_EQ(r.screen[2].substr(0, 14), "      line 358");
  EXPECT_EQ(r.screen[22].substr(0, 14), "      line 378");
  r = tvn("F1 PgDn*30 PgUp");
  EXPECT_EQ(r.screen[0].substr(66, 4), ":17 ");
  // A short topic: PgDn on its only page redraws it.
  write_file(c + "/TARVO/TVN.HLP", help_file({{5, lines(1, 3)}}));
  r = tvn("F1 PgDn PgDn");
  EXPECT_EQ(r.screen[0].substr(66, 4), ": 1 ");
  EXPECT_EQ(r.screen[4].substr(0, 12), "      line 3");
}

TEST_F(Help, TheFileIsLookedForInTarvoAndInTheRootAndOnADriveTheUserNames) {
  // Not at the configured path, but in \TARVO, and in the root under the older name.
  install("TARVO/TVN.HLP");
  EXPECT_TRUE(has(tvn("F1"), "DIRECTORY MAP"));
  fs::remove(c + "/TARVO/TVN.HLP");
  install("TV2.HLP");
  EXPECT_TRUE(has(tvn("F1"), "DIRECTORY MAP"));
  fs::remove(c + "/TV2.HLP");

  // Nowhere: the dialog, which wipes a key that is no drive and searches the drive named.
  RunResult r = tvn("F1 \"x\"");
  EXPECT_TRUE(has(r, kCannotFind)) << join(r.screen);
  EXPECT_TRUE(has(r, "to search for this file:    ")) << join(r.screen);
  EXPECT_TRUE(has(r, "(Or, press ESC to quit)"));
  EXPECT_TRUE(has(r, "TARVO II Help"));
  const std::string d = make_temp_dir("d");
  fs::copy_file(TVN_HELP_FILE, d + "/TVN.HLP");
  r = tvn("F1 \"d\"", {"--drive", "D=" + d});
  EXPECT_TRUE(has(r, "DIRECTORY MAP")) << join(r.screen);
  // ESC gives up: the screen is as F1 found it.
  expect_same_screen("Down", "Down F1 Esc");
}

TEST_F(Help, DamagedHelpFilesNeverOverrunTheTextOrTheRow) {
  std::string table_past = help_file({{5, lines(1, 5)}});
  table_past[176 + 5 * 7 + 4] = '9';  // 5 + 9 > 49 is fine; make it reach past the table:
  table_past[176 + 45 * 7 + 4] = '9';
  std::string past_end = help_file({{5, lines(1, 5)}});
  past_end[176 + 6 * 7 + 1] = '\x7F';  // the end lies far past the file's end
  std::string huge = help_file({{5, lines(1, 5)}});
  huge[176 + 5 * 7 + 2] = '\x01';  // the start moves 64 KB on: a length of almost 64 KB
  const std::string files[] = {
      std::string(100, 'x'),                                            // shorter than the table
      help_file({}).substr(0, 400),                                     // the table cut off
      help_file({{5, std::string(5000, 'a')}}),                         // a line without CR
      help_file({{5, std::string(300, 'b') + "\r\n" + lines(1, 30)}}),  // 300 characters
      help_file({{5, "\x10hidden lead\r\n\r\r\n\n\x10"}}),
      table_past,
      past_end,
      huge,
  };
  for (const std::string& f : files) {
    write_file(c + "/TARVO/TVN.HLP", f);
    RunResult r = tvn("F1 PgDn PgDn \"I\" Esc F1 Esc");
    EXPECT_EQ(r.status, 3) << r.err;  // the script ran dry: no crash
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
  // The long line is cut at column 80; the lead byte is not shown.
  write_file(c + "/TARVO/TVN.HLP",
             help_file({{5, std::string(300, 'b') + "\r\n\x10hidden lead\r\n"}}));
  RunResult r = tvn("F1");
  EXPECT_EQ(r.screen[2], std::string(6, ' ') + std::string(74, 'b'));
  EXPECT_EQ(r.screen[3].substr(0, 17), "      hidden lead");
  // Topic 45 reaching past the table is refused: help ends quietly, the list is back.
  write_file(c + "/TARVO/TVN.HLP", table_past);
  expect_same_screen("F8 Esc", "F8 Esc \"I\"");
}

}  // namespace

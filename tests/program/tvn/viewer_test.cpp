// The viewer headless on host files: text layout (tabs, CR LF, a lone CR, lines longer than the
// screen), the ends of the file and the way back over a block boundary, the filters, hex mode,
// an empty file, a directory, and mode and filter kept from one view to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::RunResult;
using testing_support::tvn_on;
using testing_support::write_file;

constexpr int kFirstLine = 2, kLines = 21;  // screen rows 3 to 23, 0-based

std::string pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

// The 21 text lines of the viewer's screen.
std::vector<std::string> text_lines(const RunResult& r) {
  if (r.screen.size() < size_t(kFirstLine + kLines)) return {};
  return {r.screen.begin() + kFirstLine, r.screen.begin() + kFirstLine + kLines};
}

// "line 0001" ... each 9 characters and a line feed: 10 bytes a line.
std::string numbered_lines(int n) {
  std::string s;
  char buf[24];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "line %04d\n", i);
    s += buf;
  }
  return s;
}

std::string numbered(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "line %04d", i);
  return pad(buf);
}

class Viewer : public testing::Test {
 protected:
  void SetUp() override { c = make_temp_dir("view"); }
  // Views the only file of C: (the bar starts on it) with the keys.
  RunResult view(const std::string& name, const std::string& content, const std::string& keys) {
    write_file(c + "/" + name, content);
    return tvn_on(c, "\"V\" " + keys);
  }
  std::string c;
};

TEST_F(Viewer, TextLinesWithTabsReturnsAndLongLines) {
  const std::string long_line(100, 'x');
  const RunResult r = view("TEXT.TXT", "a\tb\r\nabcdefg\tc\rd\n" + long_line + "\nend", "");
  const std::vector<std::string> lines = text_lines(r);
  ASSERT_EQ(lines.size(), size_t(kLines)) << join(r.screen);
  EXPECT_EQ(lines[0], pad("a       b")) << "a tab from column 1 goes to 9; CR LF leaves a blank";
  EXPECT_EQ(lines[1], pad("abcdefg         c d")) << "from column 8 to 17; a lone CR one blank";
  EXPECT_EQ(lines[2], std::string(80, 'x'));
  EXPECT_EQ(lines[3], pad(std::string(20, 'x')));
  EXPECT_EQ(lines[4], pad("end"));
  EXPECT_EQ(lines[5], pad(""));
  EXPECT_EQ(r.screen[0].rfind("Viewing: TEXT.TXT", 0), 0u) << r.screen[0];
  EXPECT_NE(r.screen[0].find("(F)ilter: OFF"), std::string::npos) << r.screen[0];
  EXPECT_EQ(r.screen[24].rfind("Commands:  PgUp  PgDn  Home  End  1..9 (9 is fastest)", 0), 0u);
}

TEST_F(Viewer, EndsPagesAndLinesAcrossBlocks) {
  const std::string file = numbered_lines(2000);  // 20000 bytes: three blocks
  struct Case {
    std::string keys;
    int top;  // the number of the first line shown; 0 for a blank first line
  };
  const Case cases[] = {
      {"", 1},
      {"PgDn", 21},
      {"PgDn PgDn PgUp", 21},
      {"Down*5", 6},
      {"Down*900", 901},  // line 820 crosses the first block's end
      {"Down*900 Up*100", 801},
      {"End", 1981},
      {"End PgUp*5", 1881},
      {"End PgUp*5 Up", 1880},
      {"End Home", 1},
      {"Home Up PgUp", 1},
  };
  for (const Case& k : cases) {
    const std::vector<std::string> lines = text_lines(view("LINES.TXT", file, k.keys));
    ASSERT_EQ(lines.size(), size_t(kLines)) << k.keys;
    for (int i = 0; i < kLines; ++i) {
      const int n = k.top + i;
      EXPECT_EQ(lines[size_t(i)], n <= 2000 ? numbered(n) : pad("")) << k.keys << " line " << i;
    }
  }
}

TEST_F(Viewer, ScrollingBackOverALongLineLandsOnEightyColumnsFromItsEnd) {
  std::string file = numbered_lines(30);
  file += std::string(200, 'y') + "\n";  // 200 columns: 80, 80 and 40
  file += numbered_lines(30);
  // Past the long line, then one line back: the last 80 columns of the long line.
  const RunResult r = view("LONG.TXT", file, "Down*33 Up");
  const std::vector<std::string> lines = text_lines(r);
  ASSERT_EQ(lines.size(), size_t(kLines)) << join(r.screen);
  EXPECT_EQ(lines[0], std::string(80, 'y'));
  EXPECT_EQ(lines[1], numbered(1));
  EXPECT_EQ(lines[2], numbered(2));
}

TEST_F(Viewer, FiltersHideOrStripBytes) {
  const std::string bytes =
      "A\xE1\x8D\x01"
      "B";
  struct Case {
    std::string keys, line, state;
  };
  const Case cases[] = {
      {"",
       "A\xE1\x8D\x01"
       "B",
       "OFF"},
      {"\"F\"", "A   B", "ON "},
      {"\"F\" \"F\"", "Aa  B", "W/S"},
      {"\"F\" \"F\" \"F\"",
       "A\xE1\x8D\x01"
       "B",
       "OFF"},
  };
  for (const Case& k : cases) {
    const RunResult r = view("BYTES.BIN", bytes, k.keys);
    ASSERT_GT(r.screen.size(), size_t(kFirstLine)) << k.keys;
    // The screen dump shows code page 437: compare only the filtered cases' plain text.
    if (k.state != "OFF") {
      EXPECT_EQ(r.screen[kFirstLine], pad(k.line)) << k.keys;
    } else {
      EXPECT_EQ(r.screen[kFirstLine].substr(0, 1), "A") << k.keys;
      EXPECT_NE(r.screen[kFirstLine].find("B"), std::string::npos) << k.keys;
    }
    EXPECT_NE(r.screen[0].find("(F)ilter: " + k.state), std::string::npos) << r.screen[0];
  }
}

TEST_F(Viewer, HexModeShowsSixteenBytesALineAndAlignsTheTop) {
  const RunResult twenty = view("HEX.BIN", "0123456789ABCDEFGHIJ", "\"H\"");
  const std::vector<std::string> lines = text_lines(twenty);
  ASSERT_EQ(lines.size(), size_t(kLines));
  EXPECT_EQ(lines[0],
            pad("00000000:   30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46    0123456789ABCDEF"));
  EXPECT_EQ(lines[1], pad("00000010:   47 48 49 4A                                        GHIJ"));
  EXPECT_EQ(lines[2], pad(""));

  // Lines of 50 bytes: the 21st starts at 1000, and H puts the top at 992 (3E0h).
  std::string fifties;
  for (int i = 0; i < 60; ++i) fifties += std::string(49, char('a' + i % 26)) + "\n";
  std::filesystem::remove(c + "/HEX.BIN");
  const RunResult at = view("FIFTY.TXT", fifties, "Down*20 \"H\"");
  ASSERT_GT(at.screen.size(), size_t(kFirstLine));
  EXPECT_EQ(at.screen[kFirstLine].substr(0, 9), "000003E0:") << join(at.screen);
}

TEST_F(Viewer, AnEmptyFileStaysBlank) {
  for (const std::string keys : {"", "PgDn", "Down", "End", "End Up PgUp"}) {
    const std::vector<std::string> lines = text_lines(view("EMPTY.TXT", "", keys));
    ASSERT_EQ(lines.size(), size_t(kLines)) << keys;
    for (const std::string& l : lines) EXPECT_EQ(l, pad("")) << keys;
  }
}

TEST_F(Viewer, DirectoryIsRefusedAndModeAndFilterStayForTheNextView) {
  std::filesystem::create_directories(c + "/SUB");
  const RunResult dir = tvn_on(c, "\"V\"");
  EXPECT_NE(join(dir.screen).find("You cannot view a directory"), std::string::npos)
      << join(dir.screen);
  EXPECT_NE(join(dir.screen).find("View Files"), std::string::npos);
  std::filesystem::remove(c + "/SUB");

  write_file(c + "/A.TXT", "abc");
  // ESC brings the main screen back, the menu bar on View.
  const RunResult before = tvn_on(c, "Right Right");
  const RunResult back = tvn_on(c, "\"V\" \"H\" \"F\" Esc");
  EXPECT_EQ(join(back.screen), join(before.screen));
  const RunResult again = tvn_on(c, "\"V\" \"H\" \"F\" Esc \"V\"");
  ASSERT_GT(again.screen.size(), size_t(kFirstLine));
  EXPECT_EQ(again.screen[kFirstLine].substr(0, 9), "00000000:") << join(again.screen);
  EXPECT_NE(again.screen[0].find("(F)ilter: ON"), std::string::npos);
  // Speed 9 scrolls without waiting, and ESC then leaves the viewer.
  const RunResult scrolled = tvn_on(c, "\"V\" \"9\" Esc");
  EXPECT_EQ(join(scrolled.screen), join(before.screen));
}

}  // namespace

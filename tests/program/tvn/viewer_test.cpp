// The viewer headless on host files: text layout (tabs, CR LF, a lone CR, lines longer than the
// screen), the ends of the file and the way back over a block boundary, the filters, hex mode,
// an empty file, a directory, and mode and filter kept from one view to the next; a host file
// larger than 4 GB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/frontend/headless.h"
#include "support/directory_images.h"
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
  // No help while viewing: F1 is a key the viewer does not use.
  EXPECT_EQ(join(tvn_on(c, "\"V\" F1").screen), join(r.screen));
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
      {"Home Home", 1},
      {"End Down", 1981},  // the line after the screen is the end: nothing moves
      {"End PgDn", 1981},
      {"End End", 1981},
      {"PgDn*100", 1981},
      {"PgDn*50 PgUp*50", 1},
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

// Hex lines across the block boundaries of the same file, and files of one block and of one
// block and a byte.
TEST_F(Viewer, HexAcrossBlocksAndFilesOfOneBlock) {
  const std::string file = numbered_lines(2000);
  struct HexCase {
    std::string keys;
    unsigned top;  // the offset of the first line
  };
  const HexCase hex_cases[] = {
      {"End", 20000 - 320},     {"End Up*600", 20000 - 320 - 9600}, {"PgDn*30", 9600},
      {"PgDn*30 PgUp*29", 320}, {"End PgDn Down", 20000 - 320},
  };
  for (const HexCase& k : hex_cases) {
    const std::vector<std::string> lines = text_lines(view("LINES.TXT", file, "\"H\" " + k.keys));
    ASSERT_EQ(lines.size(), size_t(kLines)) << k.keys;
    for (int i = 0; i < kLines; ++i) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%08X:", k.top + 16 * unsigned(i));
      EXPECT_EQ(lines[size_t(i)].substr(0, 9),
                k.top + 16 * unsigned(i) < 20000 ? offset : "         ")
          << k.keys << " line " << i;
    }
  }
  std::filesystem::remove(c + "/LINES.TXT");

  // 819 lines of 10 bytes and a last line of 2 or 3 bytes: 8192 and 8193 bytes. Down stops once
  // the file's last line is on the screen's last line.
  const std::pair<std::string, int> one_block_cases[] = {
      {"End", 801}, {"End PgUp PgDn", 801}, {"PgDn*41 Down*3", 801}, {"End Up Down", 800}};
  for (const std::string last : {"x", "xy"}) {
    const std::string one_block = numbered_lines(819) + last + "\n";
    ASSERT_EQ(one_block.size(), 8191u + last.size());
    for (const auto& [keys, top] : one_block_cases) {
      const std::vector<std::string> lines = text_lines(view("BLOCK.TXT", one_block, keys));
      ASSERT_EQ(lines.size(), size_t(kLines)) << keys;
      for (int i = 0; i < kLines; ++i) {
        const int n = top + i;
        EXPECT_EQ(lines[size_t(i)], n <= 819 ? numbered(n) : pad(n == 820 ? last : ""))
            << last << " " << keys << " line " << i;
      }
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

// A directory entry whose name DOS cannot open is reported in the box; a sector that cannot be
// read ends the view at the critical-error line, the file closed: sixteen such views in a row
// would run out of handles if one stayed open.
TEST_F(Viewer, FilesThatCannotBeOpenedOrReadEndTheView) {
  const std::string dir = make_temp_dir("faults");
  const std::string image = listing::make_image(dir, "-F 12", 1440);
  ASSERT_TRUE(listing::mcopy(image, {listing::host_file(dir + "/f", "AXB.TXT", 6)}, "/"));
  std::string bytes = testing_support::read_file(image);
  const size_t entry = bytes.find("AXB     TXT");
  ASSERT_NE(entry, std::string::npos);
  bytes[entry + 1] = '?';
  write_file(image, bytes);
  const RunResult named = tvn_on(image, "\"V\"");
  EXPECT_NE(join(named.screen).find("Cannot open the highlighted file"), std::string::npos)
      << join(named.screen);
  EXPECT_NE(join(named.screen).find("View Files"), std::string::npos);

  // 20000 bytes in clusters 2 to 41, sectors 33 to 72: the second block onwards is unreadable.
  const std::string lines_image = listing::make_image(dir + "/lines", "-F 12", 1440);
  write_file(dir + "/LINES.TXT", numbered_lines(2000));
  ASSERT_TRUE(listing::mcopy(lines_image, {dir + "/LINES.TXT"}, "/"));
  const std::vector<std::string> faulty = {"--fault", "C:badsector=49-72"};
  const RunResult failed = tvn_on(lines_image, "\"V\" End", faulty);
  ASSERT_FALSE(failed.screen.empty());
  EXPECT_NE(failed.screen[0].find("GENERAL DISK ERROR"), std::string::npos) << join(failed.screen);
  std::string again;
  for (int i = 0; i < 16; ++i) again += "\"V\" End X ";
  const RunResult back = tvn_on(lines_image, again, faulty);
  EXPECT_EQ(join(back.screen), join(tvn_on(lines_image, "Right Right", faulty).screen));
  const RunResult viewed = tvn_on(lines_image, again + "\"V\"", faulty);
  const std::vector<std::string> lines = text_lines(viewed);
  ASSERT_EQ(lines.size(), size_t(kLines)) << join(viewed.screen);
  EXPECT_EQ(lines[0], numbered(1)) << join(viewed.screen);
}

// Automatic scrolling moves one line after each pause of its speed: (10 - n) x 100 - 1 passes of
// a millisecond, none at 9. Headless, virtual time moves a tick at each look at the keyboard, so
// each line also costs one look, and a pause ends at the first look past its length: a line takes
// from pause + 1 tick to pause + 2 ticks (exactly 1 tick at 9). The screen is dumped after a number
// of ticks, when "N" (the mode already shown) ends the scrolling.
TEST_F(Viewer, AutomaticScrollingMovesALineAfterEachPauseOfItsSpeed) {
  const std::string file = numbered_lines(3000);
  constexpr int kTickMs = int(pc::HeadlessFrontEnd::kTickMs);
  struct Case {
    std::string before;  // keys before the digit
    int speed, ticks;
    int top;   // the first line shown before scrolling
    int step;  // +1 down, -1 up (End leaves the direction up)
  };
  const Case cases[] = {
      {"", 1, 182, 1, +1},
      {"", 9, 100, 1, +1},
      {"End", 1, 182, 2981, -1},
      {"End", 9, 100, 2981, -1},
  };
  for (const Case& k : cases) {
    const int pause_ms = k.speed == 9 ? 0 : (10 - k.speed) * 100 - 1;
    const int overshoot_ms = k.speed == 9 ? 0 : kTickMs;
    const int elapsed_ms = k.ticks * kTickMs;
    const int fewest = elapsed_ms / (pause_ms + kTickMs + overshoot_ms) - 1;
    const int most = elapsed_ms / (pause_ms + kTickMs) + 1;
    const std::string keys = k.before + " \"" + std::to_string(k.speed) + "\" Wait*" +
                             std::to_string(k.ticks) + " \"N\"";
    const std::vector<std::string> lines = text_lines(view("LINES.TXT", file, keys));
    ASSERT_EQ(lines.size(), size_t(kLines)) << keys;
    const int top = std::atoi(lines[0].substr(5).c_str());
    const int moved = (top - k.top) * k.step;
    EXPECT_GE(moved, fewest) << keys;
    EXPECT_LE(moved, most) << keys;
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[size_t(i)], numbered(top + i)) << keys;
  }
}

// DOS lists a host file larger than 4 GB at the largest size it can hold, FFFFFFFFh: the viewer
// shows the file up to there, at once, and End goes to that last block. The file is sparse (it
// takes a few blocks of the disk) and is removed at the end of the test.
TEST_F(Viewer, AFileLargerThanFourGigabytesIsViewedUpToTheLastByteDosLists) {
  const std::string big = c + "/BIG.DAT";
  constexpr uint64_t kFiveGigabytes = uint64_t(5) << 30;
  {
    std::ofstream out(big, std::ios::binary);
    out << "first line\n";
  }
  std::error_code ec;
  std::filesystem::resize_file(big, kFiveGigabytes, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 5 GB here: " << ec.message();
  {
    std::fstream out(big, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(0xFFFFFF00));
    out << "END OF THE 4 GB VIEW\n";
    out.seekp(std::streamoff(0x100000010));
    out << "PAST 4 GB\n";
  }
  ASSERT_EQ(std::filesystem::file_size(big), kFiveGigabytes);
  struct Case {
    std::string keys;
    std::vector<std::pair<int, std::string>> lines;  // line index, its text
  };
  const std::string zero_bytes = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "00 ";
    return s;
  }();
  const Case cases[] = {
      {"", {{0, "first line"}, {1, ""}}},
      // The last line holds the 15 bytes before FFFFFFFFh; nothing past it is shown.
      {"\"H\" End",
       {{0, "FFFFFEB0:   " + zero_bytes},
        {5, "FFFFFF00:   45 4E 44 20 4F 46 20 54 48 45 20 34 20 47 42 20    END OF THE 4 GB"},
        {20, "FFFFFFF0:   " + zero_bytes.substr(0, 15 * 3)}}},
      {"\"H\" End Down PgDn End", {{0, "FFFFFEB0:   " + zero_bytes}}},
      {"\"H\" End Up*30 PgDn", {{0, "FFFFFE10:   " + zero_bytes}}},
      // Text: the lines counted back from the end by 80 columns; the marker ends line 16.
      {"End", {{16, std::string(60, ' ') + "END OF THE 4 GB VIEW"}, {20, ""}}},
      {"End Home", {{0, "first line"}}},
  };
  for (const Case& k : cases) {
    const RunResult r = tvn_on(c, "\"V\" " + k.keys);
    const std::vector<std::string> lines = text_lines(r);
    ASSERT_EQ(lines.size(), size_t(kLines)) << k.keys << "\n" << r.err;
    for (const auto& [index, text] : k.lines) {
      // Zero bytes show as blanks, as the screen dump writes empty cells.
      EXPECT_EQ(lines[size_t(index)], pad(text)) << k.keys << " line " << index << "\n"
                                                 << join(r.screen);
    }
  }
  std::filesystem::remove(big);
}

}  // namespace

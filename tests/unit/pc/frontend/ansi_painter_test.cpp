// What the terminal front end writes: checked on a model terminal, cell by cell.
#include "pc/frontend/ansi_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "pc/frontend/screen_fit.h"
#include "support/terminal_model.h"

namespace {

using pc::AnsiPainter;
using terminal_test::TerminalModel;

struct SgrCase {
  uint8_t attr;
  bool mono, blink, eight;
  const char* sgr;
};

TEST(AnsiPainter, attributes_become_sgr) {
  const SgrCase cases[] = {
      {0x07, false, true, false, "\x1b[0;37;40m"},
      {0x1F, false, true, false, "\x1b[0;97;44m"},      // blue is bit 0 in IRGB, bit 2 in ANSI
      {0x4E, false, true, false, "\x1b[0;93;41m"},      // yellow on red
      {0x30, false, true, false, "\x1b[0;30;46m"},      // black on cyan
      {0x9E, false, true, false, "\x1b[0;93;44;5m"},    // bit 7 blinks
      {0x9E, false, false, false, "\x1b[0;93;104m"},    // or gives a bright background
      {0x1F, false, true, true, "\x1b[0;1;37;44m"},     // eight colours: bold is bright
      {0xCF, false, false, true, "\x1b[0;1;37;41;5m"},  // and blink a bright background
      {0x07, true, true, false, "\x1b[0m"},
      {0x0F, true, true, false, "\x1b[0;1m"},
      {0x01, true, true, false, "\x1b[0;4m"},
      {0x09, true, true, false, "\x1b[0;1;4m"},
      {0x70, true, true, false, "\x1b[0;7m"},
      {0xF0, true, true, false, "\x1b[0;5;7m"},
      {0x87, true, false, false, "\x1b[0m"},
  };
  for (const SgrCase& c : cases) {
    EXPECT_EQ(AnsiPainter::sgr(c.attr, c.mono, c.blink, c.eight), c.sgr)
        << std::hex << int(c.attr) << " mono " << c.mono << " blink " << c.blink;
  }
}

class PainterTest : public ::testing::Test {
 protected:
  PainterTest() {
    for (int i = 0; i < pc::kScreenRows * pc::kScreenCols; ++i) {
      cells[size_t(i * 2)] = ' ';
      cells[size_t(i * 2 + 1)] = 0x07;
    }
    view.cells = cells.data();
  }
  void put(int row, int col, const char* text, uint8_t attr = 0x07) {
    for (int i = 0; text[i]; ++i) {
      cells[size_t((row * 80 + col + i) * 2)] = uint8_t(text[i]);
      cells[size_t((row * 80 + col + i) * 2 + 1)] = attr;
    }
  }
  std::string paint() { return paint(painter, term); }
  // With a painter and a terminal of the test's own.
  std::string paint(AnsiPainter& p, TerminalModel& t) {
    const std::string out = p.paint(view);
    EXPECT_TRUE(t.write(out)) << "the model does not know what was written";
    return out;
  }
  std::array<uint8_t, pc::kScreenBytes> cells{};
  pc::ScreenView view;
  AnsiPainter painter;
  TerminalModel term;
};

TEST_F(PainterTest, the_screen_arrives_with_its_glyphs_and_colours) {
  put(0, 0, "\xC9\xCD\xBB", 0x1F);  // a box corner and line
  put(1, 0, "\x01\x7F\xFF", 0x4E);
  put(2, 79, "\x00", 0x07);
  paint();
  EXPECT_EQ(term.row_text(0).substr(0, 9), "╔═╗");
  EXPECT_EQ(term.at(0, 0).sgr, "0;97;44");
  EXPECT_EQ(term.at(1, 0).ch, U'☺');
  EXPECT_EQ(term.at(1, 1).ch, U'⌂');
  EXPECT_EQ(term.at(1, 2).ch, U'\u00A0');
  EXPECT_EQ(term.at(1, 2).sgr, "0;93;41");
  EXPECT_EQ(term.at(2, 79).ch, U' ');
  EXPECT_EQ(term.at(24, 79).sgr, "0;37;40");  // the last cell is written too
}

TEST_F(PainterTest, only_what_changed_is_written) {
  paint();
  EXPECT_EQ(paint(), "");
  put(12, 40, "X", 0x70);
  const std::string out = paint();
  EXPECT_LT(out.size(), 40u) << out;
  EXPECT_EQ(term.at(12, 40).ch, U'X');
  EXPECT_EQ(term.at(12, 40).sgr, "0;30;47");
  put(3, 5, "A", 0x07);
  put(3, 70, "B", 0x07);
  paint();
  EXPECT_EQ(term.row_text(3).substr(5, 66), "A" + std::string(64, ' ') + "B");
}

TEST_F(PainterTest, a_disabled_display_shows_blank) {
  put(5, 5, "hidden", 0x1F);
  view.cursor_visible = true;
  view.enabled = false;
  paint();
  EXPECT_EQ(term.at(5, 5).ch, U' ');
  EXPECT_EQ(term.at(5, 5).sgr, "0;37;40");
  EXPECT_FALSE(term.cursor_visible());
  view.enabled = true;
  paint();
  EXPECT_EQ(term.row_text(5).substr(5, 6), "hidden");
  EXPECT_TRUE(term.cursor_visible());
}

TEST_F(PainterTest, the_cursor_follows_the_view) {
  view.cursor_row = 5;
  view.cursor_col = 10;
  paint();
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_row(), 5);
  EXPECT_EQ(term.cursor_col(), 10);
  EXPECT_EQ(term.cursor_shape(), 3);  // underline
  put(0, 0, "x", 0x07);               // writing moves the terminal's cursor away
  view.cursor_block = true;
  paint();
  EXPECT_EQ(term.cursor_row(), 5);
  EXPECT_EQ(term.cursor_col(), 10);
  EXPECT_EQ(term.cursor_shape(), 1);  // block
  view.cursor_visible = false;
  paint();
  EXPECT_FALSE(term.cursor_visible());
}

TEST_F(PainterTest, monochrome_invisible_cells_show_blank) {
  view.mono = true;
  put(0, 0, "ab", 0x00);
  put(0, 2, "c", 0x01);
  paint();
  EXPECT_EQ(term.row_text(0).substr(0, 3), "  c");
  EXPECT_EQ(term.at(0, 2).sgr, "0;4");
}

TEST_F(PainterTest, what_a_child_wrote_stays_until_the_program_repaints) {
  paint();
  ASSERT_TRUE(term.write("\x1b[11;1Hchild output"));
  painter.keep_foreign(view);
  // The program writes a line at the bottom: only that is drawn.
  put(24, 0, "Press ESC", 0x07);
  paint();
  EXPECT_EQ(term.row_text(10).substr(0, 12), "child output");
  EXPECT_EQ(term.row_text(24).substr(0, 9), "Press ESC");
  // Four line feeds of teletype output scroll the child's output up.
  view.teletype_scrolls += 4;
  put(24, 0, "         ", 0x07);
  put(20, 0, "Press ESC", 0x07);
  paint();
  EXPECT_EQ(term.row_text(6).substr(0, 12), "child output");
  EXPECT_EQ(term.row_text(20).substr(0, 9), "Press ESC");
  // The program repaints its screen: everything is drawn, the child's output is gone.
  for (int r = 0; r < 25; ++r) put(r, 0, std::string(80, '\xB1').c_str(), 0x17);
  paint();
  EXPECT_FALSE(painter.keeping_foreign());
  EXPECT_EQ(term.at(6, 0).ch, U'▒');
  EXPECT_EQ(term.at(6, 0).sgr, "0;37;44");
}

}  // namespace

namespace {

TEST(AnsiPainter, colours_on_a_terminal_without_them_become_monochrome) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x1F, 0x0F},  // white on blue: bright
      {0x17, 0x07},  // grey on blue: normal
      {0x70, 0x70},  // black on grey: reverse
      {0x30, 0x70},  // black on cyan: reverse
      {0x4E, 0x0F},  // yellow on red: bright
      {0x9E, 0x8F},  // blinking stays blinking
      {0x11, 0x00},  // blue on blue: invisible
  };
  for (const auto& [colour, mono] : cases) {
    EXPECT_EQ(AnsiPainter::monochrome(colour), mono) << std::hex << int(colour);
  }
}

TEST_F(PainterTest, a_larger_terminal_shows_the_screen_centred) {
  TerminalModel sized(40, 120);
  painter.place(pc::place_screen(40, 120, -1));
  put(0, 0, "first");
  put(24, 75, "last!");
  view.cursor_row = 5;
  view.cursor_col = 10;
  paint(painter, sized);
  EXPECT_EQ(sized.row_text(7).substr(20, 5), "first");
  EXPECT_EQ(sized.row_text(31).substr(95, 5), "last!");
  EXPECT_EQ(sized.row_text(6), std::string(120, ' '));
  EXPECT_EQ(sized.cursor_row(), 12);
  EXPECT_EQ(sized.cursor_col(), 30);
}

TEST_F(PainterTest, a_folded_row_is_left_out_and_the_rows_below_move_up) {
  TerminalModel sized(24, 80);
  for (int r = 0; r < 25; ++r) put(r, 0, ("row " + std::to_string(r)).c_str());
  put(2, 0, "\xCD\xCD\xCD\xCD\xCD\xCD");
  painter.place(pc::place_screen(24, 80, 2));
  view.cursor_row = 10;
  view.cursor_col = 4;
  paint(painter, sized);
  EXPECT_EQ(sized.row_text(1).substr(0, 5), "row 1");
  EXPECT_EQ(sized.row_text(2).substr(0, 5), "row 3");
  EXPECT_EQ(sized.row_text(23).substr(0, 6), "row 24");
  EXPECT_EQ(sized.cursor_row(), 9);
  // A change of the folded row writes nothing; a change below lands a row higher.
  put(2, 0, "\xC4");
  EXPECT_EQ(painter.paint(view), "");
  put(20, 0, "ROW");
  paint(painter, sized);
  EXPECT_EQ(sized.row_text(19).substr(0, 6), "ROW 20");
  // Another fold paints everything anew.
  painter.place(pc::place_screen(24, 80, 0));
  paint(painter, sized);
  EXPECT_EQ(sized.row_text(0).substr(0, 5), "row 1");
  EXPECT_EQ(sized.row_text(1), "─═════" + std::string(74, ' '));
}

TEST_F(PainterTest, a_terminal_without_utf8_draws_lines_with_its_line_drawing_set) {
  pc::TerminalTraits traits;
  traits.utf8 = false;
  traits.line_drawing_on = "\x1b(0";
  traits.line_drawing_off = "\x1b(B";
  traits.line_drawing_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";  // xterm
  AnsiPainter own(traits);
  put(0, 0, "\xC9\xCD\xBB\x82\xDB\xB0\x01 x");
  paint(own, term);
  const char32_t expected[] = {U'l', U'q', U'k', U'e', U'#', U'a', U'o', U' ', U'x'};
  const bool line_set[] = {true, true, true, false, false, true, false, false, false};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(term.at(0, c).ch, expected[c]) << c;
    EXPECT_EQ(term.at(0, c).line_drawing, line_set[c]) << c;
  }
  // Without a line-drawing set, ASCII alone.
  traits.line_drawing_on.clear();
  AnsiPainter plain(traits);
  paint(plain, term);
  EXPECT_EQ(term.row_text(0).substr(0, 9), "+=+e#.o x");
}

TEST_F(PainterTest, a_terminal_without_colours_gets_no_colours) {
  pc::TerminalTraits traits;
  traits.colours = false;
  AnsiPainter own(traits);
  put(0, 0, "menu", 0x1F);
  put(1, 0, "bar", 0x30);
  put(2, 0, "hid", 0x11);
  paint(own, term);
  EXPECT_EQ(term.at(0, 0).sgr, "0;1");
  EXPECT_EQ(term.at(1, 0).sgr, "0;7");
  EXPECT_EQ(term.row_text(2).substr(0, 3), "   ");
}

}  // namespace

// How the screen fits terminals of other sizes: the row folded on 24 rows, the placement.
#include "pc/frontend/screen_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Fills a text screen in a plain array and asks which row can be hidden when the terminal is one
// row short, and where the screen goes on a terminal of a given size. The view points into the
// fixture's own cells, so a test edits them and the next call sees the change. The row choice
// weighs text, cursor and an earlier copy of the cells; placement needs only the sizes and the
// chosen row.
class ScreenFit : public ::testing::Test {
 protected:
  ScreenFit() {
    for (int r = 0; r < pc::kScreenRows; ++r) put(r, 0, ("row " + std::to_string(r)).c_str());
    view.cells = cells.data();
    view.cursor_visible = false;
  }
  void put(int row, int col, const char* text) {
    // Only the even character bytes are written; attributes stay 0, and so do the cells past the
    // text, which count as blank.
    for (int i = 0; text[i]; ++i) cells[size_t((row * 80 + col + i) * 2)] = uint8_t(text[i]);
  }
  void blank(int row) {
    for (int c = 0; c < 80; ++c) cells[size_t((row * 80 + c) * 2)] = ' ';
  }
  std::array<uint8_t, pc::kScreenBytes> cells{};
  pc::ScreenView view;
};

TEST_F(ScreenFit, a_row_of_blanks_and_lines_holds_nothing_to_read) {
  blank(3);
  put(3, 0, "\xC9\xCD\xCD\xBB \xB3\xC4\xFF");
  // Column 10 of row 3: a character of 0 is as empty as a space.
  cells[size_t(3 * 160 + 20)] = 0x00;
  EXPECT_TRUE(pc::row_holds_nothing_to_read(cells.data(), 3));
  put(3, 30, "\xDB");  // a block is read (a bar of progress)
  EXPECT_FALSE(pc::row_holds_nothing_to_read(cells.data(), 3));
  EXPECT_FALSE(pc::row_holds_nothing_to_read(cells.data(), 4));
}

TEST_F(ScreenFit, the_topmost_row_with_nothing_to_read_is_folded_unless_the_cursor_is_there) {
  blank(2);
  put(2, 0, "\xCD\xCD\xCD");
  blank(13);
  EXPECT_EQ(pc::row_to_fold(view, nullptr, -1), 2);
  view.cursor_visible = true;
  view.cursor_row = 2;
  EXPECT_EQ(pc::row_to_fold(view, nullptr, -1), 13);
  view.cursor_visible = false;
  EXPECT_EQ(pc::row_to_fold(view, nullptr, -1), 2);
}

TEST_F(ScreenFit, a_screen_full_of_text_keeps_the_cursor_and_the_latest_change) {
  const std::array<uint8_t, pc::kScreenBytes> before = cells;
  struct Case {
    const char* what;
    int cursor_row;   // -1: no cursor
    int changed_row;  // -1: nothing changed
    int fold_before;
    int fold;
  };
  const Case cases[] = {
      {"cursor on the last row", 24, -1, 24, 0},
      {"cursor on the first row", 0, -1, 0, 24},
      {"a change on the first row", -1, 0, 0, 24},
      {"a change on the last row", -1, 24, 24, 0},
      {"nothing new keeps the first row out", -1, -1, 0, 0},
      {"nothing new keeps the last row out", -1, -1, 24, 24},
      {"nothing new after a fold in the middle", -1, -1, 7, 0},
      {"the cursor wins over a change", 0, 24, 0, 24},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cells = before;
    view.cursor_visible = k.cursor_row >= 0;
    view.cursor_row = k.cursor_row;
    if (k.changed_row >= 0) put(k.changed_row, 70, "new");
    // With text in every row only the first or last is folded: a cursor on row 24 while 24 is
    // folded moves the fold to 0, and an earlier fold at 7 also becomes 0.
    EXPECT_EQ(pc::row_to_fold(view, before.data(), k.fold_before), k.fold);
  }
}

TEST(ScreenPlacement, sizes_that_fit_and_where_the_screen_goes) {
  EXPECT_TRUE(pc::terminal_fits(24, 80));
  EXPECT_TRUE(pc::terminal_fits(25, 80));
  EXPECT_FALSE(pc::terminal_fits(23, 80));
  EXPECT_FALSE(pc::terminal_fits(40, 79));
  struct Case {
    int rows, cols, fold;
    pc::Placement place;
  };
  const Case cases[] = {
      {25, 80, 3, {0, 0, -1}},  // no fold at full height
      {24, 80, 3, {0, 0, 3}},     {24, 100, 0, {0, 10, 0}},
      {40, 120, -1, {7, 20, -1}}, {26, 81, 5, {0, 0, -1}},
  };
  // The spare space is halved, rounding down: 40 x 120 leaves 15 rows and 40 columns, giving 7 and
  // 20, and 26 x 81 leaves one of each, giving 0.
  for (const Case& k : cases) {
    EXPECT_EQ(pc::place_screen(k.rows, k.cols, k.fold), k.place) << k.rows << " x " << k.cols;
  }
}

}  // namespace

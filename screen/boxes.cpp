// Double-line boxes, dialog titles and centred text.
#include <algorithm>
#include <cstring>

#include "screen/display.h"
#include "screen/texts.h"

namespace screen {

namespace {
constexpr int kSmallestBox = 3;  // rows and columns, frame included
}  // namespace

// Coordinates are 1-based and include the frame: rows 5 to 7 are just high enough, rows 5 to 6
// draw nothing. use_class runs ahead of these tests, so it takes effect even when no box is drawn.
void Screen::draw_box(int top, int left, int bottom, int right) {
  use_class(ColourClass::kFrame);
  if (bottom - top + 1 < kSmallestBox || right - left + 1 < kSmallestBox) return;
  if (top < 1 || left < 1 || bottom > kRows || right > kColumns) return;
  auto put = [this](int row, int column, uint8_t ch) {
    video_byte(cell_offset(row, column)) = ch;
    video_byte(attribute_offset(row, column)) = state_.attribute;
  };
  put(top, left, glyph::kDoubleTopLeft);
  put(top, right, glyph::kDoubleTopRight);
  put(bottom, left, glyph::kDoubleBottomLeft);
  put(bottom, right, glyph::kDoubleBottomRight);
  for (int column = left + 1; column < right; ++column) {
    put(top, column, glyph::kDoubleHorizontal);
    put(bottom, column, glyph::kDoubleHorizontal);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, glyph::kDoubleVertical);
    put(row, right, glyph::kDoubleVertical);
  }
}

// The title takes the window's first row and a rule its second; a window of one row gets the title
// alone.
void Screen::draw_title(const char* text) {
  centre_text(1, text);
  const TextWindow& w = state_.window;
  const int row = w.top + 1;
  if (row > w.bottom) return;
  const uint16_t width = uint16_t(w.right - w.left + 1);
  fill_cells(cell_offset(row, w.left), glyph::kDoubleHorizontal, width);
  fill_cells(attribute_offset(row, w.left), attribute_of(ColourClass::kFrame), width);
  // The joins fall one column outside the window, where a surrounding frame would stand, and are
  // left out at the screen's edge. Only the character changes; the attribute there stays.
  if (w.left > 1) fill_cells(cell_offset(row, w.left - 1), glyph::kDoubleRightJoin, 1);
  if (w.right < kColumns) fill_cells(cell_offset(row, w.right + 1), glyph::kDoubleLeftJoin, 1);
}

void Screen::centre_text(int row, const char* text) {
  const TextWindow& w = state_.window;
  const int width = w.right - w.left + 1;
  const int length = int(std::strlen(text));
  // Columns count from 1 inside the window: width 10 and length 4 give 5 - 2 = 3, so the text
  // fills columns 3 to 6.
  int column = width / 2 - length / 2;
  // A text wider than the window starts at its left edge and is cut at its right edge.
  if (column < 1) column = 1;
  const int shown = std::min(length, width - column + 1);
  // write_text takes a count of 0 as "measure the string", so it must not be reached with nothing
  // to show.
  if (shown <= 0) return;
  int absolute_row = w.top + row - 1;
  // A row below the window falls back to its top row: with top 5 and bottom 10, row 8 gives 12 and
  // becomes 5.
  if (absolute_row > w.bottom) absolute_row = w.top;
  write_text(text, cell_offset(absolute_row, w.left + column - 1), uint16_t(shown));
}

}  // namespace screen

/*
 * Compares the screen's cells with a shadow of what the terminal shows and returns the escape
 * sequences and text that close the gap. paint() first decides between a full draw and a draw of
 * differences, then handles the rows and finally the cursor. invalidate() and keep_foreign() set
 * up the state for the next paint: the one discards the shadow, the other fills it without any
 * output. The shadow and the cursor fields must follow every byte returned, so the caller has to
 * write each result out in order.
 */
#include "pc/frontend/ansi_painter.h"

#include <algorithm>

#include "pc/base/cp437.h"

namespace pc {

namespace {

constexpr int kCells = kScreenRows * kScreenCols;
constexpr uint16_t kBlankCell = 0x0720;
constexpr int kShapeBlock = 1;      // DECSCUSR: blinking block
constexpr int kShapeUnderline = 3;  // DECSCUSR: blinking underline
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kClear = "\x1b[0m\x1b[H\x1b[2J";

// IRGB (blue in bit 0) to ANSI (red in bit 0).
int ansi_colour(int irgb) {
  // Blue (1) becomes 4, and red with green (6) becomes 3; green stays in the middle bit.
  return ((irgb & 1) << 2) | (irgb & 2) | ((irgb & 4) >> 2);
}

bool mono_invisible(uint8_t attr) {
  // The mask leaves out intensity and blink, so 08h and 80h are invisible too.
  return (attr & 0x77) == 0;
}

// Rows and columns count from 0 here and from 1 in the sequence.
void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
}

uint16_t cell_at(const uint8_t* cells, int i) {
  // The low byte is the character and the high byte the attribute. Null cells read as blanks,
  // which is how a disabled display goes through the same comparison as any other picture.
  return cells ? uint16_t(cells[i * 2] | (cells[i * 2 + 1] << 8)) : kBlankCell;
}

}  // namespace

std::string AnsiPainter::sgr(uint8_t attr, bool mono, bool blink, bool eight_colours) {
  // The leading 0 resets everything, so no sequence depends on the one before it. Attribute 1Eh
  // with blink on gives 0;93;44 in sixteen colours: yellow on blue.
  std::string s = "\x1b[0";
  const bool blinking = blink && (attr & 0x80);
  if (mono) {
    const bool reverse = (attr & 0x77) == 0x70;
    if (attr & 0x08) s += ";1";
    if (!reverse && (attr & 0x07) == 0x01) s += ";4";
    if (blinking) s += ";5";
    if (reverse) s += ";7";
  } else {
    const int fg = attr & 0x0F;
    // Bit 7 belongs to the background only when it does not mean blink.
    const int bg = blink ? (attr >> 4) & 0x07 : attr >> 4;
    if (eight_colours) {
      if (fg & 8) s += ";1";
      s += ";" + std::to_string(30 + ansi_colour(fg & 7));
      s += ";" + std::to_string(40 + ansi_colour(bg & 7));
      if ((bg & 8) || blinking) s += ";5";
    } else {
      s += ";" + std::to_string((fg & 8 ? 90 : 30) + ansi_colour(fg & 7));
      s += ";" + std::to_string((bg & 8 ? 100 : 40) + ansi_colour(bg & 7));
      if (blinking) s += ";5";
    }
  }
  s += 'm';
  return s;
}

void AnsiPainter::invalidate() {
  // The shadow itself may stay stale, since a paint with valid_ false draws every cell without
  // looking at it.
  valid_ = false;
  foreign_ = false;
  cursor_row_ = cursor_col_ = -1;
  cursor_shown_ = cursor_shape_ = -1;
}

void AnsiPainter::keep_foreign(const ScreenView& view) {
  const uint8_t* cells = view.enabled ? view.cells : nullptr;
  for (int i = 0; i < kCells; ++i) shadow_[size_t(i)] = cell_at(cells, i);
  valid_ = true;
  foreign_ = true;
  scrolls_seen_ = view.teletype_scrolls;
  cursor_row_ = cursor_col_ = -1;
  cursor_shown_ = cursor_shape_ = -1;
}

// Expects 1 to kScreenRows lines. The attribute is set first because a terminal may fill the new
// lines with the current background, and the shadow records them as 0720h. The cursor position is
// forgotten, as setting the margins moves it.
void AnsiPainter::scroll_foreign(std::string& out, int lines, bool mono) {
  // Within rows 1-25 only, in case the terminal is taller; the new lines come up blank.
  out += sgr(0x07, mono, false, eight_colours_);
  out += "\x1b[1;" + std::to_string(kScreenRows) + "r\x1b[" + std::to_string(lines) + "S\x1b[r";
  const size_t moved = size_t(lines) * kScreenCols;
  std::move(shadow_.begin() + long(moved), shadow_.end(), shadow_.begin());
  std::fill(shadow_.end() - long(moved), shadow_.end(), kBlankCell);
  cursor_row_ = cursor_col_ = -1;
}

std::string AnsiPainter::paint(const ScreenView& view) {
  std::string out;
  const uint8_t* cells = view.enabled ? view.cells : nullptr;
  bool all = false;
  if (!valid_) {
    out += kClear;
    valid_ = true;
    all = true;
  } else if (foreign_) {
    // Unsigned subtraction gives the right distance even after the counter has wrapped round.
    const uint32_t scrolls = view.teletype_scrolls - scrolls_seen_;
    if (scrolls > 0) scroll_foreign(out, int(std::min<uint32_t>(scrolls, kScreenRows)), view.mono);
    int changed = 0;
    // Counted after the scroll has shifted the shadow, so lines that merely moved up do not count
    // as rewritten.
    for (int i = 0; i < kCells; ++i) changed += cell_at(cells, i) != shadow_[size_t(i)];
    if (changed >= kRepaintCells) {
      foreign_ = false;
      all = true;
    }
  }
  scrolls_seen_ = view.teletype_scrolls;

  bool painted = false;
  int attr_now = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    int lo = 0, hi = kScreenCols - 1;
    if (!all) {
      // Finds the first and last differing cells of the row. The scan from the right needs no
      // bound, as it stops at lo at the latest.
      while (lo < kScreenCols &&
             cell_at(cells, r * kScreenCols + lo) == shadow_[size_t(r * kScreenCols + lo)])
        ++lo;
      if (lo == kScreenCols) continue;
      while (cell_at(cells, r * kScreenCols + hi) == shadow_[size_t(r * kScreenCols + hi)]) --hi;
    }
    if (!painted) {
      out += kHideCursor;
      cursor_shown_ = 0;
      painted = true;
    }
    move_to(out, r, lo);
    for (int c = lo; c <= hi; ++c) {
      const int i = r * kScreenCols + c;
      const uint16_t cell = cell_at(cells, i);
      const uint8_t ch = uint8_t(cell), attr = uint8_t(cell >> 8);
      // attr_now starts at -1, which no attribute equals, so the first cell drawn sets its
      // colours.
      if (attr != attr_now) {
        out += sgr(attr, view.mono, view.blink, eight_colours_);
        attr_now = attr;
      }
      out += (view.mono && mono_invisible(attr)) ? std::string_view(" ") : cp437_utf8(ch);
      shadow_[size_t(i)] = cell;
    }
  }
  // Text written up to the last column leaves the cursor in a place that differs between
  // terminals, so the position is sent again.
  if (painted) cursor_row_ = cursor_col_ = -1;

  const bool visible = view.enabled && view.cursor_visible && view.cursor_row >= 0 &&
                       view.cursor_row < kScreenRows && view.cursor_col >= 0 &&
                       view.cursor_col < kScreenCols;
  if (visible) {
    if (cursor_row_ != view.cursor_row || cursor_col_ != view.cursor_col) {
      move_to(out, view.cursor_row, view.cursor_col);
      cursor_row_ = view.cursor_row;
      cursor_col_ = view.cursor_col;
    }
    const int shape = view.cursor_block ? kShapeBlock : kShapeUnderline;
    if (shape != cursor_shape_) {
      out += "\x1b[" + std::to_string(shape) + " q";
      cursor_shape_ = shape;
    }
    if (cursor_shown_ != 1) {
      out += kShowCursor;
      cursor_shown_ = 1;
    }
  } else if (cursor_shown_ != 0) {
    out += kHideCursor;
    cursor_shown_ = 0;
  }
  return out;
}

}  // namespace pc

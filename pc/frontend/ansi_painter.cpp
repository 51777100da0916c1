/*
 * Turns the difference between the shadow copy and the machine's screen into one string of
 * terminal bytes. paint() first settles how much is in doubt (everything after invalidate(), only
 * the differences after keep_foreign()), then writes the changed span of each row, then puts the
 * cursor right. The shadow, the cursor fields and the scroll count describe the terminal as it
 * will be once the string is written, so each string has to reach the terminal whole and in order,
 * or invalidate() must follow.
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
  // Example: 1 (blue) gives 4, and 6 (red and green) gives 3.
  return ((irgb & 1) << 2) | (irgb & 2) | ((irgb & 4) >> 2);
}

bool mono_invisible(uint8_t attr) {
  return (attr & 0x77) == 0;
}

uint16_t cell_at(const uint8_t* cells, int i) {
  // Null cells stand for a disabled display and read as blanks, so switching the video off is
  // painted like any other change.
  return cells ? uint16_t(cells[i * 2] | (cells[i * 2 + 1] << 8)) : kBlankCell;
}

}  // namespace

AnsiPainter::AnsiPainter(const TerminalTraits& traits) : traits_(traits) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t code = uint8_t(c);
    if (traits_.utf8) {
      glyphs_[size_t(c)] = cp437_utf8(code);
      continue;
    }
    // The line-drawing set where the terminal has the character, else ASCII.
    const char vt100 = traits_.line_drawing_on.empty() ? 0 : cp437_line_drawing(code);
    const std::string& pairs = traits_.line_drawing_chars;
    // The list is pairs: with "qD", a code whose VT100 character is q is written as D in the
    // line-drawing set. A code without a pair falls through to ASCII.
    for (size_t i = 0; vt100 && i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == vt100) {
        glyphs_[size_t(c)] = std::string(1, pairs[i + 1]);
        line_drawing_[size_t(c)] = true;
        break;
      }
    }
    if (!line_drawing_[size_t(c)]) glyphs_[size_t(c)] = std::string(1, cp437_ascii(code));
  }
}

uint8_t AnsiPainter::monochrome(uint8_t attr) {
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  const uint8_t kept = attr & 0x88;                             // bright, blink
  // Equal colours without the bright bit come out as 00h or 80h, which paint() writes as spaces.
  // Other examples: 1Fh gives 0Fh, 30h gives 70h.
  if (fg == bg && !(attr & 0x08)) return uint8_t(attr & 0x80);  // invisible
  return uint8_t((bg > fg ? 0x70 : 0x07) | kept);
}

void AnsiPainter::move_to(std::string& out, int row, int col) const {
  out += "\x1b[";
  // CUP counts rows and columns from 1, the screen from 0.
  out += std::to_string(place_.top + row + 1);
  out += ';';
  out += std::to_string(place_.left + col + 1);
  out += 'H';
}

void AnsiPainter::place(const Placement& p) {
  if (p == place_) return;
  place_ = p;
  invalidate();
}

int AnsiPainter::terminal_row(int row) const {
  // Example with fold 0: row 0 gives -1, row 1 gives 0.
  if (place_.fold < 0 || row < place_.fold) return row;
  return row == place_.fold ? -1 : row - 1;
}

std::string AnsiPainter::sgr(uint8_t attr, bool mono, bool blink, bool eight_colours) {
  // Each sequence starts with a reset, so it holds whatever was set before it. Example: 1Eh gives
  // 0;93;44, or 0;1;33;44 with eight colours.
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
    // While bit 7 means blink the background has three bits, otherwise four.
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
  valid_ = false;
  foreign_ = false;
  cursor_row_ = cursor_col_ = -1;
  cursor_shown_ = cursor_shape_ = -1;
}

void AnsiPainter::keep_foreign(const ScreenView& view) {
  const uint8_t* cells = view.enabled ? view.cells : nullptr;
  // The shadow takes the screen's cells, not what the child wrote, so the child's output counts as
  // no difference and stays.
  for (int i = 0; i < kCells; ++i) shadow_[size_t(i)] = cell_at(cells, i);
  valid_ = true;
  foreign_ = true;
  scrolls_seen_ = view.teletype_scrolls;
  cursor_row_ = cursor_col_ = -1;
  cursor_shown_ = cursor_shape_ = -1;
}

void AnsiPainter::scroll_foreign(std::string& out, int lines, bool mono) {
  // Within the screen's rows only, in case the terminal is taller; the new lines come up blank.
  // A folded row is the first (the front end folds no other while a child's output stays).
  const int first = place_.fold == 0 ? 1 : 0;
  // The limit also keeps the move below from starting past the shadow's end.
  lines = std::min(lines, kScreenRows - first);
  // Set first, because many terminals fill the scrolled-in lines with the current background.
  out += sgr(0x07, mono, false, traits_.eight_colours);
  out += "\x1b[" + std::to_string(place_.top + 1) + ";" +
         std::to_string(place_.top + kScreenRows - first) + "r\x1b[" + std::to_string(lines) +
         "S\x1b[r";
  const size_t moved = size_t(lines) * kScreenCols;
  // The shadow makes the same move as the terminal, or the next comparison would redraw every
  // scrolled row. A folded first row takes no part.
  std::move(shadow_.begin() + long(moved) + first * kScreenCols, shadow_.end(),
            shadow_.begin() + first * kScreenCols);
  std::fill(shadow_.end() - long(moved), shadow_.end(), kBlankCell);
  // Setting the scroll region moves the terminal's cursor.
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
    // Unsigned, so the difference survives a wrap of the counter: from FFFFFFFFh to 2 is 3
    // scrolls.
    const uint32_t scrolls = view.teletype_scrolls - scrolls_seen_;
    if (scrolls > 0) scroll_foreign(out, int(std::min<uint32_t>(scrolls, kScreenRows)), view.mono);
    // Counted after the scroll, so that rows which only moved do not count as changed.
    int changed = 0;
    for (int i = 0; i < kCells; ++i) changed += cell_at(cells, i) != shadow_[size_t(i)];
    if (changed >= kRepaintCells) {
      foreign_ = false;
      all = true;
    }
  }
  scrolls_seen_ = view.teletype_scrolls;

  const bool mono = view.mono || !traits_.colours;
  bool painted = false;
  bool line_set = false;  // the terminal is in its line-drawing set
  int attr_now = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == place_.fold) continue;
    int lo = 0, hi = kScreenCols - 1;
    if (!all) {
      while (lo < kScreenCols &&
             cell_at(cells, r * kScreenCols + lo) == shadow_[size_t(r * kScreenCols + lo)])
        ++lo;
      // A difference at lo is now certain, so the search for hi from the right needs no bound.
      if (lo == kScreenCols) continue;
      while (cell_at(cells, r * kScreenCols + hi) == shadow_[size_t(r * kScreenCols + hi)]) --hi;
    }
    // The cursor is hidden at the first row that needs drawing; an unchanged screen adds no bytes
    // here.
    if (!painted) {
      out += kHideCursor;
      cursor_shown_ = 0;
      painted = true;
    }
    move_to(out, terminal_row(r), lo);
    for (int c = lo; c <= hi; ++c) {
      const int i = r * kScreenCols + c;
      const uint16_t cell = cell_at(cells, i);
      const uint8_t ch = uint8_t(cell), attr = uint8_t(cell >> 8);
      const uint8_t shown = view.mono || traits_.colours ? attr : monochrome(attr);
      if (attr != attr_now) {
        out += sgr(shown, mono, view.blink, traits_.eight_colours);
        attr_now = attr;
      }
      // Invisible text is written as spaces, as the monochrome SGR sequence has no code for it.
      const uint8_t glyph = mono && mono_invisible(shown) ? uint8_t(' ') : ch;
      if (line_drawing_[glyph] != line_set) {
        line_set = line_drawing_[glyph];
        out += line_set ? traits_.line_drawing_on : traits_.line_drawing_off;
      }
      out += glyphs_[glyph];
      shadow_[size_t(i)] = cell;
    }
  }
  // Left on, the set would turn later text into line characters.
  if (line_set) out += traits_.line_drawing_off;
  // The cursor's place is not tracked while text is written, so it is sent again below.
  if (painted) cursor_row_ = cursor_col_ = -1;

  // A cursor outside the screen or in the folded row has no place on the terminal and counts as
  // hidden.
  const bool visible = view.enabled && view.cursor_visible && view.cursor_row >= 0 &&
                       view.cursor_row < kScreenRows && view.cursor_col >= 0 &&
                       view.cursor_col < kScreenCols && view.cursor_row != place_.fold;
  if (visible) {
    if (cursor_row_ != view.cursor_row || cursor_col_ != view.cursor_col) {
      move_to(out, terminal_row(view.cursor_row), view.cursor_col);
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

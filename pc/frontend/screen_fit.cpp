/*
 * Chooses the screen row to leave out when the terminal is one short, and turns terminal sizes
 * into offsets. No state is kept here: the previous screen and fold come in as arguments.
 */
#include "pc/frontend/screen_fit.h"

#include <cstring>

namespace pc {

namespace {

constexpr uint8_t kFirstLineDrawing = 0xB3;  // │
constexpr uint8_t kLastLineDrawing = 0xDA;   // ┌
constexpr uint8_t kNoBreakSpace = 0xFF;

bool nothing_to_read(uint8_t ch) {
  return ch == 0x00 || ch == ' ' || ch == kNoBreakSpace ||
         (ch >= kFirstLineDrawing && ch <= kLastLineDrawing);
}

// Compares characters and attributes, so a colour change alone counts. With no earlier screen,
// both end rows count as changed and row_to_fold keeps its earlier end.
bool row_changed(const uint8_t* now, const uint8_t* before, int row) {
  if (!before) return true;
  const size_t at = size_t(row) * kScreenCols * 2;
  return memcmp(now + at, before + at, kScreenCols * 2) != 0;
}

}  // namespace

bool terminal_fits(int rows, int cols) {
  return rows >= kMinTerminalRows && cols >= kMinTerminalCols;
}

bool row_holds_nothing_to_read(const uint8_t* cells, int row) {
  for (int c = 0; c < kScreenCols; ++c) {
    if (!nothing_to_read(cells[(row * kScreenCols + c) * 2])) return false;
  }
  return true;
}

int row_to_fold(const ScreenView& view, const uint8_t* before, int fold_before) {
  constexpr int kLast = kScreenRows - 1;
  if (!view.cells || !view.enabled) return 0;
  const bool cursor = view.cursor_visible;
  for (int r = 0; r < kScreenRows; ++r) {
    if (cursor && r == view.cursor_row) continue;
    if (row_holds_nothing_to_read(view.cells, r)) return r;
  }
  // The cursor is tested before changes, so its row is never folded.
  if (cursor && view.cursor_row == 0) return kLast;
  if (cursor && view.cursor_row == kLast) return 0;
  const bool first = row_changed(view.cells, before, 0);
  const bool last = row_changed(view.cells, before, kLast);
  if (first && !last) return kLast;
  if (last && !first) return 0;
  // A previous fold of -1 or a middle row gives 0.
  return fold_before == kLast ? kLast : 0;
}

Placement place_screen(int rows, int cols, int fold) {
  Placement p;
  // An odd spare row goes below: 30 rows give top 2, leaving 3 underneath.
  p.top = rows > kScreenRows ? (rows - kScreenRows) / 2 : 0;
  p.left = cols > kScreenCols ? (cols - kScreenCols) / 2 : 0;
  p.fold = rows < kScreenRows ? fold : -1;
  return p;
}

}  // namespace pc

// How the PC's 80 x 25 screen fits a terminal of another size.
//
// - Larger: the screen is centred, the rest of the terminal blank.
// - 24 rows: one row of the screen is folded away, the rows below it move up. It is the topmost
//   row that holds nothing to read (blanks and line-drawing characters only: a frame's rule, an
//   empty line) and not the cursor's. A screen with no such row shows 24 rows at one end: the
//   first row goes when the cursor or the latest change is on the last, the last goes when they
//   are on the first, and otherwise the end chosen before stays.
// - Fewer than 24 rows or 80 columns: too small; the front end says so.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/video.h"
#include "pc/frontend/ansi_painter.h"

namespace pc {

constexpr int kMinTerminalRows = kScreenRows - 1;
constexpr int kMinTerminalCols = kScreenCols;

bool terminal_fits(int rows, int cols);

// Does a row of cells hold nothing a user reads?
bool row_holds_nothing_to_read(const uint8_t* cells, int row);

// The row to fold on a terminal of 24 rows. `before` is the screen as last shown (null when
// unknown), `fold_before` the row folded then (-1 when none).
int row_to_fold(const ScreenView& view, const uint8_t* before, int fold_before);

// Where the screen goes on a terminal that fits; `fold` is used on one of 24 rows.
Placement place_screen(int rows, int cols, int fold);

}  // namespace pc

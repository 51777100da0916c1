// The two directory windows and the destination: three listings in the shared entry pool, the
// view of each window on its listing (the rows of the file list and the bar), and the operations
// that read a directory into a window and show it, re-read it, clear it and take an entry out.
#pragma once

#include "tvn/window/window_state.h"

namespace tvn {

struct Program;

// Reads the directory named by the current slot's path into that slot, replacing its entries,
// counts and totals; a window's listing is then sorted and shown with the bar on its first row.
// A failing medium is reported and leaves the slot cleared; a full pool is reported too.
void read_directory(Program& p);
// A reading that stopped at a full pool: the user is told, and the entries read stay (the DOS
// error state is `failed`).
void report_full_pool(Program& p);
// Decides which window receives a directory about to be read and makes it current.
void choose_window_for_new_directory(Program& p);
// Reads the current directory again after files were changed; keeps the window's start sector.
void re_read_directory(Program& p);
// Sets a slot's counts, totals, start sector and geometry to zero and blanks its path; a
// window's view goes back to the top and its saved picture is cleared.
void clear_window(Program& p, int slot);
// Takes the entry at `position` out of the current window (after Erase or Move); `position`
// and `other` are the calling command's progress pointers, both lowered by one.
void remove_entry(DirectoryWindows& d, int& position, int& other);

}  // namespace tvn

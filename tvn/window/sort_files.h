// Sorting the current window: after every reading that is shown, and F8's dialog that changes
// the sort method and direction for the rest of the run. The comparisons and the sort itself are
// the listing's (listing/sort.h).
#pragma once

namespace tvn {

struct DirectoryWindows;
struct Program;

// Puts the current window's range of the display order in the configured method and direction.
void sort_display_order(DirectoryWindows& d);
// The same, then the list redrawn with the bar on its highlight row.
void sort_window(Program& p);
// F8: the "F8 - Sort Files" dialog, which changes the method and direction in memory, then
// sorts, keeping the entry that was highlighted on screen. Unsorted re-reads the directory,
// which brings back the directory's own order.
void sort_files(Program& p);

}  // namespace tvn

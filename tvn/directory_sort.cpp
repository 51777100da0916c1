// The end of every reading that is shown: the window in the configured order (Unsorted keeps the
// order in which the directory holds its entries), the list drawn and the bar on its highlight
// row.
#include "tvn/directory.h"
#include "tvn/file_list.h"
#include "tvn/program.h"
#include "tvn/sort.h"

namespace tvn {

void sort_window(Program& p) {
  sort_display_order(p);  // the configured method and direction (sort.h)
  redraw_list(p);
  move_bar(p, p.windows.window().highlight_row);
}

}  // namespace tvn

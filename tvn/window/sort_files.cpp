// Sorting a window's display order by the configured method and direction: after every reading
// that is shown (Unsorted keeps the order in which the directory holds its entries), and F8's
// dialog that changes the method and direction for the rest of the run.
#include "tvn/window/sort_files.h"

#include <cstring>
#include <optional>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/listing/sort.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

namespace box = screen::message_box;
using screen::ColourClass;

// The dialog, in lines and columns of the message box's inside.
namespace sort_dialog {
constexpr char kTitle[] = "F8 - Sort Files";
constexpr int kFirstInstructionLine = 4;
constexpr int kSecondInstructionLine = 5;
constexpr int kInstructionColumn = 3;
constexpr char kFirstInstruction[] = "Use the left and right arrow keys to change the sort";
constexpr char kSecondInstruction[] = "direction, otherwise select the search spec below.";
constexpr int kDirectionLine = 7;
constexpr int kAscendingColumn = 15;
constexpr int kDescendingColumn = 30;
constexpr char kAscending[] = "Ascending";
constexpr char kDescending[] = "Descending";
constexpr int kDirectionsWidth = 25;  // from the column of "Ascending" on
constexpr int kDirectionWordWidth = 10;
constexpr int kSpecLine = 9;
constexpr int kSpecColumn = 20;
constexpr char kSpecLabel[] = "Enter sort spec:";
constexpr int kCursorColumn = kSpecColumn + int(sizeof kSpecLabel);  // one blank after the label
constexpr int kChoicesLine = 11;
constexpr int kChoicesColumn = 5;
constexpr char kChoices[] = "(N)ame, (E)xt, (S)ize, (D)ate, (U)nsorted ";
constexpr char kKeyOpening = '(';  // the key letter follows it
// The attribute the box leaves for its text, in which the line of choices is written.
constexpr ColourClass kDialogTextClass = ColourClass::kFrame;
}  // namespace sort_dialog

constexpr uint8_t kUnsortedKey = 'U';

// The choice keys of the dialog and the method each sets.
struct MethodKey {
  uint8_t key;
  uint8_t method;
};
constexpr MethodKey kMethodKeys[] = {
    {'N', config::kSortName}, {'E', config::kSortExtension},     {'S', config::kSortSize},
    {'D', config::kSortDate}, {kUnsortedKey, config::kSortNone},
};

// The entry under the bar before the dialog: its reference into the pool and its name, by which
// it is found again after a re-read.
struct RememberedEntry {
  int16_t reference;
  std::array<uint8_t, entry::kNameAndExtensionSize> name;
};

uint16_t box_offset(int line, int column) {
  return screen::cell_offset(box::kInside.top + line - 1, box::kInside.left + column - 1);
}
uint16_t box_attribute_offset(int line, int column) {
  return uint16_t(box_offset(line, column) + 1);
}

void write_at(screen::Screen& scr, int line, int column, const char* text) {
  scr.go_to(line, column);
  scr.write_normal_string(text);
}

void draw_sort_dialog(Program& p) {
  using namespace sort_dialog;
  screen::Screen& scr = p.scr;
  p.dialogs.open_message_box();
  scr.draw_title(kTitle);
  write_at(scr, kFirstInstructionLine, kInstructionColumn, kFirstInstruction);
  write_at(scr, kSecondInstructionLine, kInstructionColumn, kSecondInstruction);
  write_at(scr, kDirectionLine, kAscendingColumn, kAscending);
  write_at(scr, kDirectionLine, kDescendingColumn, kDescending);
  write_at(scr, kSpecLine, kSpecColumn, kSpecLabel);
  scr.go_to(kChoicesLine, kChoicesColumn);
  scr.use_class(kDialogTextClass);
  scr.write_string(kChoices);
  const uint8_t normal = scr.attribute_of(ColourClass::kNormal);
  for (int i = 0; kChoices[i] != 0; ++i) {
    if (kChoices[i] == kKeyOpening) {
      scr.fill_cells(box_attribute_offset(kChoicesLine, kChoicesColumn + i + 1), normal, 1);
    }
  }
  scr.go_to(kSpecLine, kCursorColumn);
  scr.cursor_shape(screen::CursorShape::kUnderline);
}

void show_direction(screen::Screen& scr) {
  using namespace sort_dialog;
  scr.fill_cells(box_attribute_offset(kDirectionLine, kAscendingColumn),
                 scr.attribute_of(ColourClass::kNormal), kDirectionsWidth);
  const int column =
      tvn_configuration.sort_direction == config::kAscending ? kAscendingColumn : kDescendingColumn;
  scr.fill_cells(box_attribute_offset(kDirectionLine, column),
                 scr.attribute_of(ColourClass::kHighlight), kDirectionWordWidth);
}

// The key loop: arrows flip the direction at once; returns a choice key or ESC.
uint8_t read_sort_choice(Program& p) {
  for (;;) {
    show_direction(p.scr);
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    if (k.extended) {
      if (k.value == screen::scan::kLeft || k.value == screen::scan::kRight) {
        tvn_configuration.sort_direction = flipped_direction(tvn_configuration.sort_direction);
      }
      continue;
    }
    if (k.value == screen::ascii::kEsc) return k.value;
    for (const MethodKey& m : kMethodKeys) {
      if (m.key == k.value) return k.value;
    }
  }
}

std::optional<RememberedEntry> remember_current_entry(DirectoryWindows& d) {
  const FileEntry* e = current_entry(d);
  if (e == nullptr) return std::nullopt;
  RememberedEntry r;
  r.reference = d.pool.order[size_t(current_position(d))];
  std::memcpy(r.name.data(), e->name(), r.name.size());
  return r;
}

bool same_name(const FileEntry& e, const RememberedEntry& r) {
  return std::memcmp(e.name(), r.name.data(), r.name.size()) == 0;
}

// The offset in the current window of the remembered entry: by its reference when that still
// names it, else by its name (a re-read may have put it elsewhere in the pool).
std::optional<int> find_remembered(DirectoryWindows& d, const RememberedEntry& r) {
  const Listing& w = d.window();
  if (w.first_index < 0) return std::nullopt;
  const int count = w.entry_count();
  for (int k = 0; k < count; ++k) {
    if (d.pool.order[size_t(w.first_index + k)] == r.reference &&
        same_name(d.entry_at(w.first_index + k), r)) {
      return k;
    }
  }
  for (int k = 0; k < count; ++k) {
    if (same_name(d.entry_at(w.first_index + k), r)) return k;
  }
  return std::nullopt;
}

// The remembered entry on the bar, eight rows down when it can.
void keep_on_screen(DirectoryWindows& d, const std::optional<RememberedEntry>& remembered) {
  const std::optional<int> offset =
      remembered ? find_remembered(d, *remembered) : std::optional<int>();
  if (offset) place_bar_at(d.view(), *offset);
}

void show_sorted_window(Program& p) {
  const ListView& v = p.windows.view();
  redraw_list(p);
  draw_row(p, v.highlight_row);
  move_bar(p, v.highlight_row);
}

}  // namespace

void sort_display_order(DirectoryWindows& d) {
  sort_listing(d.pool, d.window(), tvn_configuration.sort_method, tvn_configuration.sort_direction);
}

void sort_window(Program& p) {
  sort_display_order(p.windows);
  redraw_list(p);
  move_bar(p, p.windows.view().highlight_row);
}

void sort_files(Program& p) {
  save_list_area(p);
  const std::optional<RememberedEntry> remembered = remember_current_entry(p.windows);
  draw_sort_dialog(p);
  const uint8_t choice = read_sort_choice(p);
  p.scr.cursor_shape(screen::CursorShape::kHidden);
  p.scr.set_text_window(screen::kFullScreen);
  for (const MethodKey& m : kMethodKeys) {
    if (m.key == choice) tvn_configuration.sort_method = m.method;
  }
  restore_list_area(p);
  // The directory's own order comes back only by reading it again.
  if (choice == kUnsortedKey) re_read_directory(p);
  if (choice == screen::ascii::kEsc || !dos_error_none(p) ||
      tvn_configuration.sort_method > config::kSortNone) {
    return;
  }
  sort_display_order(p.windows);
  keep_on_screen(p.windows, remembered);
  show_sorted_window(p);
}

}  // namespace tvn

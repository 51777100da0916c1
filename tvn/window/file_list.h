// The file list window: 17 rows of File entries of the current directory window with a highlight
// bar, the path line above them and the counts panel at the left.
//
// Each window keeps a saved picture of screen rows 4 to 24 as they look when no dialog is open:
// everything the file list draws goes to the screen and into the current window's picture, so
// that restore_list_area brings back the list as the user left it.
//
// List rows count from 0 (screen row 8) to 16 (screen row 24).
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/keys.h"
#include "tvn/listing/file_entry.h"
#include "tvn/window/windows.h"

namespace screen {
class Screen;
}

namespace tvn {

struct Program;

namespace list {
constexpr int kRows = 17;
constexpr int kLastRow = kRows - 1;
constexpr int kPageRows = kRows;
constexpr int kGoToRow = 8;  // go_to_entry shows its entry this far down when it can
constexpr int kSizeWidth = kSizeTextWidth;
constexpr char kDirectoryText[] = "<DIRECTORY>";
}  // namespace list

// Flags of draw_row.
namespace draw {
constexpr uint8_t kTagColumnOnly = 0x01;  // only column 32, after tagging
constexpr uint8_t kIntoPicture = 0x02;    // into the saved picture instead of the screen
}  // namespace draw

// The attributes an entry stands for in the attribute display and the attribute editor: its
// own, with the normal-file bit for anything but a directory.
uint8_t attributes_shown(const FileEntry& e);

// The display position of the current File entry (the one under the bar), and the entry itself;
// null when the window holds no entry.
int current_position(const DirectoryWindows& d);
FileEntry* current_entry(DirectoryWindows& d);

void draw_row(Program& p, int row, uint8_t flags = 0);
void redraw_list(Program& p);
// Switches the attribute display on or off (nothing when it already is): the heading over size,
// date and time and the rows of both windows, on the screen and in the other window's picture.
void show_attribute_display(Program& p, bool on);
// Removes the bar from its row (if below 20) and draws it on `row` unless that is 20 or more.
void move_bar(Program& p, int row);
// The cursor keys: Up, Down, PgUp, PgDn, Home, End; any other scan code only redraws the bar,
// and Left and Right do nothing.
void navigate(Program& p, uint8_t scan_code);
// Sets the view's top offset and highlight row so that the entry at the window offset stands on
// the bar, eight rows down when it can. Draws nothing.
void place_bar_at(ListView& v, int window_offset);
// Shows the entry at the display position on the bar, eight rows down when it can.
void go_to_entry(Program& p, int display_position);
// "+" and "-": the next (or previous) directory entry, wrapping round.
void next_directory_entry(Program& p, bool forward);
// Alt+letter and Alt+digit: the next entry whose name begins with the character.
void jump_by_first_character(Program& p, char character);

// Rows 4 to 24 into and out of the current window's saved picture, the display blanked around.
void save_list_area(Program& p);
void restore_list_area(Program& p);
// A window's saved picture without path and entries: the path field and the list rows blank.
void clear_picture(screen::Screen& scr, int window);
// F4: the other window on the screen, as it was left.
void swap_windows(Program& p);

// Sets the current window's path as the reading asks (DOS's current directory of the drive, the
// given path, or the path as it is) and writes it.
void show_path(Program& p);
// The current window's path at row 4, column 14, in the highlight class.
void write_path(Program& p);
void redraw_counts(Program& p);
// After Erase, Move and Print: the saved main screen back, the counts, the list and the bar.
void refresh_after_operation(Program& p, int files_processed);

// Gives the dialog layer the highlighted entry's name and the movement keys.
void connect_file_list_hooks(Program& p);

}  // namespace tvn

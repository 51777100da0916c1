// What the commands on several files share: the operation screen with its progress column, the
// current File entry of the run (operation_state.h holds the run's state) and `next tagged file`.
// Copy, Move, Erase, Rename, Attribute and Print use them.
//
// Screen positions are 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tvn/listing/file_entry.h"
#include "tvn/ops/operation_state.h"

namespace screen {
class Screen;
}  // namespace screen

namespace tvn {

struct DirectoryWindows;
struct Program;

namespace operation_screen {
constexpr int kFromRow = 1, kTitleColumn = 3;
constexpr int kToRow = 2;
constexpr int kToColumnAfterTitle = 6;  // "To: " stands at the title's length + 6
constexpr int kDirectoryModePathColumn = 17;
constexpr int kConfirmRow = 4, kConfirmColumn = 10;
constexpr int kRuleRows[] = {3, 5, 24};
constexpr int kArrowRow = 6, kArrowColumn = 4;
constexpr int kNameColumn = 30, kNameWidth = 14;  // columns 30-43
constexpr int kFirstNameRow = 6, kLastNameRow = 23;
constexpr int kProgressColumn = 45, kProgressWidth = 4;      // "100%" after the current file's name
constexpr int kNameRows = kLastNameRow - kFirstNameRow + 1;  // 18
constexpr int kStopRow = 25, kStopColumn = 25;
constexpr char kFrom[] = " From: ";
constexpr char kTo[] = "To: ";
constexpr char kArrow[] = " this file  ===>";
constexpr char kPressEscToStop[] = "Press ESC to stop ";
constexpr char kEsc[] = "ESC";
}  // namespace operation_screen

// The pause after a file that a command cannot change, so that its message can be read.
constexpr uint32_t kRefusalPauseMs = 1000;

// The destination directory path of the copy commands (slot 2's path).
char* destination_directory(DirectoryWindows& d);

// A line in the label class with its key words (the first place each stands) in the normal
// class: what the command lines of these commands call highlighted.
void write_keyed_line(screen::Screen& scr, int row, int column, const char* text,
                      std::initializer_list<const char*> keys);

// After a question that ends in blanks: the output position one cell back, and the cursor
// shown there.
void show_cursor_on_last_blank(screen::Screen& scr);

// The File entry the run works on; null when there is none.
FileEntry* operation_entry(DirectoryWindows& d, const OperationState& ops);

// Clears the screen (from the second directory of a directory copy on only lines 1 and 2 and the
// name column) and draws the operation screen: the title with the list's directory and the
// destination directory path, the rules, the arrow line, the ESC line and the names of the files
// to be processed from line 6 down. The first of them becomes the current File entry. Print
// passes its own title for line 1.
void show_operation_screen(Program& p, const char* title, int count, OperationMode mode,
                           const char* first_line_title = nullptr);
// A message of a command on the Message line, and a key waited for (it becomes the last key).
void report_and_wait(Program& p, const char* text);

// How far the current file's copy is, after its name: "  7%" to "100%"; a negative percent blanks
// it.
void show_file_progress(screen::Screen& scr, int percent);
// Moves the current File entry to the next tagged entry of the list and scrolls the name column
// up by one line, writing the next name not yet shown on line 23. False when no tagged entry
// follows.
bool next_tagged_file(Program& p);
// The name column scrolled up by one line, with the next name not yet shown on line 23.
void scroll_name_column(Program& p);

}  // namespace tvn

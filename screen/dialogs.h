// TVN's dialog layer: the key reader that every key passes through, drive letters, the message
// box, prompts and messages that wait for a key, the Message line, the bottom line and the line
// editor.
//
// Positions are 1-based. Positions in the message box are relative to its inside, which is the
// current text window while the box is open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "screen/display.h"
#include "screen/keys.h"
#include "screen/line_editor.h"

namespace screen {

// The message box: its frame, its inside (the text window while it is open) and its body (the
// inside below the title and its separator).
namespace message_box {
constexpr TextWindow kFrame{7, 12, 19, 69};
constexpr TextWindow kInside{8, 13, 18, 68};
constexpr TextWindow kBody{10, 13, 18, 68};
constexpr int kStartRow = 5, kStartColumn = 5;      // where the output position is left
constexpr int kMessageRow = 6, kMessageColumn = 5;  // messages that wait for a key
constexpr int kPressAnyKeyRow = 11, kPressAnyKeyColumn = 16;
}  // namespace message_box

// The Message line (the main screen's path row) and the bottom line.
namespace message_line {
constexpr int kRow = 4;
constexpr int kFirstColumn = 2;
constexpr int kWidth = 78;
constexpr int kBottomRow = 25;
constexpr int kBottomWidth = 80;
}  // namespace message_line

namespace dialog_text {
constexpr char kPressAnyKey[] = "Press any key to continue";
}  // namespace dialog_text

// The bell, sent through DOS character output.
constexpr uint8_t kBell = 0x07;

// What the dialog layer needs from the program. Every hook may be left empty: the layer then
// acts as if the program had nothing to offer (no help, no drives, no entries, no errors).
struct DialogHooks {
  // The help viewer on the Help topic; it leaves the screen, the text window, the attribute,
  // the cursor position, the Help topic and the shared text buffer as it found them.
  std::function<void()> help_viewer;
  // The Drive table value of drive n (0 = A): 0 absent, 1 read directly, 2 network.
  std::function<uint8_t(int drive)> drive_kind;
  // The highlighted File entry's 11-character name; false when the current directory window
  // holds no entry.
  std::function<bool(EntryName& name)> highlighted_name;
  // The host's own name of the highlighted entry (in the PC's character set) where it is not
  // its DOS name: a long or lower-case name on a host drive. False where there is none.
  std::function<bool(std::string& name)> highlighted_host_name;
  // Passes an extended key to the file list's movement keys.
  std::function<void(uint8_t scan_code)> move_file_list;
  // Whether the DOS error state is `none`.
  std::function<bool()> dos_error_none;
  // The current directory window (0 or 1), whose saved picture restore_list_area copies back.
  std::function<int()> current_window;
};

class Dialogs {
 public:
  explicit Dialogs(Screen& screen) : screen_(screen) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  DialogHooks& hooks() { return hooks_; }
  KeyState& keys() { return screen_.keys(); }

  // Set by F8 in the command-line editor; the DOS command line clears and reads it.
  bool go_to_dos = false;

  // --- Key reader ---------------------------------------------------------------------------
  // Waits for a key and returns its Key code. Clears the RETURN and ESC flags, then sets the
  // extended-key flag, and for an ordinary key the RETURN or ESC flag and, unless the
  // no-upper-case flag is set, upper-cases a to z. Alt-F7 is ESC. F1 in any of its forms, with
  // the help gate at 1, runs the help viewer (gate 2 meanwhile) and reads again. The caller sets
  // the last key.
  Key read_key();

  // --- Drive letters ------------------------------------------------------------------------
  // 0 when the character is not a letter, else the letter's Drive table value.
  uint8_t drive_value(uint8_t character);

  // --- Boxes and prompts --------------------------------------------------------------------
  void open_message_box();
  void clear_box_body();
  // Writes the text at (row, column), reads the answer into the last key with the cursor shown
  // (after dropping type-ahead when the DOS error state is not `none`) and echoes it.
  Key prompt_for_key(int row, int column, const char* text);
  // Writes the text at (row, column), rings the bell, asks for any key and reads it into the
  // last key, type-ahead dropped.
  Key show_message_and_wait(int row, int column, const char* text);
  // The usual report of a refusal: the message in the box body, the key, the list area back.
  void show_error_in_box(const char* text);
  // The current directory window's saved picture back on rows 4 to 24.
  void restore_list_area();
  // restore_list_area, then open_message_box: a box over a clean main screen.
  void restore_list_area_for_dialog();
  void clear_message_line();
  void clear_bottom_line();

  // --- Line editor --------------------------------------------------------------------------
  // Edits a text in a field of `width` cells at the absolute screen position (row, column). On
  // RETURN (and F8 in file-name mode) the text goes to the destination: NUL-terminated, or for
  // a width of 1 its first character only. On ESC the destination keeps its contents. The
  // destination must hold width + 1 bytes (1 for a width of 1); a field is cut to the
  // destination, the buffer and the screen.
  EditEnd edit_line(std::span<char> destination, int row, int column, int width, uint8_t flags);

 private:
  Screen& screen_;
  DialogHooks hooks_;
};

// Whether a scan code is F1 in any of its forms (plain, Shift, Ctrl, Alt).
constexpr bool is_help_key(uint8_t scan_code) {
  return scan_code == scan::kF1 || scan_code == scan::kShiftF1 || scan_code == scan::kCtrlF1 ||
         scan_code == scan::kAltF1;
}

// Which function key (1 to 10) a scan code is in any of its forms; 0 when it is none.
constexpr int function_key_number(uint8_t scan_code) {
  constexpr std::array<uint8_t, 4> kFirsts = {scan::kF1, scan::kShiftF1, scan::kCtrlF1,
                                              scan::kAltF1};
  for (uint8_t first : kFirsts) {
    if (scan_code >= first && scan_code < first + scan::kFunctionKeys) {
      return scan_code - first + 1;
    }
  }
  return 0;
}

}  // namespace screen

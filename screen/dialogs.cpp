// The key reader, drive letters, the message box, prompts and the Message and bottom lines.
#include "screen/dialogs.h"

#include "pc/base/dos_names.h"
#include "screen/texts.h"

namespace screen {

namespace {
constexpr int kDriveLetters = 26;

// DOS's upper case: the code page's letters too, as DOS folds names.
uint8_t upper_case(uint8_t c) {
  return pc::dos_upper(c);
}
}  // namespace

// Each pass of the loop clears both flags first, so an extended key returns with them false. A
// caller never sees the F1 that opened help.
Key Dialogs::read_key() {
  KeyState& k = keys();
  for (;;) {
    k.return_flag = false;
    k.esc_flag = false;
    const Key key = key_from_bios(screen_.machine().read_key());
    k.extended = key.extended;
    if (key.extended) {
      if (is_help_key(key.value) && k.help_gate == help_gate::kOn) {
        // The viewer may read keys through this same method; with the gate at kOpen, F1 is
        // returned there as an ordinary key and doesn't start help a second time.
        k.help_gate = help_gate::kOpen;
        if (hooks_.help_viewer) hooks_.help_viewer();
        k.help_gate = help_gate::kOn;
        continue;
      }
      return key;
    }
    k.esc_flag = key.value == ascii::kEsc;
    k.return_flag = key.value == ascii::kReturn;
    if (k.no_upper_case) return key;
    return Key{upper_case(key.value), false};
  }
}

// Either case works: 'c' becomes 'C' and asks the hook for drive 2. A result of 0 can mean no
// letter, no hook or an absent drive.
uint8_t Dialogs::drive_value(uint8_t character) {
  const uint8_t letter = upper_case(character);
  if (letter < 'A' || letter >= 'A' + kDriveLetters) return 0;
  return hooks_.drive_kind ? hooks_.drive_kind(letter - 'A') : 0;
}

void Dialogs::open_message_box() {
  using namespace message_box;
  // The window covers the frame while clearing, so the box must be drawn afterwards. It then
  // shrinks to the inside, where start position (5, 5) is screen row 12, column 17.
  screen_.set_text_window(kFrame);
  screen_.clear_text_window();
  screen_.draw_box(kFrame.top, kFrame.left, kFrame.bottom, kFrame.right);
  screen_.set_text_window(kInside);
  screen_.go_to(kStartRow, kStartColumn);
}

// Rows 8 and 9, the title and its separator, survive. The inside window is set again because
// message positions count from its top, not the body's.
void Dialogs::clear_box_body() {
  screen_.set_text_window(message_box::kBody);
  screen_.clear_text_window();
  screen_.set_text_window(message_box::kInside);
}

Key Dialogs::prompt_for_key(int row, int column, const char* text) {
  screen_.go_to(row, column);
  screen_.write_normal_string(text);
  screen_.cursor_shape(CursorShape::kUnderline);
  // Keys typed while a DOS operation failed are not taken as the answer.
  if (hooks_.dos_error_none && !hooks_.dos_error_none()) screen_.flush_keyboard();
  const Key key = read_key();
  keys().last_key = key.value;
  screen_.cursor_shape(CursorShape::kHidden);
  screen_.echo_character(key.value);
  return key;
}

Key Dialogs::show_message_and_wait(int row, int column, const char* text) {
  screen_.go_to(row, column);
  screen_.write_normal_string(text);
  screen_.machine().dos().character_output(kBell);
  screen_.go_to(message_box::kPressAnyKeyRow, message_box::kPressAnyKeyColumn);
  screen_.write_normal_string(dialog_text::kPressAnyKey);
  // Flushing after the text is written keeps earlier keystrokes from dismissing a message before
  // it can be read.
  screen_.flush_keyboard();
  const Key key = read_key();
  keys().last_key = key.value;
  return key;
}

// Expects an open box. The answer stays only in the last key, and the restored rows 4 to 24 cover
// the box's rows 7 to 19.
void Dialogs::show_error_in_box(const char* text) {
  clear_box_body();
  show_message_and_wait(message_box::kMessageRow, message_box::kMessageColumn, text);
  restore_list_area();
}

void Dialogs::restore_list_area() {
  screen_.restore_list_area(hooks_.current_window ? hooks_.current_window() : 0);
}

// The picture goes back first, since it would otherwise overwrite the new box.
void Dialogs::restore_list_area_for_dialog() {
  restore_list_area();
  open_message_box();
}

// Columns 2 to 79 are filled, characters and attributes in separate passes, leaving columns 1 and
// 80 alone. The fills use screen positions but go_to counts from the text window, so the output
// position lands on this line only with a full-screen window.
void Dialogs::clear_message_line() {
  using namespace message_line;
  screen_.fill_cells(cell_offset(kRow, kFirstColumn), glyph::kBlank, kWidth);
  screen_.fill_cells(attribute_offset(kRow, kFirstColumn),
                     screen_.attribute_of(ColourClass::kFrame), kWidth);
  screen_.go_to(kRow, kFirstColumn);
}

void Dialogs::clear_bottom_line() {
  using namespace message_line;
  screen_.fill_cells(cell_offset(kBottomRow, 1), glyph::kBlank, kBottomWidth);
  screen_.fill_cells(attribute_offset(kBottomRow, 1), screen_.attribute_of(ColourClass::kLabel),
                     kBottomWidth);
}

}  // namespace screen

// The line editor of the text fields and of the installation's destination path. Everything
// typed is kept in upper case; the editor writes straight into video memory, so the attributes
// the caller set stay.
//
// The text and its cursor are screen::EditBuffer's, as in TVN's line editor; the rest is this
// editor's own: it takes every character from 20h up (Ctrl-Backspace, 7Fh, too) and upper-cases
// a to z only, knows no recall and no file-name keys, reads whole BIOS key words (Alt-F7 is no
// ESC here, F1 opens nothing), shows the text up to its end and blanks the cell a removed
// character leaves, and ESC sets the program's abort flag.
#include <cstring>

#include "screen/edit_buffer.h"
#include "tvstart/program.h"

namespace tvstart {

void line_editor(Program& p, char* text, int row, int column, int max_length) {
  Screen& scr = p.scr;
  // A stored text longer than the field is cut to the field, so that it never runs past the
  // field on the screen.
  screen::EditBuffer edit(max_length);
  edit.load({text, size_t(edit.width())});
  scr.normal_cursor();
  for (;;) {
    edit.settle();
    scr.write_direct(row, column, edit.text());
    scr.put_cursor(row, column + edit.cursor());
    const uint16_t k = scr.read_key();
    const uint8_t ch = uint8_t(k & 0xFF);
    screen::EditStep step = screen::EditStep::kIgnored;
    if (ch == 0) {
      step = edit.extended_key(uint8_t(k >> 8));
      if (step == screen::EditStep::kInsertChanged) {
        if (edit.inserting()) {
          scr.block_cursor();
        } else {
          scr.normal_cursor();
        }
      }
    } else if (ch == ascii::kBackspace) {
      step = edit.remove_before_cursor();
    } else if (ch == ascii::kReturn) {
      std::memcpy(text, edit.text(), size_t(edit.length()));
      text[edit.length()] = 0;
      break;
    } else if (ch == ascii::kEsc) {
      p.main.abort = true;
      scr.hide_cursor();
      return;
    } else if (ch >= ascii::kSpace) {
      edit.type(scr.upper_character());
    }
    if (step == screen::EditStep::kRemoved) scr.set_characters(row, column + edit.length(), 1, ' ');
  }
  scr.hide_cursor();
}

}  // namespace tvstart

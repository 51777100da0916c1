// The quit dialog and its options box, and leaving for the chosen directory.
#include "tvn/app/quit.h"

#include <algorithm>
#include <cstring>

#include "tvn/app/program.h"

namespace tvn {

namespace {

// kOptions comes only from first_dialog and leads on to options_box, which returns one of the
// other three.
enum class QuitChoice { kStay, kOriginal, kCurrent, kOptions };

bool is_quit_answer(screen::Key k) {
  // An extended key's value is a scan code and can equal a character: F9 is 43h, the same number
  // as 'C'. Extended keys must therefore be settled before the characters are compared.
  if (k.extended) return k.value == screen::scan::kF10;
  return k.value == screen::ascii::kReturn || k.value == screen::ascii::kEsc || k.value == 'O' ||
         k.value == 'C';
}

// Reads keys until one of RETURN, ESC, F10, "O" and "C" comes.
screen::Key read_quit_answer(Program& p) {
  for (;;) {
    const screen::Key k = p.dialogs.read_key();
    // Refused keys are recorded here too, not just the answer that ends the loop.
    p.scr.keys().last_key = k.value;
    if (is_quit_answer(k)) return k;
  }
}

void write_characters(Program& p, int row, int column, const char* text) {
  p.scr.write_text(text, screen::cell_offset(row, column));
}

void fill_attributes(Program& p, int row, int column, screen::ColourClass c, int count) {
  p.scr.fill_cells(screen::attribute_offset(row, column), p.scr.attribute_of(c), uint16_t(count));
}

QuitChoice first_dialog(Program& p) {
  using namespace quit_text;
  screen::Screen& scr = p.scr;
  p.dialogs.restore_list_area();
  scr.set_text_window(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  scr.clear_text_window();
  scr.draw_box(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  // Drawn on the full box first, then narrowed by one cell on each side: 7 to 15 by 12 to 69
  // becomes 8 to 14 by 13 to 68, so the text written through the window stays off the frame.
  scr.set_text_window(kBoxTop + 1, kBoxLeft + 1, kBoxBottom - 1, kBoxRight - 1);
  scr.use_class(screen::ColourClass::kNormal);
  scr.draw_title(kTitle);
  scr.centre_text(kAgainLine, kAgain);
  write_characters(p, kReturnHintRow, kReturnHintColumn, kReturnHint);
  const screen::Key k = read_quit_answer(p);
  // F10 is the only extended key that read_quit_answer lets through, so the flag alone identifies
  // it. "O" and "C" work here without the options box being shown.
  if (k.extended || k.value == 'O') return QuitChoice::kOriginal;
  if (k.value == 'C') return QuitChoice::kCurrent;
  if (k.value == screen::ascii::kReturn) return QuitChoice::kOptions;
  return QuitChoice::kStay;
}

void write_choice(Program& p, int row, const char* label, const char* path) {
  using namespace quit_text;
  write_characters(p, row, kChoiceColumn, label);
  fill_attributes(p, row, kChoiceColumn, screen::ColourClass::kLabel, kChoiceLabelWidth);
  // Must follow the label's fill, which covers this cell too: the label starts at column 5 with
  // "(", so its letter stands at column 6.
  fill_attributes(p, row, kChoiceLetterColumn, screen::ColourClass::kNormal, 1);
  fill_attributes(p, row, kPathColumn, screen::ColourClass::kHighlight, kPathWidth);
  // One byte more than the path's 59 columns and zeroed, so a longer path is cut and still ends in
  // a NUL.
  char shown[kPathWidth + 1] = {};
  std::memcpy(shown, path, strnlen(path, kPathWidth));
  write_characters(p, row, kPathColumn, shown);
}

QuitChoice options_box(Program& p) {
  using namespace quit_text;
  screen::Screen& scr = p.scr;
  scr.set_text_window(kOptionsTop, kOptionsLeft, kOptionsBottom, kOptionsRight);
  scr.clear_text_window();
  scr.draw_box(kOptionsTop, kOptionsLeft, kOptionsBottom, kOptionsRight);
  scr.set_text_window(kOptionsTop + 1, kOptionsLeft + 1, kOptionsBottom - 1, kOptionsRight - 1);
  scr.use_class(screen::ColourClass::kNormal);
  scr.draw_title(kTitle);
  scr.centre_text(kSelectLine, kSelect);
  scr.centre_text(kSelectCurrentLine, kSelectCurrent);
  write_characters(p, kOptionsHintRow, kOptionsHintColumn, kOptionsHint);
  fill_attributes(p, kOptionsHintRow, kOptionsHintColumn, screen::ColourClass::kLabel,
                  int(std::strlen(kOptionsHint)));
  // "Press " takes six columns from 27, which puts "ESC" at 33 to 35; this fill must come after
  // the one for the whole hint.
  fill_attributes(p, kOptionsHintRow, kEscColumn, screen::ColourClass::kNormal, kEscWidth);
  write_choice(p, kOriginalRow, kOriginal, p.start.original_directory);
  write_choice(p, kCurrentRow, kCurrent, p.windows.window().path);
  const screen::Key k = read_quit_answer(p);
  // F10 here quits too; it leaves the user where F10 in the first dialog does.
  if (k.extended || k.value == 'O') return QuitChoice::kOriginal;
  if (k.value == screen::ascii::kEsc) return QuitChoice::kStay;
  // RETURN and "C" are what is left, so RETURN chooses the current directory here, where in the
  // first dialog it opened this box.
  return QuitChoice::kCurrent;
}

// Ends the command loop with DOS in the chosen directory and the PC as TVN found it.
void leave(Program& p, const char* path) {
  p.loop.running = false;
  // Changing the directory in DOS does not change the current drive, so the drive is selected
  // separately: 'C' gives drive 2. A path without a drive letter leaves the drive alone.
  if (path[0] >= 'A' && path[0] <= 'Z') dos_select_disk(p, uint8_t(path[0] - 'A'));
  dos_change_directory(p, path);
  dos_free(p, p.start.work_segment);
  p.scr.set_border_black();
  // run() calls this again after the loop; the second call finds the stub no longer installed and
  // does nothing.
  remove_signature_stub(p);
}

}  // namespace

void quit(Program& p) {
  const char* current = p.windows.window().path;
  // The window's path does not start with a drive letter, so there is no current directory to
  // offer: TVN leaves for the Original one without asking.
  if (uint8_t(current[0]) < 'A') {
    leave(p, p.start.original_directory);
    return;
  }
  QuitChoice choice = first_dialog(p);
  if (choice == QuitChoice::kOptions) choice = options_box(p);
  switch (choice) {
    case QuitChoice::kStay:
      // Staying leaves loop.running as it was; only the list area and the full-screen text window
      // have to be put back.
      p.dialogs.restore_list_area();
      p.scr.set_text_window(screen::kFullScreen);
      return;
    case QuitChoice::kOriginal:
      leave(p, p.start.original_directory);
      return;
    case QuitChoice::kCurrent:
    // options_box never returns kOptions, so this label only completes the switch.
    case QuitChoice::kOptions:
      leave(p, current);
      return;
  }
}

}  // namespace tvn

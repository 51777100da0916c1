// What Copy and Move share: the same-directory check with the operation screen's confirmation,
// and the run through the files with the keyboard looked at between them.
#include "tvn/ops/copy_move.h"

#include <strings.h>

#include <cstring>

#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/ops/operations.h"

namespace tvn {

namespace {

constexpr uint8_t kDirectoryKey = 'D';

// The destination directory is the list's own directory: the same text, or another spelling
// of the same directory (two letters on one directory, B: for A:).
bool destination_is_source(Core& c, DirectoryWindows& d) {
  const char* destination = destination_directory(d);
  const char* source = d.window().path;
  return strcasecmp(destination, source) == 0 || dos_same_file(c, destination, source);
}

}  // namespace

bool OperationScreenRun::stop_asked() {
  uint16_t waiting = 0;
  if (!p_.m.key_waiting(waiting)) return false;
  const screen::Key k = p_.dialogs.read_key();
  p_.scr.keys().last_key = k.value;
  return !k.extended && k.value == screen::ascii::kEsc;
}

bool OperationScreenRun::next_file() {
  return next_tagged_file(p_);
}

Confirmation confirm_destination(Program& p, const char* box_title, const char* title, int count) {
  screen::Dialogs& dialogs = p.dialogs;
  if (destination_is_source(p, p.windows)) {
    p.scr.restore_screen();
    dialogs.restore_list_area_for_dialog();
    p.scr.draw_title(box_title);
    p.scr.go_to(screen::message_box::kMessageRow, screen::message_box::kMessageColumn);
    p.scr.write_normal_string(copy_move_text::kSameAsSource);
    const screen::Key k = dialogs.show_message_and_wait(screen::message_box::kMessageRow + 1,
                                                        screen::message_box::kMessageColumn,
                                                        copy_move_text::kSelectAnother);
    p.scr.set_text_window(screen::kFullScreen);
    const bool esc = !k.extended && k.value == screen::ascii::kEsc;
    return esc ? Confirmation::kEnd : Confirmation::kChooseAgain;
  }
  show_operation_screen(p, title, count, p.ops.mode);
  write_keyed_line(p.scr, operation_screen::kConfirmRow, operation_screen::kConfirmColumn,
                   copy_move_text::kConfirm, {"RETURN", "D", "ESC"});
  for (;;) {
    const screen::Key k = dialogs.read_key();
    p.scr.keys().last_key = k.value;
    if (k.extended || k.value == kDirectoryKey) return Confirmation::kChooseAgain;
    if (k.value == screen::ascii::kReturn) return Confirmation::kStart;
    if (k.value == screen::ascii::kEsc) return Confirmation::kEnd;
  }
}

RunEnd run_files(Program& p, int count, const std::function<Outcome()>& one) {
  OperationScreenRun talk(p);
  return run_files(count, talk, one);
}

}  // namespace tvn

// The Erase command: the highlighted file or the tagged files deleted after ALT-E on the
// operation screen, and Find's erase of a found file.
#include "tvn/ops/erase_command.h"

#include <cstring>

#include "pc/base/dos_errors.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/operations.h"
#include "tvn/window/file_list.h"
#include "tvn/window/windows.h"

namespace tvn {

namespace {

namespace text = erase_text;
constexpr uint8_t kHighlightedAnswer = 'H';
constexpr uint8_t kAltEScan = 0x12;

void box_error(Program& p, const char* message) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(text::kEraseFiles);
  p.dialogs.show_error_in_box(message);
}

void refuse_directory(Program& p) {
  screen::Dialogs& dialogs = p.dialogs;
  dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(text::kEraseFiles);
  dialogs.clear_box_body();
  p.scr.centre_text(text::kNoDirectoriesRow, text::kNoDirectories1);
  p.scr.centre_text(text::kNoDirectoriesRow + 1, text::kNoDirectories2);
  dialogs.show_message_and_wait(screen::message_box::kMessageRow,
                                screen::message_box::kMessageColumn, "");
  dialogs.restore_list_area();
}

// ALT-E starts, ESC stops; every other key is read and dropped. Keys typed before the prompt
// was shown are dropped first.
bool confirm_erasing(Program& p) {
  p.scr.go_to(operation_screen::kConfirmRow, operation_screen::kConfirmColumn);
  p.scr.write_normal_string(text::kPrompt);
  p.scr.flush_keyboard();
  for (;;) {
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    if (k.extended && k.value == kAltEScan) return true;
    if (!k.extended && k.value == screen::ascii::kEsc) return false;
  }
}

// "NAME.EXT is marked READ-ONLY -- cannot erase it" on the message line.
void show_read_only(Program& p) {
  p.dialogs.clear_message_line();
  p.scr.use_class(screen::ColourClass::kHighlight);
  p.scr.write_string(p.ops.refused_name);
  p.scr.write_normal_string(p.ops.refusal);
}

// Deletes the run's current File entry; an erased entry leaves the list. A read-only file is
// reported and the run goes on; a file that is gone ends it.
void erase_one_file(Program& p) {
  FileEntry* e = operation_entry(p);
  if (e == nullptr) {
    p.dos_error.state = kDosFailed;
    return;
  }
  char path[kOperationPathSize + 1];
  join_path(p.windows.window().path, *e, path);
  if (dos_remove(p, path)) {
    remove_entry(p, p.ops.current, p.ops.last_shown);
    return;
  }
  if (p.dos_error.state != kDosFailed) return;
  screen::Screen& scr = p.scr;
  if (p.dos_error.code == pc::err::kAccessDenied) {
    dotted_name(*e, p.ops.refused_name);
    p.ops.refusal = text::kReadOnly;
    show_read_only(p);
    dos_character_output(p, screen::kBell);
    p.m.wait_ms(kRefusalPauseMs);
    clear_dos_error(p);
  } else if (p.dos_error.code == pc::err::kFileNotFound) {
    p.dialogs.clear_message_line();
    scr.write_normal_string(text::kDiskChanged);
    const screen::Key k = p.dialogs.read_key();
    scr.keys().last_key = k.value;
  }
}

}  // namespace

void erase_command(Program& p) {
  p.loop.menu_position = kMenuErase;
  const uint8_t choice = choose_sub_command(p, kEraseChoices);
  if (choice == screen::ascii::kEsc) return;
  const bool highlighted = choice == kHighlightedAnswer || choice == sub_choice::kHighlightedAnswer;
  const Listing& w = p.windows.window();
  const FileEntry* e = current_entry(p);
  if (highlighted && (e == nullptr || e->is_directory())) {
    refuse_directory(p);
    return;
  }
  if (!highlighted && w.tagged_count == 0) {
    box_error(p, copy_move_text::kNoTaggedFiles);
    return;
  }
  const int count = highlighted ? 1 : w.tagged_count;
  show_operation_screen(p, text::kErasing, count,
                        highlighted ? OperationMode::kHighlighted : OperationMode::kTagged);
  if (!confirm_erasing(p)) {
    refresh_after_operation(p, 0);
    return;
  }
  p.scr.keys().help_gate = screen::help_gate::kOff;
  p.ops.refusal = nullptr;
  const int processed = run_files(p, count, [&] {
                          erase_one_file(p);
                          return outcome_of_dos_error(p);
                        }).processed;
  refresh_after_operation(p, processed);
  if (p.ops.refusal != nullptr) show_read_only(p);
}

bool erase_found_file(Program& p, const char* directory, const FileEntry& found, int output_row) {
  char path[kOperationPathSize + 1];
  join_path(directory, found, path);
  const bool erased = dos_remove(p, path);
  const char* result = erased ? text::kFileErased : text::kUnableToErase;
  const uint16_t n = uint16_t(std::strlen(result));
  p.scr.write_text(result, screen::cell_offset(output_row, text::kFoundResultColumn), n);
  p.scr.fill_cells(screen::attribute_offset(output_row, text::kFoundResultColumn),
                   p.scr.attribute_of(screen::ColourClass::kNormal), n);
  return erased;
}

}  // namespace tvn

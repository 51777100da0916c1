// The Erase command: the highlighted file or the tagged files deleted after ALT-E on the
// operation screen, and Find's erase of a found file.
#include "tvn/ops/erase_command.h"

#include <cstdio>
#include <cstring>

#include "screen/dialogs.h"
#include "screen/layout.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/file_step_engine.h"
#include "tvn/ops/operation_path.h"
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

// The erase engine's talk on the Message line: the read-only file stays named there when the
// run ends.
class MessageLineEraseTalk : public FileStepTalk {
 public:
  explicit MessageLineEraseTalk(Program& p) : p_(p) {}
  void refused(const char* name) override {
    std::snprintf(p_.ops.refused_name, sizeof p_.ops.refused_name, "%s", name);
    p_.ops.refusal = text::kReadOnly;
    show_read_only(p_);
    dos_character_output(p_, screen::kBell);
    p_.m.wait_ms(kRefusalPauseMs);
  }
  void not_there() override { report_and_wait(p_, text::kDiskChanged); }

 private:
  Program& p_;
};

// Deletes the run's current File entry; an erased entry leaves the list.
Outcome erase_current_file(Program& p) {
  const FileEntry* e = operation_entry(p.windows, p.ops);
  Outcome outcome = Outcome::refused();
  if (e != nullptr) {
    MessageLineEraseTalk talk(p);
    FileCalls dos(p);
    outcome = erase_file(dos, p.windows.window().path, *e, talk);
  }
  record_outcome(p, outcome);
  if (outcome.kind == Outcome::kDone) remove_entry(p.windows, p.ops.current, p.ops.last_shown);
  return outcome;
}

}  // namespace

void erase_command(Program& p) {
  p.loop.menu_position = kMenuErase;
  const uint8_t choice = choose_sub_command(p, kEraseChoices);
  if (choice == screen::ascii::kEsc) return;
  const bool highlighted = choice == kHighlightedAnswer || choice == sub_choice::kHighlightedAnswer;
  const Listing& w = p.windows.window();
  const FileEntry* e = current_entry(p.windows);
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
  const int processed = run_files(p, count, [&] { return erase_current_file(p); }).processed;
  refresh_after_operation(p, processed);
  if (p.ops.refusal != nullptr) show_read_only(p);
}

}  // namespace tvn

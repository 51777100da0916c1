// The Move command: the highlighted file or the tagged files renamed into another directory of
// the same drive, chosen on the directory map.
#include "tvn/ops/move_command.h"

#include <cstdio>

#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/destination.h"
#include "tvn/ops/file_step_engine.h"
#include "tvn/ops/operations.h"
#include "tvn/window/file_list.h"
#include "tvn/window/windows.h"

namespace tvn {

namespace {

namespace text = copy_move_text;
constexpr uint8_t kHighlightedAnswer = 'H';

// The list area is put back first, so the title and the error box are drawn over it and not over
// what a menu or dialog left there.
void box_error(Program& p, const char* message) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(text::kMoveFiles);
  p.dialogs.show_error_in_box(message);
}

}  // namespace

namespace {

// The move engine's talk on the Message line.
class MessageLineMoveTalk : public FileStepTalk {
 public:
  explicit MessageLineMoveTalk(Program& p) : p_(p) {}
  // The message goes away by itself after one second (1000 ms) and no key is read, so a tagged run
  // carries on unattended.
  void refused(const char* name) override {
    screen::Screen& scr = p_.scr;
    p_.dialogs.clear_message_line();
    scr.use_class(screen::ColourClass::kHighlight);
    scr.write_string(name);
    scr.write_normal_string(text::kCannotMove);
    dos_character_output(p_, screen::kBell);
    p_.m.wait_ms(kCannotMovePauseMs);
  }
  void not_there() override { report_and_wait(p_, text::kDiskChanged); }

 private:
  Program& p_;
};

}  // namespace

// The outcome starts as refused, so a run whose current entry is missing is recorded like a file
// that DOS would not move.
Outcome move_one_file(Program& p) {
  const FileEntry* e = operation_entry(p.windows, p.ops);
  Outcome outcome = Outcome::refused();
  if (e != nullptr) {
    MessageLineMoveTalk talk(p);
    FileCalls dos(p);
    outcome = move_file(dos, p.windows.window().path, destination_directory(p.windows), *e, talk);
  }
  record_outcome(p, outcome);
  // Only a done rename takes the entry out of the list. Both display positions of the run go along
  // because they index that same list; `e` is not used after this.
  if (outcome.kind == Outcome::kDone) remove_entry(p.windows, p.ops.current, p.ops.last_shown);
  return outcome;
}

void move_command(Program& p) {
  const uint8_t choice = choose_sub_command(p, kMoveChoices);
  if (choice == screen::ascii::kEsc) return;
  // Either of two codes means the highlighted file; whatever else is not ESC means the tagged
  // files.
  const bool highlighted = choice == kHighlightedAnswer || choice == sub_choice::kHighlightedAnswer;
  const Listing& w = p.windows.window();
  const FileEntry* e = current_entry(p.windows);
  if (highlighted && (e == nullptr || e->is_directory())) {
    box_error(p, text::kCannotMoveDirectories);
    return;
  }
  if (!highlighted && w.tagged_count == 0) {
    box_error(p, text::kNoTaggedFiles);
    return;
  }
  // The mode is set before the map opens and stays for the whole run, as `run_files` is given only
  // the count and the step.
  p.ops.mode = highlighted ? OperationMode::kHighlighted : OperationMode::kTagged;
  const int count = highlighted ? 1 : w.tagged_count;
  // The map starts from the list's own directory. This writes straight into the destination slot's
  // path, which `move_one_file` reads later for each file.
  std::snprintf(destination_directory(p.windows), kPathSize + 1, "%s", w.path);
  // Only kStart leaves the loop for the move. Giving up on the map or at the question ends the
  // command with 0 files processed, and another answer opens the map again.
  for (;;) {
    if (!choose_destination_on_map(p, MapPurpose::kMove, text::kMoveMapTitle)) {
      refresh_after_operation(p, 0);
      return;
    }
    const Confirmation c = confirm_destination(p, text::kMoveFiles, text::kMoving, count);
    if (c == Confirmation::kStart) break;
    if (c == Confirmation::kEnd) {
      refresh_after_operation(p, 0);
      return;
    }
  }
  p.scr.keys().help_gate = screen::help_gate::kOff;
  const int processed = run_files(p, count, [&] { return move_one_file(p); }).processed;
  refresh_after_operation(p, processed);
}

}  // namespace tvn

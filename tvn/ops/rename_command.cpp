// The Rename command: the highlighted entry or each tagged entry in turn renamed to the name
// typed on the message line, the entry keeping its place in the list.
#include "tvn/ops/rename_command.h"

#include <cstring>

#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/file_step_engine.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

namespace text = rename_text;
namespace ml = screen::message_line;
constexpr uint8_t kHighlightedAnswer = 'H';

void box_error(Program& p, const char* message) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(text::kRenameFiles);
  p.dialogs.show_error_in_box(message);
}

// "Rename the file  NAME.EXT  to" and the answer after it: false on ESC. An empty answer is
// asked for again.
bool ask_new_name(Program& p, const FileEntry& e, char answer[text::kAnswerWidth + 1]) {
  screen::Screen& scr = p.scr;
  char name[kDottedNameSize];
  const size_t length = dotted_name(e, name);
  const int column = ml::kFirstColumn +
                     int(std::strlen(text::kRenameTheFile) + length + std::strlen(text::kTo)) + 1;
  p.dialogs.clear_message_line();
  scr.write_normal_string(text::kRenameTheFile);
  scr.use_class(screen::ColourClass::kHighlight);
  scr.write_string(name);
  scr.write_normal_string(text::kTo);
  for (;;) {
    answer[0] = '\0';
    const screen::EditEnd end = p.dialogs.edit_line(
        std::span<char>(answer, text::kAnswerWidth + 1), ml::kRow, column, text::kAnswerWidth,
        screen::edit_flag::kHighlightField | screen::edit_flag::kUpperCase |
            screen::edit_flag::kRecall);
    if (end == screen::EditEnd::kEsc) return false;
    if (answer[0] != '\0') return true;
  }
}

// A refusal that ends the command.
void path_not_available(screen::Dialogs& dialogs) {
  dialogs.prompt_for_key(ml::kRow, ml::kFirstColumn, text::kNotAvailable);
}

// "Can't rename the file -- " and the reason, on the cleared message line.
void show_refusal(Program& p) {
  p.dialogs.clear_message_line();
  p.scr.write_normal_string(text::kCannotRename);
  p.scr.write_normal_string(p.ops.refusal);
}

// The rename engine's talk: a bell, then the message on the Message line. DOS's error 5 is told
// with what most likely caused it, and the run goes on after the pause.
class MessageLineRenameTalk : public FileStepTalk {
 public:
  MessageLineRenameTalk(Program& p, const FileEntry& e) : p_(p), e_(e) {}
  void refused(const char*) override {
    dos_character_output(p_, screen::kBell);
    p_.ops.refusal = (e_.attribute() & attribute::kReadOnly) ? text::kReadOnly
                     : e_.is_directory()                     ? text::kDirectory
                                                             : text::kNameTaken;
    show_refusal(p_);
    p_.m.wait_ms(kRefusalPauseMs);
  }
  // Keys typed while the rename failed are not taken as the answer.
  void not_there() override {
    dos_character_output(p_, screen::kBell);
    p_.dialogs.clear_message_line();
    p_.scr.flush_keyboard();
    path_not_available(p_.dialogs);
  }

 private:
  Program& p_;
  const FileEntry& e_;
};

// Renames the run's current entry. Returns whether it was renamed; ESC in the line editor sets
// the ESC flag.
bool rename_one_entry(Program& p) {
  FileEntry* e = operation_entry(p.windows, p.ops);
  if (e == nullptr) {
    record_outcome(p, Outcome::refused());
    return false;
  }
  char answer[text::kAnswerWidth + 1];
  if (!ask_new_name(p, *e, answer)) {
    p.scr.keys().esc_flag = true;
    return false;
  }
  Outcome outcome;
  {
    MessageLineRenameTalk talk(p, *e);
    FileCalls dos(p);
    outcome = rename_file(dos, p.windows.window().path, *e, answer, talk);
  }
  record_outcome(p, outcome);
  if (outcome.kind != Outcome::kDone) return false;
  if (e->tag() == tag::kTagged) untag_entry(p, *e);
  return true;
}

}  // namespace

void rename_command(Program& p) {
  p.loop.menu_position = kMenuRename;
  const uint8_t choice = choose_sub_command(p, kRenameChoices);
  if (choice == screen::ascii::kEsc) return;
  const bool highlighted = choice == kHighlightedAnswer || choice == sub_choice::kHighlightedAnswer;
  const Listing& w = p.windows.window();
  if (highlighted && current_entry(p.windows) == nullptr) return;
  if (!highlighted && w.tagged_count == 0) {
    box_error(p, copy_move_text::kNoTaggedFiles);
    return;
  }
  const int count = highlighted ? 1 : w.tagged_count;
  show_operation_screen(p, text::kRenaming, count,
                        highlighted ? OperationMode::kHighlighted : OperationMode::kTagged);
  p.scr.go_to(text::kHelpRow, text::kHelpColumn);
  p.scr.write_normal_string(text::kHelp);
  p.scr.keys().esc_flag = false;
  p.tags.retag_marks = true;
  p.ops.refusal = nullptr;
  int renamed = 0;
  for (int i = 1; i <= count; ++i) {
    if (rename_one_entry(p)) ++renamed;
    if (!dos_error_none(p) || p.scr.keys().esc_flag) break;
    if (i < count && !next_tagged_file(p)) break;
  }
  p.tags.retag_marks = false;
  p.scr.restore_screen();
  redraw_counts(p);
  if (renamed > 0) redraw_list(p);
  move_bar(p, p.windows.view().highlight_row);
  if (p.ops.refusal != nullptr) show_refusal(p);
}

}  // namespace tvn

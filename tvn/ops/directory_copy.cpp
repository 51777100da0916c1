// Copy Directory: the user tags directories on the map of the list's drive (SPACE, T, U), and the
// directory copy engine copies each tagged directory with its files into the same path on the
// destination drive, one operation screen per directory, talking on the Message line.
#include "tvn/ops/directory_copy.h"

#include <cstring>
#include <optional>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/ops/copy_command.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/copy_talk.h"
#include "tvn/ops/destination.h"
#include "tvn/ops/directory_copy_engine.h"
#include "tvn/ops/operations.h"
#include "tvn/window/file_list.h"
#include "tvn/window/moves.h"
#include "tvn/window/windows.h"

namespace tvn {

namespace {

namespace text = copy_move_text;
constexpr int kDirectoryItem = 18;  // the Copy sub-choice's Directory item in the menu table

// The directory copy on the operation screen and the Message line.
class OperationScreenDirectoryTalk : public DirectoryCopyTalk {
 public:
  explicit OperationScreenDirectoryTalk(Program& p) : p_(p), run_(p) {}
  void source_emptied() override {
    // A window emptied in the background keeps its path.
    p_.windows.background_reading = true;
    clear_window(p_, 0);
    p_.windows.background_reading = false;
  }
  void disk_error_met() override { report_pending_disk_error(p_); }
  void pool_full() override { report_full_pool(p_); }
  void directory_ready(int count) override {
    show_operation_screen(p_, text::kCopying, count, OperationMode::kDirectory);
  }
  uint8_t overwrite_all(char drive) override {
    const uint8_t answer = ask_overwrite_all(p_, drive);
    if (answer != screen::ascii::kEsc) p_.scr.keys().help_gate = screen::help_gate::kOff;
    return answer;
  }
  void path_not_available() override { MessageLineTalk(p_).path_not_available(); }
  bool stop_asked() override { return run_.stop_asked(); }
  void next_file() override { scroll_name_column(p_); }
  CopyTalk& file_started() override { return file_.emplace(p_); }
  void file_ended(const Outcome& outcome) override { file_->file_ended(outcome); }

 private:
  Program& p_;
  OperationScreenRun run_;
  std::optional<MessageLineTalk> file_;
};

// The end: the destination drive's directory as it was, and the list's directory read again
// (the copy used its window for the directories it copied).
void end_directory_copy(Program& p) {
  OperationState& ops = p.ops;
  if (ops.directory_chosen) {
    dos_change_directory(p, ops.destination_was);
    clear_dos_error(p);
  }
  p.tags.retag_marks = false;
  ops.directory_copy_phase = 0;
  p.scr.restore_screen();
  if (ops.directory_chosen) {
    // The copy's last directory is no previous directory of the user's: with window 1 given no
    // range, the reading takes the whole pool and leaves the other window empty.
    DirectoryWindows& d = p.windows;
    d.slots[1].first_index = d.slots[1].last_index = kNoIndex;
    change_directory_to(p, ops.list_was);
  } else {
    redraw_counts(p);
  }
  ops.directory_chosen = false;
}

}  // namespace

void copy_directories(Program& p) {
  DirectoryWindows& d = p.windows;
  OperationState& ops = p.ops;
  const char drive = ask_destination_drive(p, kDirectoryItem, d.window().drive_letter(), true);
  if (drive == 0) return;
  ops.mode = OperationMode::kDirectory;
  ops.directory_chosen = false;
  // The directories are tagged on the map of the list's drive.
  std::memcpy(destination_directory(p.windows), d.window().path, sizeof d.window().path);
  if (choose_destination_on_map(p, MapPurpose::kDirectoryCopy, text::kCopyMapTitle)) {
    DirectoryCopyJob job{
        .map = p.map,
        .windows = d,
        .ops = ops,
        .drive = drive,
        .filter = {tvn_configuration.search_spec, tvn_configuration.search_attributes},
        .buffer = p.m.memory().at(p.start.work_segment, 0),
        .retag_marks = p.tags.retag_marks,
    };
    OperationScreenDirectoryTalk talk(p);
    copy_tagged_directories(p, job, talk);
  }
  end_directory_copy(p);
}

}  // namespace tvn

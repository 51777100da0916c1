// Copy Directory: the user tags directories on the map of the list's drive (SPACE, T, U), and
// each tagged directory in map order is read into window 0 without being shown, its files
// tagged, its path made on the destination drive (parents that were not tagged included) and its
// files copied there by the copy engine, one operation screen per directory.
#include "tvn/ops/directory_copy.h"

#include <cstring>

#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/listing/reader.h"
#include "tvn/ops/copy_command.h"
#include "tvn/ops/copy_engine.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/copy_talk.h"
#include "tvn/ops/destination.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"
#include "tvn/window/moves.h"

namespace tvn {

namespace {

namespace text = copy_move_text;
constexpr int kDirectoryItem = 18;  // the Copy sub-choice's Directory item in the menu table
constexpr uint8_t kFirstPhase = 1, kLaterPhase = 2;

bool any_directory_tagged(const DirectoryMap& map) {
  for (int i = 0; i <= map.last_node; ++i) {
    if (map.nodes[size_t(i)].mark == node_mark::kTagged) return true;
  }
  return false;
}

// The directory's files into window 0, neither shown nor sorted, and every file of it tagged.
void read_source_directory(Program& p, const char* path) {
  DirectoryWindows& d = p.windows;
  Listing& w = d.slots[0];
  d.background_reading = true;
  clear_window(p, 0);
  std::memset(w.path, 0, sizeof w.path);
  std::memcpy(w.path, path, strnlen(path, kPathSize));
  d.path_source = PathSource::kGiven;
  read_drive_geometry(p, w);
  if (!p.reader.dos_mode) {
    load_fat_window(p, w);
    report_pending_disk_error(p);
  }
  read_directory(p);
  d.background_reading = false;
  for (FileEntry& e : window_entries(d.pool, w)) {
    if (e.tag() != tag::kTagged && !e.is_directory()) tag_entry(w, e);
  }
}

// The next tagged directory of the map from the node last copied on: its files in window 0 and
// its path on the destination drive as the destination directory path. False when none is left.
bool select_next_tagged_directory(Program& p, char drive) {
  OperationState& ops = p.ops;
  DirectoryMap& map = p.map;
  DirectoryWindows& d = p.windows;
  if (ops.directory_copy_phase < kLaterPhase) {
    const bool first = ops.directory_copy_phase == 0;
    ++ops.directory_copy_phase;
    if (!any_directory_tagged(map)) {
      ops.copy_node = kNoIndex;
      ops.directory_copy_phase = 0;
      return false;
    }
    if (first) std::memcpy(ops.list_was, d.window().path, sizeof ops.list_was);
    dos_select_disk(p, uint8_t(drive - 'A'));
  }
  // Window 0 takes the whole pool for the directories of the copy.
  d.slots[1].first_index = d.slots[1].last_index = kNoIndex;
  d.slots[0].first_index = 0;
  d.slots[0].last_index = kLastPoolIndex;
  d.current = d.current_slot = 0;
  int node = ops.copy_node < 0 ? 0 : ops.copy_node;
  while (node <= map.last_node && map.nodes[size_t(node)].mark != node_mark::kTagged) ++node;
  if (node > map.last_node) {
    ops.copy_node = kNoIndex;
    return false;
  }
  ops.copy_node = node;
  char path[kNodePathSize + 1];
  node_path(map, node, path);
  char* destination = destination_directory(p);
  std::memset(destination, 0, kPathSize + 1);
  std::memcpy(destination, path, strnlen(path, kPathSize));
  destination[0] = drive;
  read_source_directory(p, path);
  return true;
}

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
  DirectoryMap& map = p.map;
  const char drive = ask_destination_drive(p, kDirectoryItem, d.window().drive_letter(), true);
  if (drive == 0) return;
  ops.mode = OperationMode::kDirectory;
  ops.copy_node = 0;
  ops.directory_chosen = false;
  // The directories are tagged on the map of the list's drive.
  char* destination = destination_directory(p);
  std::memcpy(destination, d.window().path, sizeof d.window().path);
  if (!choose_destination_on_map(p, MapPurpose::kDirectoryCopy, text::kCopyMapTitle) ||
      !select_next_tagged_directory(p, drive)) {
    end_directory_copy(p);
    return;
  }
  ops.directory_chosen = true;
  current_directory_path(p, drive, ops.destination_was);
  show_operation_screen(p, text::kCopying, d.window().tagged_count, OperationMode::kDirectory);
  const uint8_t answer = ask_overwrite_all(p, drive);
  if (answer == screen::ascii::kEsc) {
    end_directory_copy(p);
    return;
  }
  p.scr.keys().help_gate = screen::help_gate::kOff;
  for (;;) {
    if (p.dos_error.state == kDosCritical) break;
    Outcome made;
    {
      FileCalls dos(p);
      made = make_destination_path(dos, destination);
    }
    if (made.kind != Outcome::kDone) {
      if (made.kind == Outcome::kFailed) MessageLineTalk(p).path_not_available();
      break;
    }
    const int count = d.window().tagged_count;
    const RunEnd run = run_files(p, count, [&] { return copy_current_file(p, answer == 'Y'); });
    if (run.processed < count || !run.last.goes_on()) break;
    map.tagged_size -= map.directory_sizes[size_t(ops.copy_node)];
    map.nodes[size_t(ops.copy_node)].mark = node_mark::kNormal;
    if (!select_next_tagged_directory(p, drive)) break;
    show_operation_screen(p, text::kCopying, d.window().tagged_count, OperationMode::kDirectory);
  }
  end_directory_copy(p);
}

}  // namespace tvn

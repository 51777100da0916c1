// The directory copy engine.
#include "tvn/ops/directory_copy_engine.h"

#include <cstring>

#include "tvn/app/core.h"
#include "tvn/dos/file_calls.h"
#include "tvn/ops/file_run_engine.h"
#include "tvn/ops/operation_state.h"
#include "tvn/tag/tagging.h"
#include "tvn/tree/map.h"
#include "tvn/window/window_state.h"

namespace tvn {

namespace {

constexpr uint8_t kLaterPhase = 2;  // the phase from the second directory on

bool any_directory_tagged(const DirectoryMap& map) {
  for (int i = 0; i <= map.last_node; ++i) {
    if (map.nodes[size_t(i)].mark == node_mark::kTagged) return true;
  }
  return false;
}

// The directory's files into window 0, neither shown nor sorted, and every file of it tagged.
ReadOutcome read_source_directory(Core& c, DirectoryCopyJob& job, const char* path,
                                  DirectoryCopyTalk& talk) {
  DirectoryWindows& d = job.windows;
  Listing& w = d.slots[0];
  w.empty();
  talk.source_emptied();
  std::memset(w.path, 0, sizeof w.path);
  std::memcpy(w.path, path, strnlen(path, kPathSize));
  d.path_source = PathSource::kGiven;
  read_drive_geometry(c, w);
  if (!c.reader.dos_mode) {
    load_fat_window(c, w);
    talk.disk_error_met();
  }
  const ReadOutcome read = read_listing(c, d.pool, w, job.filter, StartAt::kPath);
  talk.disk_error_met();
  if (read == ReadOutcome::kPoolFull) talk.pool_full();
  if (read == ReadOutcome::kCritical) {
    // What a failing medium let through is not copied.
    w.empty();
    talk.source_emptied();
  } else {
    d.slots[1].first_index = w.last_index + 1;
  }
  for (FileEntry& e : window_entries(d.pool, w)) {
    if (e.tag() != tag::kTagged && !e.is_directory()) tag_entry(w, e);
  }
  return read;
}

// The next tagged directory of the map from the node last copied on: its files in window 0 and
// its path on the destination drive as the destination directory path. False when none is left.
bool select_next_tagged_directory(Core& c, DirectoryCopyJob& job, DirectoryCopyTalk& talk,
                                  ReadOutcome& read) {
  OperationState& ops = job.ops;
  DirectoryMap& map = job.map;
  DirectoryWindows& d = job.windows;
  if (ops.directory_copy_phase < kLaterPhase) {
    const bool first = ops.directory_copy_phase == 0;
    ++ops.directory_copy_phase;
    if (!any_directory_tagged(map)) {
      ops.copy_node = kNoIndex;
      ops.directory_copy_phase = 0;
      return false;
    }
    if (first) std::memcpy(ops.list_was, d.window().path, sizeof ops.list_was);
    dos_select_disk(c, uint8_t(job.drive - 'A'));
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
  char* destination = d.slots[kDestinationSlot].path;
  std::memset(destination, 0, kPathSize + 1);
  std::memcpy(destination, path, strnlen(path, kPathSize));
  destination[0] = job.drive;
  read = read_source_directory(c, job, path, talk);
  ops.current = next_tagged_after(d.pool, d.slots[0], kNoIndex);
  return true;
}

// The run through one directory's files: the talk is asked between them, and the run's current
// File entry moves on to the next tagged one.
class DirectoryRun : public RunTalk {
 public:
  DirectoryRun(DirectoryCopyJob& job, DirectoryCopyTalk& talk) : job_(job), talk_(talk) {}
  bool stop_asked() override { return talk_.stop_asked(); }
  bool next_file() override {
    OperationState& ops = job_.ops;
    ops.current = next_tagged_after(job_.windows.pool, job_.windows.slots[0], ops.current);
    talk_.next_file();
    return ops.current != kNoIndex;
  }

 private:
  DirectoryCopyJob& job_;
  DirectoryCopyTalk& talk_;
};

Outcome copy_current_file(Core& c, DirectoryCopyJob& job, bool overwrite_all,
                          DirectoryCopyTalk& talk) {
  DirectoryWindows& d = job.windows;
  CopyFile f;
  f.entry = entry_of_listing(d.pool, d.slots[0], job.ops.current);
  f.window = &d.slots[0];
  f.destination_directory = d.slots[kDestinationSlot].path;
  f.buffer = job.buffer;
  f.overwrite_all = overwrite_all;
  f.retag_marks = job.retag_marks;
  f.directory_copy = true;
  f.search_attributes = job.filter.attributes;
  CopyTalk& file_talk = talk.file_started();
  Outcome outcome;
  {
    FileCalls dos(c);
    outcome = copy_one_file(dos, f, file_talk);
  }
  talk.file_ended(outcome);
  return outcome;
}

}  // namespace

Outcome copy_tagged_directories(Core& c, DirectoryCopyJob& job, DirectoryCopyTalk& talk) {
  OperationState& ops = job.ops;
  DirectoryMap& map = job.map;
  DirectoryWindows& d = job.windows;
  ops.copy_node = 0;
  ops.directory_copy_phase = 0;
  ops.directory_chosen = false;
  ReadOutcome read = ReadOutcome::kRead;
  if (!select_next_tagged_directory(c, job, talk, read)) return Outcome::done();
  ops.directory_chosen = true;
  DosResult noted;
  {
    FileCalls dos(c);
    noted = dos.current_directory(job.drive, ops.destination_was);
  }
  talk.directory_ready(d.slots[0].tagged_count);
  const uint8_t answer = talk.overwrite_all(job.drive);
  if (answer == copy_answer::kEsc) return Outcome::stopped();
  if (noted.critical) return Outcome::failure(noted);
  for (;;) {
    // The code of a failing medium that a reading met is the DOS error state's.
    if (read == ReadOutcome::kCritical) return {Outcome::kCritical, 0};
    Outcome made;
    {
      FileCalls dos(c);
      made = make_destination_path(dos, d.slots[kDestinationSlot].path);
    }
    if (made.kind != Outcome::kDone) {
      if (made.kind == Outcome::kFailed) talk.path_not_available();
      return made;
    }
    const int count = d.slots[0].tagged_count;
    DirectoryRun run_talk(job, talk);
    const RunEnd run = run_files(count, run_talk, [&] {
      return copy_current_file(c, job, answer == copy_answer::kYes, talk);
    });
    if (!run.last.goes_on()) return run.last;
    // The tagged files ran out before the tagged count: the directory is not called copied.
    if (run.processed < count) return Outcome::refused();
    map.tagged_size -= map.directory_sizes[size_t(ops.copy_node)];
    map.nodes[size_t(ops.copy_node)].mark = node_mark::kNormal;
    if (!select_next_tagged_directory(c, job, talk, read)) return Outcome::done();
    talk.directory_ready(d.slots[0].tagged_count);
  }
}

}  // namespace tvn

// The copy engine: `copy one file` and `make destination path`.
#include "tvn/ops/copy_engine.h"

#include <cstring>

#include "pc/base/dos_errors.h"
#include "tvn/ops/operation_path.h"
#include "tvn/tag/tagging.h"

namespace tvn {

namespace {

constexpr uint8_t kReadMode = 0;
constexpr uint8_t kNormalFile = 0;
// Any file of a name, whatever its attributes (directories and the label are no files).
constexpr uint8_t kAnyFile =
    attribute::kReadOnly | attribute::kHidden | attribute::kSystem | attribute::kArchive;
// What a copy takes of its source's attribute byte.
constexpr uint8_t kCopiedAttributes = kAnyFile;
constexpr char kSeparator = '\\';

// One file's handles: whatever is open when the engine returns is closed.
struct Handles {
  FileCalls& dos;
  uint16_t source = 0;
  uint16_t destination = 0;
  bool source_open = false;
  bool destination_open = false;

  void close_source() {
    if (source_open) dos.close(source);
    source_open = false;
  }
  // A partial destination is closed and removed.
  void drop_destination(const char* path) {
    if (!destination_open) return;
    destination_open = false;
    dos.close(destination);
    dos.remove(path);
  }
  // After a failure or a refusal: everything closed and the partial copy gone.
  void abandon(const char* destination_path) {
    close_source();
    drop_destination(destination_path);
  }
};

}  // namespace

// --- copy one file -----------------------------------------------------------------------------

Outcome copy_one_file(FileCalls& dos, const CopyFile& f, CopyTalk& talk) {
  FileEntry* const e = f.entry;
  if (e == nullptr || f.window == nullptr || f.destination_directory == nullptr ||
      f.buffer == nullptr) {
    return Outcome::refused();
  }
  // The question for this file: settled by the run's answer, or by the user's Y for this file.
  bool without_asking = f.overwrite_all;
  uint8_t* const buffer = f.buffer;
  for (;;) {  // once more after each new disk
    const uint8_t attributes = uint8_t(e->attribute() & kCopiedAttributes);
    char name[kDottedNameSize];
    dotted_name(*e, name);
    char source[kOperationPathSize + 1], destination[kOperationPathSize + 1];
    join_path(f.window->path, name, source);
    join_path(f.destination_directory, name, destination);
    const char drive = destination[0];

    if (dos.same_file(source, destination)) {
      talk.same_as_source();
      return Outcome::refused();
    }

    Handles h{dos};
    uint16_t time = 0, date = 0;
    DosResult r = dos.open(source, kReadMode, h.source);
    h.source_open = r.ok();
    if (r.ok()) r = dos.file_time(h.source, time, date);
    if (!r.ok()) {
      if (!r.critical) talk.cannot_open_source();
      h.abandon(destination);
      return Outcome::failure(r);
    }

    // After the overwrite question: ESC stops the command, any answer but Y passes the file over.
    const auto refusal = [&](uint8_t answer) {
      if (answer != copy_answer::kEsc) talk.not_copied(name);
      h.abandon(destination);
      return answer == copy_answer::kEsc ? Outcome::stopped() : Outcome::skipped();
    };
    bool first = true;
    bool again = false;  // C at the disk-full prompt
    uint16_t got = 0;
    uint64_t copied = 0;
    do {
      r = dos.read(h.source, buffer, kCopyChunk, got);
      if (!r.ok()) {
        h.abandon(destination);
        return Outcome::failure(r);
      }
      if (first) {
        first = false;
        if (!without_asking) {
          r = dos.find(destination, kAnyFile);
          if (r.ok()) {
            const uint8_t answer = talk.exists(name, drive);
            if (answer != copy_answer::kYes) return refusal(answer);
          } else if (r.critical) {
            h.abandon(destination);
            return Outcome::failure(r);
          }
          without_asking = true;
        }
        // Created as a normal file: nothing stops its removal if the copy cannot be finished.
        bool changed_read_only = false;
        for (;;) {
          r = dos.create(destination, kNormalFile, h.destination);
          h.destination_open = r.ok();
          if (r.ok()) break;
          if (!r.critical && r.code == pc::err::kAccessDenied && !changed_read_only) {
            uint16_t there = 0;
            if (dos.open(destination, kReadMode, there).ok()) {
              dos.close(there);
              const uint8_t answer = talk.read_only_destination();
              if (answer != copy_answer::kYes) return refusal(answer);
              r = dos.set_attributes(destination, uint8_t(attributes & ~attribute::kReadOnly));
              if (!r.ok()) {
                talk.not_copied(name);
                h.abandon(destination);
                return Outcome::failure(r);
              }
              changed_read_only = true;
              continue;
            }
            talk.directory_full();
          } else if (!r.critical) {
            talk.path_not_available();
          }
          h.abandon(destination);
          return Outcome::failure(r);
        }
      }
      uint16_t put = 0;
      r = dos.write(h.destination, buffer, got, put);
      if (!r.ok()) {
        h.abandon(destination);
        return Outcome::failure(r);
      }
      if (put < got) {
        // The disk is full: the partial copy goes, and the user may put in another disk.
        h.abandon(destination);
        dos.disk_reset();
        const uint8_t answer = talk.disk_full(drive);
        if (answer == copy_answer::kEsc) return Outcome::stopped();
        if (answer == copy_answer::kSkip) return Outcome::skipped();
        if (f.directory_copy) {
          const Outcome made = make_destination_path(dos, f.destination_directory);
          if (made.kind != Outcome::kDone) return made;
        }
        // The new disk may hold a file of this name: ask again unless the run said overwrite.
        without_asking = f.overwrite_all;
        again = true;
        break;
      }
      copied += put;
      if (got > 0 && !talk.keep_copying(copied, e->size())) {
        h.abandon(destination);
        return Outcome::stopped();
      }
    } while (got > 0);
    if (again) continue;

    // The copy is whole: date it, close it, and only then give it the source's attributes.
    h.close_source();
    const DosResult dated = dos.set_file_time(h.destination, time, date);
    h.destination_open = false;
    const DosResult closed = dos.close(h.destination);
    if (!dated.ok() || !closed.ok()) {
      dos.remove(destination);
      return Outcome::failure(closed.ok() ? dated : closed);
    }
    // The copy takes exactly the source's four bits. Written and closed, it reads as archive
    // (DOS marks every written file for backup); any other set is given to it, a source without
    // the archive bit giving a copy without it. A drive that cannot keep an attribute leaves the
    // copy as it is; a failing medium ends the command.
    Outcome outcome = Outcome::done();
    if (attributes != attribute::kArchive) {
      r = dos.set_attributes(destination, attributes);
      if (r.critical) outcome = Outcome::failure(r);
    }
    if (outcome.kind == Outcome::kDone && (f.search_attributes & attribute::kArchive) &&
        (e->attribute() & attribute::kArchive)) {
      e->bytes[entry::kAttribute] = uint8_t(e->attribute() & ~attribute::kArchive);
      r = dos.set_attributes(
          source, uint8_t(e->attribute() & ~(attribute::kArchive | attribute::kNormalFiles)));
      if (!r.ok()) outcome = Outcome::failure(r);
    }
    if (e->tag() == tag::kTagged) untag_entry(*f.window, *e, f.retag_marks);
    return outcome;
  }
}

// --- make destination path ---------------------------------------------------------------------

Outcome make_destination_path(FileCalls& dos, const char* directory) {
  char path[kPathSize + 1] = {};
  const size_t length = strnlen(directory, kPathSize);
  std::memcpy(path, directory, length);
  dos.select_disk(uint8_t(path[0] - 'A'));
  for (size_t at = kRootPathLength; at <= length;) {
    size_t end = at;
    while (end < length && path[end] != kSeparator) ++end;
    if (end == at) break;
    const char cut = path[end];
    path[end] = 0;
    const DosResult changed = dos.change_directory(path);
    if (changed.critical) return Outcome::failure(changed);
    if (!changed.ok() && changed.code == pc::err::kPathNotFound) {
      const DosResult made = dos.make_directory(path);
      if (!made.ok()) return Outcome::failure(made);
      const DosResult entered = dos.change_directory(path);
      if (entered.critical) return Outcome::failure(entered);
    }
    path[end] = cut;
    at = end + 1;
  }
  return Outcome::done();
}

}  // namespace tvn

// The copy engine: `copy one file` and `make destination path`.
#include "tvn/ops/copy_engine.h"

#include <cstring>

#include "pc/base/dos_errors.h"
#include "tvn/app/core.h"
#include "tvn/ops/operations.h"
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

void fail(Core& c) {
  if (c.dos_error.state == kDosNone) c.dos_error.state = kDosFailed;
}

// Runs clean-up calls after a failure without touching the state the failure left, and without
// a second critical-error message for a medium the user has just been told of.
template <class Work>
void clean_up(Core& c, Work&& work) {
  const DosError kept = c.dos_error;
  c.dos_error.quiet = kept.state == kDosCritical;
  c.dos_error.state = kDosNone;
  work();
  const bool quiet = kept.quiet;
  c.dos_error = kept;
  c.dos_error.quiet = quiet;
}

// One file's handles: whatever is open when the engine returns is closed.
struct Handles {
  Core& c;
  uint16_t source = 0;
  uint16_t destination = 0;
  bool source_open = false;
  bool destination_open = false;

  void close_source() {
    if (source_open) dos_close(c, source);
    source_open = false;
  }
  // A partial destination is closed and removed.
  void drop_destination(const char* path) {
    if (!destination_open) return;
    destination_open = false;
    dos_close(c, destination);
    dos_remove(c, path);
  }
  // After a failure: everything closed, the partial copy gone, the failure's state kept.
  void abandon(const char* destination_path) {
    clean_up(c, [&] {
      close_source();
      drop_destination(destination_path);
    });
  }
};

}  // namespace

// --- copy one file -----------------------------------------------------------------------------

void copy_one_file(Core& c, const CopyFile& f, CopyTalk& talk) {
  // The question for this file: settled by the run's answer, or by the user's Y for this file.
  bool without_asking = f.overwrite_all;
  uint8_t* const buffer = c.m.memory().at(c.start.work_segment, 0);
  FileEntry* const e = f.entry;
  for (;;) {  // once more after each new disk
    clear_dos_error(c);
    if (e == nullptr || f.window == nullptr || f.destination_directory == nullptr) {
      fail(c);
      return;
    }
    const uint8_t attributes = uint8_t(e->attribute() & kCopiedAttributes);
    char name[kDottedNameSize];
    dotted_name(*e, name);
    char source[kOperationPathSize + 1], destination[kOperationPathSize + 1];
    join_path(f.window->path, name, source);
    join_path(f.destination_directory, name, destination);
    const char drive = destination[0];

    if (dos_same_file(c, source, destination)) {
      talk.same_as_source();
      fail(c);
      return;
    }

    Handles h{c};
    uint16_t time = 0, date = 0;
    h.source_open = dos_open(c, source, kReadMode, h.source);
    if (!h.source_open || !dos_get_file_time(c, h.source, time, date)) {
      if (c.dos_error.state == kDosFailed) talk.cannot_open_source();
      h.abandon(destination);
      return;
    }

    // After the overwrite question: ESC stops the command, any answer but Y passes the file over.
    const auto refused = [&](uint8_t answer) {
      if (answer == copy_answer::kYes) return false;
      if (answer != copy_answer::kEsc) talk.not_copied(name);
      h.abandon(destination);
      if (answer == copy_answer::kEsc) {
        fail(c);
      } else {
        clear_dos_error(c);
      }
      return true;
    };
    bool first = true;
    bool again = false;  // C at the disk-full prompt
    uint16_t got = 0;
    do {
      if (!dos_read(c, h.source, buffer, kCopyChunk, got)) {
        h.abandon(destination);
        return;
      }
      if (first) {
        first = false;
        if (!without_asking) {
          if (dos_find_first_keeping_state(c, destination, kAnyFile)) {
            if (refused(talk.exists(name, drive))) return;
          } else if (c.dos_error.state == kDosCritical) {
            h.abandon(destination);
            return;
          }
          without_asking = true;
          clear_dos_error(c);
        }
        // Created as a normal file: nothing stops its removal if the copy cannot be finished.
        bool changed_read_only = false;
        while (!(h.destination_open = dos_create(c, destination, kNormalFile, h.destination))) {
          if (c.dos_error.state == kDosFailed && c.dos_error.code == pc::err::kAccessDenied &&
              !changed_read_only) {
            uint16_t there = 0;
            if (dos_open(c, destination, kReadMode, there)) {
              dos_close(c, there);
              if (refused(talk.read_only_destination())) return;
              if (!dos_set_attributes(c, destination,
                                      uint8_t(attributes & ~attribute::kReadOnly))) {
                talk.not_copied(name);
                h.abandon(destination);
                fail(c);
                return;
              }
              changed_read_only = true;
              continue;
            }
            talk.directory_full();
          } else if (c.dos_error.state == kDosFailed) {
            talk.path_not_available();
          }
          h.abandon(destination);
          fail(c);
          return;
        }
      }
      uint16_t put = 0;
      if (!dos_write(c, h.destination, buffer, got, put)) {
        h.abandon(destination);
        return;
      }
      if (put < got) {
        // The disk is full: the partial copy goes, and the user may put in another disk.
        h.abandon(destination);
        dos_disk_reset(c);
        const uint8_t answer = talk.disk_full(drive);
        if (answer == copy_answer::kEsc) {
          fail(c);
          return;
        }
        if (answer == copy_answer::kSkip) return;
        if (f.directory_copy) {
          make_destination_path(c, f.destination_directory);
          if (!dos_error_none(c)) return;
        }
        // The new disk may hold a file of this name: ask again unless the run said overwrite.
        without_asking = f.overwrite_all;
        again = true;
        break;
      }
    } while (got > 0);
    if (again) continue;

    // The copy is whole: date it, close it, and only then give it the source's attributes.
    h.close_source();
    const bool dated = dos_set_file_time(c, h.destination, time, date);
    const DosError after_dating = c.dos_error;
    h.destination_open = false;
    const bool closed = dos_close(c, h.destination);
    if (!dated || !closed) {
      if (closed) c.dos_error = after_dating;
      clean_up(c, [&] { dos_remove(c, destination); });
      return;
    }
    // DOS marks every new file for backup, as the create would have.
    const uint8_t final_attributes = uint8_t(attributes | attribute::kArchive);
    if (final_attributes != attribute::kArchive)
      dos_set_attributes(c, destination, final_attributes);
    clear_dos_error(c);
    if ((f.search_attributes & attribute::kArchive) && (e->attribute() & attribute::kArchive)) {
      e->bytes[entry::kAttribute] = uint8_t(e->attribute() & ~attribute::kArchive);
      dos_set_attributes(
          c, source, uint8_t(e->attribute() & ~(attribute::kArchive | attribute::kNormalFiles)));
    }
    if (e->tag() == tag::kTagged) untag_entry(*f.window, *e, f.retag_marks);
    return;
  }
}

// --- make destination path ---------------------------------------------------------------------

void make_destination_path(Core& c, const char* directory) {
  char path[kPathSize + 1] = {};
  const size_t length = strnlen(directory, kPathSize);
  std::memcpy(path, directory, length);
  clear_dos_error(c);
  dos_select_disk(c, uint8_t(path[0] - 'A'));
  for (size_t at = kRootPathLength; at <= length;) {
    size_t end = at;
    while (end < length && path[end] != kSeparator) ++end;
    if (end == at) break;
    const char cut = path[end];
    path[end] = 0;
    if (!dos_change_directory(c, path) && c.dos_error.code == pc::err::kPathNotFound &&
        c.dos_error.state == kDosFailed) {
      if (!dos_make_directory(c, path)) {
        fail(c);
        return;
      }
      dos_change_directory(c, path);
    }
    clear_dos_error(c);
    path[end] = cut;
    at = end + 1;
  }
  clear_dos_error(c);
}

}  // namespace tvn

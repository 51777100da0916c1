// The copy engine: `copy one file` and `make destination path`, and the Message line talk that
// the Copy command gives the engine.
#include "tvn/ops/copy_engine.h"

#include <cstring>

#include "config/config_block.h"
#include "pc/base/dos_errors.h"
#include "screen/layout.h"
#include "tvn/app/program.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"

namespace tvn {

namespace {

using screen::ColourClass;

constexpr uint8_t kReadMode = 0;
constexpr uint8_t kNormalFile = 0;
// Any file of a name, whatever its attributes (directories and the label are no files).
constexpr uint8_t kAnyFile =
    attribute::kReadOnly | attribute::kHidden | attribute::kSystem | attribute::kArchive;
// What a copy takes of its source's attribute byte.
constexpr uint8_t kCopiedAttributes = kAnyFile;
constexpr char kSeparator = '\\';

// --- DOS calls the engine makes beyond the program's common ones ------------------------------

template <class Call>
bool dos_call(Program& p, Call&& call) {
  begin_dos_call(p);
  return end_dos_call(p, call(p.m.dos()));
}

bool get_time(Program& p, uint16_t handle, uint16_t& time, uint16_t& date) {
  return dos_call(p, [&](pc::Dos& dos) { return dos.get_file_time(handle, time, date); });
}
bool set_time(Program& p, uint16_t handle, uint16_t time, uint16_t date) {
  return dos_call(p, [&](pc::Dos& dos) { return dos.set_file_time(handle, time, date); });
}
bool set_attributes(Program& p, const char* path, uint8_t attributes) {
  return dos_call(p, [&](pc::Dos& dos) { return dos.set_attributes(path, attributes); });
}
bool make_directory(Program& p, const char* path) {
  return dos_call(p, [&](pc::Dos& dos) { return dos.make_directory(path); });
}

void fail(Program& p) {
  if (p.dos_error.state == kDosNone) p.dos_error.state = kDosFailed;
}

// Runs clean-up calls after a failure without touching the state the failure left, and without
// a second critical-error message for a medium the user has just been told of.
template <class Work>
void clean_up(Program& p, Work&& work) {
  const DosError kept = p.dos_error;
  p.dos_error.quiet = kept.state == kDosCritical;
  p.dos_error.state = kDosNone;
  work();
  const bool quiet = kept.quiet;
  p.dos_error = kept;
  p.dos_error.quiet = quiet;
}

// One file's handles: whatever is open when the engine returns is closed.
struct Handles {
  Program& p;
  uint16_t source = 0;
  uint16_t destination = 0;
  bool source_open = false;
  bool destination_open = false;

  void close_source() {
    if (source_open) dos_close(p, source);
    source_open = false;
  }
  // A partial destination is closed and removed.
  void drop_destination(const char* path) {
    if (!destination_open) return;
    destination_open = false;
    dos_close(p, destination);
    dos_call(p, [&](pc::Dos& dos) { return dos.remove(path); });
  }
  // After a failure: everything closed, the partial copy gone, the failure's state kept.
  void abandon(const char* destination_path) {
    clean_up(p, [&] {
      close_source();
      drop_destination(destination_path);
    });
  }
};

}  // namespace

// --- The Message line talk ---------------------------------------------------------------------

void MessageLineTalk::report_and_wait(const char* text) {
  p_.dialogs.clear_message_line();
  p_.scr.write_normal_string(text);
  const screen::Key k = p_.dialogs.read_key();
  p_.scr.keys().last_key = k.value;
}

void MessageLineTalk::cannot_open_source() {
  report_and_wait(copy_text::kCannotOpenSource);
}
void MessageLineTalk::directory_full() {
  report_and_wait(copy_text::kDirectoryFull);
}
void MessageLineTalk::path_not_available() {
  report_and_wait(copy_text::kPathNotAvailable);
}
void MessageLineTalk::same_as_source() {
  report_and_wait(copy_text::kSameAsSource);
}

uint8_t MessageLineTalk::overwrite_question() {
  screen::Screen& scr = p_.scr;
  scr.use_class(ColourClass::kNormal);
  p_.m.dos().character_output(screen::kBell);
  scr.write_string(copy_text::kOverwriteQuestion);
  scr.put_character(screen::kBackspace);
  const uint16_t at = scr.state().output_position;
  scr.set_cursor_position(at / screen::kRowBytes + 1,
                          at % screen::kRowBytes / screen::kCellBytes + 1);
  scr.cursor_shape(screen::CursorShape::kUnderline);
  uint8_t answer = 0;
  for (;;) {
    const screen::Key k = p_.dialogs.read_key();
    if (k.extended) continue;
    if (k.value == copy_answer::kYes || k.value == copy_answer::kNo ||
        k.value == copy_answer::kEsc) {
      answer = k.value;
      break;
    }
  }
  scr.keys().last_key = answer;
  p_.dialogs.clear_message_line();
  scr.cursor_shape(screen::CursorShape::kHidden);
  return answer;
}

uint8_t MessageLineTalk::exists(const char* name, char drive) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  scr.use_class(ColourClass::kHighlight);
  scr.write_string(name);
  scr.use_class(ColourClass::kNormal);
  scr.write_string(copy_text::kExistsOnDrive);
  scr.use_class(ColourClass::kHighlight);
  scr.put_character(uint8_t(drive));
  return overwrite_question();
}

uint8_t MessageLineTalk::read_only_destination() {
  p_.dialogs.clear_message_line();
  p_.scr.write_normal_string(copy_text::kReadOnlyDestination);
  return overwrite_question();
}

void MessageLineTalk::not_copied(const char* name) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  scr.use_class(ColourClass::kHighlight);
  scr.write_string(name);
  scr.write_normal_string(copy_text::kNotCopied);
}

uint8_t MessageLineTalk::disk_full(char drive) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  p_.m.dos().character_output(screen::kBell);
  scr.write_normal_string(copy_text::kDisk);
  scr.use_class(ColourClass::kHighlight);
  scr.put_character(uint8_t(drive));
  scr.write_normal_string(copy_text::kDiskFull);
  uint8_t answer = 0;
  while (answer == 0) {
    const screen::Key k = p_.dialogs.read_key();
    if (k.extended) continue;
    if (k.value == copy_answer::kContinue || k.value == copy_answer::kSkip ||
        k.value == copy_answer::kEsc) {
      answer = k.value;
    }
  }
  scr.keys().last_key = answer;
  p_.dialogs.clear_message_line();
  return answer;
}

// --- copy one file -----------------------------------------------------------------------------

void copy_one_file(Program& p, bool overwrite_all) {
  MessageLineTalk talk(p);
  copy_one_file(p, overwrite_all, talk);
}

void copy_one_file(Program& p, bool overwrite_all, CopyTalk& talk) {
  OperationState& ops = p.ops;
  // The question for this file: settled by the run's answer, or by the user's Y for this file.
  bool without_asking = overwrite_all;
  uint8_t* const buffer = p.m.memory().at(p.start.work_segment, 0);
  for (;;) {  // once more after each new disk
    clear_dos_error(p);
    FileEntry* e = operation_entry(p);
    if (e == nullptr) {
      fail(p);
      return;
    }
    const uint8_t attributes = uint8_t(e->attribute() & kCopiedAttributes);
    char name[kDottedNameSize];
    dotted_name(*e, name);
    join_path(p.windows.window().path, *e, ops.source_path);
    join_path(destination_directory(p), *e, ops.destination_path);
    const char* source = ops.source_path;
    const char* destination = ops.destination_path;
    const char drive = destination[0];

    if (p.m.dos().same_file(source, destination)) {
      talk.same_as_source();
      fail(p);
      return;
    }

    Handles h{p};
    uint16_t time = 0, date = 0;
    h.source_open = dos_open(p, source, kReadMode, h.source);
    if (!h.source_open || !get_time(p, h.source, time, date)) {
      if (p.dos_error.state == kDosFailed) talk.cannot_open_source();
      h.abandon(destination);
      return;
    }

    // After the overwrite question: ESC stops the command, any answer but Y passes the file over.
    const auto refused = [&](uint8_t answer) {
      if (answer == copy_answer::kYes) return false;
      if (answer != copy_answer::kEsc) talk.not_copied(name);
      h.abandon(destination);
      if (answer == copy_answer::kEsc) {
        fail(p);
      } else {
        clear_dos_error(p);
      }
      return true;
    };
    bool first = true;
    bool again = false;  // C at the disk-full prompt
    uint16_t got = 0;
    do {
      if (!dos_read(p, h.source, buffer, kCopyChunk, got)) {
        h.abandon(destination);
        return;
      }
      if (first) {
        first = false;
        if (!without_asking) {
          if (dos_find_first_keeping_state(p, destination, kAnyFile)) {
            if (refused(talk.exists(name, drive))) return;
          } else if (p.dos_error.state == kDosCritical) {
            h.abandon(destination);
            return;
          }
          without_asking = true;
          clear_dos_error(p);
        }
        // Created as a normal file: nothing stops its removal if the copy cannot be finished.
        bool changed_read_only = false;
        while (!(h.destination_open = dos_create(p, destination, kNormalFile, h.destination))) {
          if (p.dos_error.state == kDosFailed && p.dos_error.code == pc::err::kAccessDenied &&
              !changed_read_only) {
            uint16_t there = 0;
            if (dos_open(p, destination, kReadMode, there)) {
              dos_close(p, there);
              if (refused(talk.read_only_destination())) return;
              if (!set_attributes(p, destination, uint8_t(attributes & ~attribute::kReadOnly))) {
                talk.not_copied(name);
                h.abandon(destination);
                fail(p);
                return;
              }
              changed_read_only = true;
              continue;
            }
            talk.directory_full();
          } else if (p.dos_error.state == kDosFailed) {
            talk.path_not_available();
          }
          p.scr.keys().last_key = 0;
          h.abandon(destination);
          fail(p);
          return;
        }
      }
      uint16_t put = 0;
      if (!dos_write(p, h.destination, buffer, got, put)) {
        h.abandon(destination);
        return;
      }
      if (put < got) {
        // The disk is full: the partial copy goes, and the user may put in another disk.
        h.abandon(destination);
        p.m.dos().disk_reset();
        const uint8_t answer = talk.disk_full(drive);
        if (answer == copy_answer::kEsc) {
          fail(p);
          return;
        }
        if (answer == copy_answer::kSkip) return;
        if (ops.directory_copy_phase != 0) {
          make_destination_path(p);
          if (!dos_error_none(p)) return;
        }
        // The new disk may hold a file of this name: ask again unless the run said overwrite.
        without_asking = overwrite_all;
        again = true;
        break;
      }
    } while (got > 0);
    if (again) continue;

    // The copy is whole: date it, close it, and only then give it the source's attributes.
    h.close_source();
    const bool dated = set_time(p, h.destination, time, date);
    const DosError after_dating = p.dos_error;
    h.destination_open = false;
    const bool closed = dos_close(p, h.destination);
    if (!dated || !closed) {
      if (closed) p.dos_error = after_dating;
      clean_up(p, [&] { dos_call(p, [&](pc::Dos& dos) { return dos.remove(destination); }); });
      return;
    }
    // DOS marks every new file for backup, as the create would have.
    const uint8_t final_attributes = uint8_t(attributes | attribute::kArchive);
    if (final_attributes != attribute::kArchive) set_attributes(p, destination, final_attributes);
    clear_dos_error(p);
    if ((tvn_configuration.search_attributes & attribute::kArchive) &&
        (e->attribute() & attribute::kArchive)) {
      e->bytes[entry::kAttribute] = uint8_t(e->attribute() & ~attribute::kArchive);
      set_attributes(p, source,
                     uint8_t(e->attribute() & ~(attribute::kArchive | attribute::kNormalFiles)));
    }
    if (e->tag() == tag::kTagged) untag_entry(p, *e);
    return;
  }
}

// --- make destination path ---------------------------------------------------------------------

void make_destination_path(Program& p) {
  char path[kSlotPathSize + 1];
  std::memcpy(path, destination_directory(p), sizeof path);
  path[kSlotPathSize] = 0;
  const size_t length = strnlen(path, kSlotPathSize);
  clear_dos_error(p);
  p.m.dos().select_disk(uint8_t(path[0] - 'A'));
  for (size_t at = kRootPathLength; at <= length;) {
    size_t end = at;
    while (end < length && path[end] != kSeparator) ++end;
    if (end == at) break;
    const char cut = path[end];
    path[end] = 0;
    if (!dos_change_directory(p, path) && p.dos_error.code == pc::err::kPathNotFound &&
        p.dos_error.state == kDosFailed) {
      if (!make_directory(p, path)) {
        fail(p);
        return;
      }
      dos_change_directory(p, path);
    }
    clear_dos_error(p);
    path[end] = cut;
    at = end + 1;
  }
  clear_dos_error(p);
}

}  // namespace tvn

// The engines of Erase and Move.
#include "tvn/ops/file_step_engine.h"

#include <cstring>

#include "pc/base/dos_errors.h"
#include "pc/base/dos_names.h"
#include "tvn/listing/pattern.h"
#include "tvn/ops/operation_path.h"

namespace tvn {

namespace {

constexpr char kDot = '.';
// What set attributes passes to DOS: the directory bit and the normal-file bit dropped.
constexpr uint8_t kDosAttributeBits =
    uint8_t(~(attribute::kDirectory | attribute::kNormalFiles) & 0xFF);

// A refused change passes the file over (or ends the command: Attribute); a vanished file ends
// the command.
Outcome after_failure(const DosResult& r, const FileEntry& e, bool path_counts_as_gone,
                      FileStepTalk& talk, bool refusal_goes_on = true) {
  // A critical error is returned before its code is looked at, so the talk hears nothing of it
  // here.
  if (r.critical) return Outcome::failure(r);
  if (r.code == pc::err::kAccessDenied) {
    char name[kDottedNameSize];
    dotted_name(e, name);
    talk.refused(name);
    return refusal_goes_on ? Outcome::skipped() : Outcome::failure(r);
  }
  // Erase passes false for `path_counts_as_gone`, so there a missing path fails without
  // `not_there`; Move, Rename and Attribute report it like a missing file. Every other code also
  // fails with no word to the talk.
  if (r.code == pc::err::kFileNotFound ||
      (path_counts_as_gone && r.code == pc::err::kPathNotFound)) {
    talk.not_there();
  }
  return Outcome::failure(r);
}

}  // namespace

Outcome erase_file(FileCalls& dos, const char* directory, const FileEntry& e, FileStepTalk& talk) {
  char path[kOperationPathSize + 1];
  join_path(directory, e, path);
  const DosResult r = dos.remove(path);
  return r.ok() ? Outcome::done() : after_failure(r, e, false, talk);
}

Outcome move_file(FileCalls& dos, const char* directory, const char* destination,
                  const FileEntry& e, FileStepTalk& talk) {
  char source[kOperationPathSize + 1], target[kOperationPathSize + 1];
  join_path(directory, e, source);
  join_path(destination, e, target);
  // Nothing to move: the name already stands for this file.
  if (dos.same_file(source, target)) return Outcome::refused();
  // The move is a rename to the same name under the destination directory; no file data passes
  // through here.
  const DosResult r = dos.rename(source, target);
  return r.ok() ? Outcome::done() : after_failure(r, e, true, talk);
}

Outcome rename_file(FileCalls& dos, const char* directory, FileEntry& e, const char* answer,
                    FileStepTalk& talk) {
  // The new name is built in a copy: `e` must still give the old path for `from`, and keeps its
  // name when the answer or DOS refuses.
  FileEntry renamed = e;
  if (!renamed_name(answer, e.name(), renamed.bytes.data() + entry::kName)) {
    // Not one file name: nothing is renamed, as for a path that is not there.
    talk.not_there();
    return {Outcome::kFailed, uint8_t(pc::err::kPathNotFound)};
  }
  char from[kOperationPathSize + 1], to[kOperationPathSize + 1];
  join_path(directory, e, from);
  join_path(directory, renamed, to);
  const DosResult r = dos.rename(from, to);
  if (!r.ok()) return after_failure(r, e, true, talk);
  // Only the 11 name bytes are taken over, and only after DOS has renamed the file, so the list
  // entry and the disk agree.
  std::memcpy(e.bytes.data() + entry::kName, renamed.bytes.data() + entry::kName,
              entry::kNameAndExtensionSize);
  return Outcome::done();
}

bool renamed_name(const char* answer, const uint8_t* old_name,
                  uint8_t out[entry::kNameAndExtensionSize]) {
  int dots = 0;
  for (const char* c = answer; *c != '\0'; ++c) {
    if (*c == kDot) {
      ++dots;
    } else if (*c != '*' && *c != kPatternAny && !pc::is_dos_name_char(uint8_t(*c))) {
      return false;
    }
  }
  if (dots > 1) return false;
  uint8_t pattern[kPatternSize + 1];
  compile_pattern(answer, pattern);
  for (int k = 0; k < kPatternSize; ++k) {
    // For the old name REPORT.TXT, the answer "*.BAK" keeps the eight name characters and replaces
    // the extension, giving REPORT.BAK.
    out[k] = pattern[k] == kPatternAny ? old_name[k] : pattern[k];
  }
  // `out` is already filled when this returns false, so a caller must pass a buffer it can throw
  // away.
  return out[0] != ' ';
}

Outcome set_file_attributes(FileCalls& dos, const char* directory, FileEntry& e, uint8_t clear_mask,
                            uint8_t set_mask, FileStepTalk& talk) {
  // A bit both cleared and set ends up set. Old 0x21 with clear 0xFE and set 0x02 gives 0x20, then
  // 0x22.
  const uint8_t attributes = uint8_t((e.attribute() & clear_mask) | set_mask);
  char path[kOperationPathSize + 1];
  join_path(directory, e, path);
  const DosResult r = dos.set_attributes(path, attributes & kDosAttributeBits);
  if (!r.ok()) return after_failure(r, e, true, talk, false);
  // The entry keeps the full byte, including the directory and normal-file bits that were masked
  // out of the DOS call.
  e.bytes[entry::kAttribute] = attributes;
  return Outcome::done();
}

}  // namespace tvn

// The engines of Erase and Move.
#include "tvn/ops/file_step_engine.h"

#include "pc/base/dos_errors.h"
#include "tvn/ops/operations.h"

namespace tvn {

namespace {

// A refused change passes the file over; a vanished file ends the command.
Outcome after_failure(const DosResult& r, const FileEntry& e, bool path_counts_as_gone,
                      FileStepTalk& talk) {
  if (r.critical) return Outcome::failure(r);
  if (r.code == pc::err::kAccessDenied) {
    char name[kDottedNameSize];
    dotted_name(e, name);
    talk.refused(name);
    return Outcome::skipped();
  }
  if (r.code == pc::err::kFileNotFound ||
      (path_counts_as_gone && r.code == pc::err::kPathNotFound)) {
    talk.disk_changed();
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
  const DosResult r = dos.rename(source, target);
  return r.ok() ? Outcome::done() : after_failure(r, e, true, talk);
}

}  // namespace tvn

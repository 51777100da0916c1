// The engines of Erase and Move: one file of the list deleted, or renamed into another directory
// of its drive. Each makes its DOS calls through FileCalls, tells the user through its talk and
// returns its outcome: done (the caller takes the entry out of the list), skipped (the file
// could not be changed; the run goes on), failed (the command ends) or critical.
#pragma once

#include "tvn/dos/file_calls.h"
#include "tvn/dos/outcome.h"

namespace tvn {

struct FileEntry;

// What Erase and Move tell the user.
class FileStepTalk {
 public:
  virtual ~FileStepTalk() = default;
  // The file cannot be changed (Erase: it is read-only; Move: the destination holds its name):
  // told with a pause, and the run goes on.
  virtual void refused(const char* name) = 0;
  // The file is not there any more (the disk was changed): told, and a key waited for.
  virtual void disk_changed() = 0;
};

// Deletes the entry `e` of `directory`.
Outcome erase_file(FileCalls& dos, const char* directory, const FileEntry& e, FileStepTalk& talk);

// Renames the entry `e` of `directory` into `destination` on the same drive. A destination that
// already is the file (another spelling of the same directory) fails with no word.
Outcome move_file(FileCalls& dos, const char* directory, const char* destination,
                  const FileEntry& e, FileStepTalk& talk);

}  // namespace tvn

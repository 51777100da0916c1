// The engines of Erase, Move, Rename and Attribute: one entry of the list deleted, renamed into
// another directory of its drive, renamed in place, or given other attributes. Each makes its
// DOS calls through FileCalls, tells the user through its talk and returns its outcome: done,
// skipped (the file could not be changed; the run goes on), failed (the command ends) or
// critical.
#pragma once

#include <cstdint>

#include "tvn/dos/file_calls.h"
#include "tvn/dos/outcome.h"
#include "tvn/listing/file_entry.h"

namespace tvn {

// What Erase and Move tell the user.
class FileStepTalk {
 public:
  virtual ~FileStepTalk() = default;
  // DOS refused the change (Erase: the file is read-only; Move: the destination holds its name;
  // Rename: either, or a directory; Attribute: the bits asked for).
  virtual void refused(const char* name) = 0;
  // The file or its path is not there (the disk was changed); for Rename also a new name that
  // is not one file name.
  virtual void not_there() = 0;
};

// Deletes the entry `e` of `directory` (done: the caller takes it out of the list). A refusal
// passes the file over.
Outcome erase_file(FileCalls& dos, const char* directory, const FileEntry& e, FileStepTalk& talk);

// Renames the entry `e` of `directory` into `destination` on the same drive. A destination that
// already is the file (another spelling of the same directory) fails with no word.
Outcome move_file(FileCalls& dos, const char* directory, const char* destination,
                  const FileEntry& e, FileStepTalk& talk);

// Renames the entry `e` of `directory` in place to the name `answer` (renamed_name); on success
// the entry has the new name. A refusal passes the entry over; a name that is not one file name
// fails as a path that is not there.
Outcome rename_file(FileCalls& dos, const char* directory, FileEntry& e, const char* answer,
                    FileStepTalk& talk);

// The new 11-character name (8 name and 3 extension characters, blank-padded) of a Rename
// answer for an entry named `old_name` (in the same form): letters upper-cased, "*" and "?"
// keeping the old characters. False when the answer is not one DOS file name: a path
// separator, a drive colon, a second dot, a character DOS refuses, or no name before the dot.
bool renamed_name(const char* answer, const uint8_t* old_name,
                  uint8_t out[entry::kNameAndExtensionSize]);

// Gives the entry `e` of `directory` the attributes (old AND clear_mask) OR set_mask; on success
// the entry has them. Any failure ends the command.
Outcome set_file_attributes(FileCalls& dos, const char* directory, FileEntry& e, uint8_t clear_mask,
                            uint8_t set_mask, FileStepTalk& talk);
}  // namespace tvn

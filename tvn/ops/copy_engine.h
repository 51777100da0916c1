// The copy engine: `copy one file` copies the current File entry of a run from the list's
// directory into the destination directory path, and `make destination path` makes every
// directory of that path on the destination drive.
//
// The engine makes its DOS calls through FileCalls, asks its questions and gives its reports
// through CopyTalk, and returns its outcome: done or skipped (passed over at the user's word) go
// on with the next file; stopped (ESC), failed and critical end the command.
//
// What the engine guarantees beyond the plain copy:
// - A file of the destination's name is found whatever its attributes (hidden and system too),
//   so nothing is truncated without the question; after a new disk (C at the disk-full prompt)
//   it is looked for again unless the run's overwrite-all answer was Y.
// - A copy onto the source file itself (two spellings of one file) is refused.
// - The copy is created as a normal file, written, dated and closed, and only then given the
//   source's attributes; whatever stops it half-way (a full disk, a failing medium) removes the
//   partial file, so no truncated copy is left looking like a good one.
// - The source's archive bit is cleared only after the copy was closed without an error.
// - The talk hears of every part written, and may stop the copy inside the file.
#pragma once

#include <cstdint>

#include "tvn/dos/file_calls.h"
#include "tvn/dos/outcome.h"

namespace tvn {

struct FileEntry;
struct Listing;

// Each read asks for this many bytes of the Work segment.
constexpr uint16_t kCopyChunk = 0xFFF0;

namespace copy_text {
constexpr char kCannotOpenSource[] =
    "Cannot open sourcefile; copy terminated. Press any key to continue. ";
constexpr char kExistsOnDrive[] = " exists on drive ";
constexpr char kOverwriteQuestion[] = " -- do you want to overwrite it?  (Y/N) ";
constexpr char kNotCopied[] = " will not be copied  ";
constexpr char kReadOnlyDestination[] = "Destination file of same name is R/O";
constexpr char kDirectoryFull[] = "Cannot copy any more files -- directory is full";
constexpr char kPathNotAvailable[] = "Path (or file) not available";
constexpr char kDisk[] = "Disk ";
constexpr char kDiskFull[] = " IS FULL -- INSERT NEW DISK and (C)ontinue or (S)kip file";
constexpr char kSameAsSource[] = "The destination is the same as the source.";
}  // namespace copy_text

// The answers of the engine's questions (upper case, or ESC).
namespace copy_answer {
constexpr uint8_t kYes = 'Y';
constexpr uint8_t kNo = 'N';
constexpr uint8_t kContinue = 'C';
constexpr uint8_t kSkip = 'S';
constexpr uint8_t kEsc = 0x1B;
}  // namespace copy_answer

// The engine's side of the conversation with the user. The answers are one of copy_answer.
class CopyTalk {
 public:
  virtual ~CopyTalk() = default;
  // Each of these waits for a key.
  virtual void cannot_open_source() = 0;
  virtual void directory_full() = 0;
  virtual void path_not_available() = 0;
  virtual void same_as_source() = 0;
  // Y, N or ESC.
  virtual uint8_t exists(const char* name, char drive) = 0;
  virtual uint8_t read_only_destination() = 0;
  // The file was passed over; no key is waited for.
  virtual void not_copied(const char* name) = 0;
  // C, S or ESC.
  virtual uint8_t disk_full(char drive) = 0;
  // After each part of the file is written: `copied` of the file's `size` bytes are in the copy.
  // False stops the copy there (the user pressed ESC): the partial copy is removed, the file
  // keeps its tag and the command ends.
  virtual bool keep_copying(uint64_t copied, uint32_t size) = 0;
};

// One file to copy and how.
struct CopyFile {
  FileEntry* entry = nullptr;  // the File entry to copy
  Listing* window = nullptr;   // its listing: the source directory, and its tagged counts
  const char* destination_directory = nullptr;
  uint8_t* buffer = nullptr;      // kCopyChunk bytes that the reads and writes go through
  bool overwrite_all = false;     // the run's answer: existing files are overwritten unasked
  bool retag_marks = false;       // a tagged entry that was copied gets the retag mark
  bool directory_copy = false;    // after a new disk the destination path is made again
  uint8_t search_attributes = 0;  // with the archive bit, the source's archive bit is cleared
};

// Copies the file. A tagged entry that was copied is untagged (with the retag mark when asked).
Outcome copy_one_file(FileCalls& dos, const CopyFile& f, CopyTalk& talk);

// Makes every directory of the directory path that is missing; afterwards its drive is DOS's
// default drive and the directory its current directory. Done, or failed with the error of the
// directory that could not be made, or critical.
Outcome make_destination_path(FileCalls& dos, const char* directory);

}  // namespace tvn

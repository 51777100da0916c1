// What the parts of the DOS layer share (inside the layer only): the record of an open handle
// (DOS's date and time words: pc/base/dos_time.h) and the last part of a host path.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pc/base/dos_time.h"
#include "pc/dos/dos.h"

namespace pc {

struct Dos::OpenFile {
  std::unique_ptr<File> file;
  std::shared_ptr<Drive> drive;  // kept while the file is open
  int letter = 0;
  uint8_t access = 0;  // 0 read, 1 write, 2 both
  DosPath path;
  std::string long_name;  // the file's long name, for copies (File::long_name)
  int permissions = CreateHint::kNoPermissions;  // its host permission bits, for a copy
  uint32_t serial = 0;                           // order of opening
  bool written = false;
  bool time_set = false;
  std::optional<FileIdentity> identity;  // what the file is, once asked
  bool defers = true;                    // long reads into memory may be deferred reads
  bool deferred_last = false;            // the last read was a deferred read
  bool met_end = false;                  // the last read was short

  // Back to a fresh record, keeping the buffer capacity its path took (a closed handle's record
  // serves the next open or create).
  void clear_keeping_capacity() {
    DosPath kept = std::move(path);
    *this = OpenFile{};
    kept.clear();
    path = std::move(kept);
  }
};

// A resolved path whose buffer is lent by the Dos object for one call and given back at its end,
// so that resolving a path needs no heap once the buffer capacity has grown. A call made meanwhile
// (from a critical-error handler) finds no buffer to borrow and simply makes its own.
class BorrowedPath {
 public:
  explicit BorrowedPath(DosPath& buffer) : buffer_(buffer) { r.path.swap(buffer_); }
  ~BorrowedPath() { r.path.swap(buffer_); }
  BorrowedPath(const BorrowedPath&) = delete;
  BorrowedPath& operator=(const BorrowedPath&) = delete;

  ResolvedPath r;

 private:
  DosPath& buffer_;
};

// The last part of a host path ("/home/a/ReadMe.txt" -> "ReadMe.txt").
std::string base_name(const std::string& host_path);

}  // namespace pc

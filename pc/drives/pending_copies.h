// Copies of host bytes that a drive holds back (a file of a disk image taking the bytes of a
// host file, pc/drives/image/fat_volume.h), known by their source, so that a host file that is
// about to change has every copy out of it sent first, whatever drive holds the copy.
#pragma once

#include <cstdint>

#include "pc/base/dos_errors.h"

namespace pc {

// A pending copy that has grown to this many bytes is sent before it takes more: a long copy then
// spends its time in its writes, one piece at a time, where the program that makes it can show
// how far it is and stop it, not all of it in the close.
constexpr uint64_t kLargestPendingCopy = uint64_t(32) << 20;

class PendingCopyHolder {
 public:
  // Sends what the holder holds back when it is a copy out of the host file (device, inode).
  virtual Status send_copy_from(uint64_t device, uint64_t inode) = 0;

 protected:
  ~PendingCopyHolder() = default;
};

// The holder holds a copy now; it holds none any more.
void note_pending_copy(PendingCopyHolder* holder);
void forget_pending_copy(PendingCopyHolder* holder);
// Whether any holder holds a copy (most of the time none does: nothing to look up).
bool copies_pending();
// Before the host file (device, inode) changes: every copy out of it is sent. The first
// failure, a critical error of the call that sends it.
Status send_copies_from(uint64_t device, uint64_t inode);

}  // namespace pc

// Where bytes of a host file lie: a descriptor of the file and the offset of the first byte,
// with what the file is on the host. A read that is done later (pc/bios/memory.h), a copy
// between host files (pc/drives/host/host_file.cpp) and one into a disk image
// (pc/drives/image/fat_file.cpp) pass it on.
#pragma once

#include <cstdint>

namespace pc {

struct HostBytes {
  int fd = -1;          // the giver's own descriptor: valid while the giver keeps it open
  uint64_t offset = 0;  // of the first byte in the file
  uint64_t end = 0;     // where the file ends, as the giver knows it
  uint64_t device = 0;  // the file's device and inode
  uint64_t inode = 0;
  uint64_t key = 0;  // one key for the reads of one open file (they may share a descriptor)
};

}  // namespace pc

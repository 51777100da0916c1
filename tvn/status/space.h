// The Space command: a drive's total, used and available bytes.
#pragma once

#include <cstdint>

namespace tvn {

struct Core;
struct Program;

// What DOS says of a drive's space, in bytes (32-bit, as DOS programs compute them).
struct DiskSpace {
  uint32_t total = 0;
  uint32_t used = 0;
  uint32_t available = 0;
};

enum class SpaceResult : uint8_t {
  kDone,
  kInvalidDrive,  // DOS's "invalid drive" answer (AX = FFFFh)
  kCritical,      // the medium failed; the user has been told
};

// DOS 36h for drive number `drive` (1 = A): total = clusters x bytes per sector x sectors per
// cluster, available likewise from the free clusters, used the difference.
SpaceResult disk_space(Core& c, uint8_t drive, DiskSpace& out);

// The command on the menu bar.
void space_command(Program& p);

}  // namespace tvn

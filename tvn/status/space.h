// The Space command: a drive's total, used and available bytes.
#pragma once

#include <cstdint>

namespace tvn {

struct Core;
struct Program;

// What DOS says of a drive's space, in bytes (wide enough for the 32-bit counts of 7303h).
struct DiskSpace {
  uint64_t total = 0;
  uint64_t used = 0;
  uint64_t available = 0;
};

enum class SpaceResult : uint8_t {
  kDone,
  kInvalidDrive,  // DOS's "invalid drive" answer (AX = FFFFh)
  kCritical,      // the medium failed; the user has been told
};

// DOS 7303h (extended free space) for drive number `drive` (1 = A), or DOS 36h where that is
// refused: total = clusters x bytes per sector x sectors per cluster, available likewise from
// the free clusters, used the difference.
SpaceResult disk_space(Core& c, uint8_t drive, DiskSpace& out);

// The command on the menu bar.
void space_command(Program& p);

}  // namespace tvn

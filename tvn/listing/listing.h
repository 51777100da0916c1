// A listing: one directory as a reading leaves it, its path and drive geometry, its range of the
// entry pool, its counts and totals, and the sector its reading starts at. The directory windows
// each hold one, and so does the destination of the copy commands; what the file list shows of a
// listing (the bar and the rows) is the window's own.
#pragma once

#include <cstdint>

#include "tvn/dos/dos_calls.h"
#include "tvn/listing/file_entry.h"

namespace tvn {

// A start sector that no directory has: its reading ends at once.
constexpr uint32_t kNoSector = 0xFFFFFFFF;

// What a reading needs to know of a drive, from its drive parameter block.
struct DriveGeometry {
  uint16_t bytes_per_sector = 0;
  uint8_t sectors_per_cluster = 0;
  uint16_t first_fat_sector = 0;
  uint16_t first_data_sector = 0;
  uint16_t highest_cluster = 0;
  bool fat16 = false;
  uint16_t end_of_chain = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t first_root_sector = 0;
  uint16_t read_unit = 0;  // bytes
};

struct Listing {
  char path[kPathSize + 1] = {};
  DriveGeometry geometry;
  int first_index = kNoIndex;  // the range of the pool (and of the display order) it may use
  int last_index = kNoIndex;
  uint16_t directory_count = 0;
  uint16_t file_count = 0;
  // Sums of 32-bit DOS sizes: 64 bits, so that 800 files of 4 GB add up.
  uint64_t total_size = 0;
  uint16_t tagged_count = 0;
  uint64_t tagged_size = 0;
  uint32_t start_sector = 0;

  int entry_count() const { return directory_count + file_count; }
  // No entries, counts or sums, and no drive read yet; the path and the pool range stay.
  void empty() {
    directory_count = file_count = 0;
    total_size = 0;
    tagged_count = 0;
    tagged_size = 0;
    start_sector = 0;
    geometry = DriveGeometry{};
  }
  char drive_letter() const { return path[0]; }
};

}  // namespace tvn

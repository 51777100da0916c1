// The directory reader's state, apart from its functions (reader.h), so that the engines' part of
// the program (tvn/app/core.h) can hold it without seeing them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "tvn/listing/listing.h"
#include "tvn/listing/pattern.h"

namespace tvn {

constexpr int kMaxClusters = 0x10000;

// The read cursor: one, shared by every reading in progress.
struct ReadCursor {
  uint16_t record = 0;   // offset of the current record in the sector buffer
  uint16_t records = 0;  // records in the buffer
  uint16_t consumed = 0;
  uint32_t cluster_first_sector = 0;
  uint32_t last_sector = 0;
  uint16_t sectors_from_cluster = 0;
  uint16_t sectors_per_read = 0;
  uint16_t sectors_read = 0;  // by the last absolute read
  uint8_t end_state = end_state::kRefused;
};

// The FAT window: a run of consecutive FAT sectors at offset 0 of the Work segment.
struct FatWindow {
  uint32_t first_sector = 0;
  uint32_t last_sector = 0;
  uint32_t bytes = 0;  // bytes loaded
};

// The state of the reading in progress: the drive it reads and how, the FAT window, the cursor,
// the compiled pattern and the clusters of the directory met so far.
struct DirectoryReader {
  char drive = 0;          // the letter of the drive being read
  DriveGeometry geometry;  // of that drive
  bool dos_mode = false;   // the drive is read through DOS
  FatWindow fat_window;
  ReadCursor cursor;
  std::array<uint8_t, kPatternSize + 1> pattern{};  // the compiled pattern and its NUL
  std::bitset<kMaxClusters> clusters_read;          // of the directory being read
  bool scan_in_progress = false;                    // a drive scan compiles its pattern once
};

}  // namespace tvn

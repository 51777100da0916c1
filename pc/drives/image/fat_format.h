// A blank FAT volume, as a format program writes it: boot sector with its parameter block, two
// FATs with the media byte, an empty root directory, and zeroed data clusters. The files are
// then written through the FAT drive like any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct VolumeFormat {
  uint32_t total_sectors = 2880;
  uint8_t sectors_per_cluster = 1;
  uint16_t root_entries = 224;
  uint16_t sectors_per_track = 18;
  uint16_t heads = 2;
  uint8_t media = 0xF0;
  uint8_t drive_number = 0x00;  // 00h a diskette, 80h a hard disk
  uint32_t serial = 0;
  std::string label = "NO NAME";  // up to 11 characters; "NO NAME" is no label
  uint16_t label_date = 0x0021;   // DOS date and time of the label entry (1 January 1980)
  uint16_t label_time = 0;
};

// The 1.44 MB diskette: 80 tracks of 18 sectors on two sides, FAT12.
VolumeFormat diskette_1440k();
// The smallest FAT16 volume with room for `bytes` of file data in `files` files (a medium for
// programs too large for a diskette).
VolumeFormat fat16_volume_for(uint64_t bytes, uint32_t files);

// The bytes of the blank volume; its FAT type follows from the cluster count. Empty with a
// message when the format cannot make a FAT12 or FAT16 volume.
std::vector<uint8_t> format_fat_volume(const VolumeFormat& f, std::string& error);

}  // namespace pc

// Where a FAT12/FAT16 volume lies in a disk image and how it is laid out, from its boot sector.
//
// The boot sector is checked before anything else is done with an image: an image that is no
// FAT volume, or whose layout is impossible, is refused with a message and never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/base/dos_layout.h"
#include "pc/drives/drive.h"
#include "pc/drives/image/image_store.h"

namespace pc {

// Fields of the boot sector (the BIOS parameter block) and of the master boot record.
namespace bpb {
constexpr int kJump = 0;
constexpr int kBytesPerSector = 11;
constexpr int kSectorsPerCluster = 13;
constexpr int kReservedSectors = 14;
constexpr int kFatCount = 16;
constexpr int kRootEntries = 17;
constexpr int kTotalSectors16 = 19;
constexpr int kMedia = 21;
constexpr int kSectorsPerFat = 22;
constexpr int kSectorsPerTrack = 24;
constexpr int kHeads = 26;
constexpr int kHiddenSectors = 28;
constexpr int kTotalSectors32 = 32;
// The extended parameter block of DOS 4 and later.
constexpr int kDriveNumber = 36;
constexpr int kExtendedSignature = 38;  // 29h
constexpr int kSerialNumber = 39;
constexpr int kVolumeLabel = 43;     // 11 characters
constexpr int kFileSystemType = 54;  // 8 characters, "FAT12   "
constexpr int kBootCode = 62;
constexpr int kOemName = 3;  // 8 characters
constexpr uint8_t kExtendedSignatureValue = 0x29;
constexpr int kSignature = 510;  // 55h AAh
constexpr uint8_t kJumpShort = 0xEB;
constexpr uint8_t kJumpNear = 0xE9;
constexpr uint8_t kSignature0 = 0x55;
constexpr uint8_t kSignature1 = 0xAA;
}  // namespace bpb

namespace mbr {
constexpr int kPartitionTable = 446;
constexpr int kEntrySize = 16;
constexpr int kEntries = 4;
constexpr int kStatus = 0;  // 00h or 80h (active)
constexpr int kType = 4;
constexpr int kFirstSector = 8;
constexpr int kSectorCount = 12;
constexpr uint32_t kSectorSize = 512;
}  // namespace mbr

namespace fat {
constexpr uint32_t kBootSectorBytes = 512;
constexpr uint32_t kMinSectorSize = 512;
constexpr uint32_t kMaxSectorSize = 4096;
constexpr uint32_t kMaxSectorsPerCluster = 128;
constexpr uint32_t kMaxClusterBytes = 65536;
constexpr uint32_t kEntryBytes = dirent::kBytes;  // one directory entry
}  // namespace fat

// The boot sector's fields and what they give (DiskGeometry, which DOS builds the drive
// parameter block from), with where the volume lies and what the geometry alone does not say.
struct FatLayout : DiskGeometry {
  uint64_t offset = 0;  // byte offset of the volume in the image
  uint32_t first_fat_sector = 0;
  uint32_t root_sectors = 0;
  bool fat16 = false;
  bool operator==(const FatLayout&) const = default;
};

// Checks a boot sector (the first `n` bytes of the volume, n >= 512) and derives the layout.
// volume_bytes is the room the image gives the volume from its start. False with a message
// when it is no FAT12/FAT16 boot sector or its layout is impossible.
bool parse_boot_sector(const uint8_t* sector, size_t n, uint64_t volume_bytes, FatLayout& out,
                       std::string& error);

// Finds the volume of an image: a boot sector at its start, an old floppy without a parameter
// block (160, 180, 320 or 360 KB, known by the media byte that starts its FAT), or the first
// FAT12/FAT16 partition of a master boot record. False with a message otherwise.
bool locate_volume(ImageStore& store, FatLayout& out, std::string& error);

}  // namespace pc

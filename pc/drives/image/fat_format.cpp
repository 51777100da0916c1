/*
 * Builds an empty FAT12 or FAT16 volume in memory, as the bytes of an image without a partition
 * table. A caller takes a VolumeFormat from one of the two preset functions, may adjust it, and
 * passes it to format_fat_volume(). That function settles the FAT type and size first, since every
 * later offset depends on them, then fills in the boot sector, both FATs and, for a named volume,
 * the label entry. Nothing here touches a host file.
 */
#include "pc/drives/image/fat_format.h"

#include <algorithm>
#include <cstring>

#include "pc/bios/memory.h"
#include "pc/drives/image/fat_layout.h"
#include "pc/drives/image/fat_volume.h"

namespace pc {

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint16_t kReservedSectors = 1;
constexpr uint8_t kFats = 2;
constexpr uint8_t kHardDiskMedia = 0xF8;
constexpr uint8_t kHardDiskDrive = 0x80;
constexpr uint32_t kMinFat16Clusters = fat::kMaxFat12Clusters + 1;
constexpr uint16_t kFat16RootEntries = 512;
constexpr char kOem[] = "TARVO1.0";
// Boot code: the machine cannot start from this disk; INT 18h asks the BIOS for another one.
constexpr uint8_t kBootCode[] = {0xCD, 0x18, 0xEB, 0xFE};
constexpr char kNoLabel[] = "NO NAME";
constexpr uint32_t kSlackFactorPercent = 110;  // room for directories and partial clusters

uint32_t sectors_per_fat(uint32_t total, uint32_t root_sectors, uint8_t spc, bool fat16) {
  // An upper bound: the clusters if the FATs took no room.
  const uint32_t clusters = (total - kReservedSectors - root_sectors) / spc;
  // Two entries more than clusters, because cluster numbers start at 2. With 2880 sectors, 14 of
  // them root, and one-sector clusters: 2865 clusters, 4301 bytes in FAT12, 9 sectors.
  const uint32_t bytes = fat16 ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
  return (bytes + kSectorBytes - 1) / kSectorBytes;
}

// Pads with blanks and cuts longer text at width; no terminator is written.
void put_text(uint8_t* at, const std::string& text, size_t width) {
  std::memset(at, ' ', width);
  std::memcpy(at, text.data(), std::min(text.size(), width));
}

}  // namespace

// Every value is VolumeFormat's own default, so changing a default changes this diskette.
VolumeFormat diskette_1440k() {
  VolumeFormat f;
  return f;
}

VolumeFormat fat16_volume_for(uint64_t bytes, uint32_t files) {
  VolumeFormat f;
  f.media = kHardDiskMedia;
  f.drive_number = kHardDiskDrive;
  f.root_entries = kFat16RootEntries;
  f.sectors_per_track = 63;
  f.heads = 16;
  // Each file, and one more, is allowed 32 KB, the largest cluster the loop below can choose, as
  // its last cluster may be nearly empty.
  const uint64_t data = bytes * kSlackFactorPercent / 100 + uint64_t(files + 1) * 32 * 1024;
  uint64_t sectors = data / kSectorBytes + 1024;
  f.sectors_per_cluster = 1;
  // Clusters double until at most 65000 remain, or stop at 64 sectors. 100 MB in 99 files gives
  // 232704 sectors, hence 4 sectors per cluster (58176 clusters).
  while (sectors / f.sectors_per_cluster > 65000 && f.sectors_per_cluster < 64)
    f.sectors_per_cluster = uint8_t(f.sectors_per_cluster * 2);
  sectors = std::max<uint64_t>(sectors, uint64_t(kMinFat16Clusters + 64) * f.sectors_per_cluster);
  f.total_sectors = uint32_t(std::min<uint64_t>(sectors, 0xFFFFFFFFu));
  return f;
}

// On failure sets error and returns an empty vector; on success error is left as it was.
std::vector<uint8_t> format_fat_volume(const VolumeFormat& f, std::string& error) {
  const uint32_t root_sectors =
      (uint32_t(f.root_entries) * fat::kEntryBytes + kSectorBytes - 1) / kSectorBytes;
  // The 2 stands for at least one sector per FAT; passing this also keeps the unsigned
  // subtractions below from wrapping.
  if (f.sectors_per_cluster == 0 || f.total_sectors <= kReservedSectors + root_sectors + 2) {
    error = "the volume is too small for a FAT file system";
    return {};
  }
  // The FAT type follows from the cluster count, which depends on the FAT's size.
  bool fat16 = false;
  uint32_t spf = sectors_per_fat(f.total_sectors, root_sectors, f.sectors_per_cluster, false);
  uint32_t data_start = kReservedSectors + kFats * spf + root_sectors;
  uint32_t clusters = (f.total_sectors - data_start) / f.sectors_per_cluster;
  if (clusters > fat::kMaxFat12Clusters) {
    fat16 = true;
    spf = sectors_per_fat(f.total_sectors, root_sectors, f.sectors_per_cluster, true);
    data_start = kReservedSectors + kFats * spf + root_sectors;
    clusters = (f.total_sectors - data_start) / f.sectors_per_cluster;
  }
  // The sectors per FAT must fit a 16-bit field. The larger 16-bit FATs can also push the count
  // back into the FAT12 range, where a reader, going by the count, would take the entries for
  // 12-bit ones.
  if (spf > 0xFFFF || clusters > fat::kMaxFat16Clusters ||
      (fat16 && clusters <= fat::kMaxFat12Clusters)) {
    error = "no FAT12 or FAT16 volume has this layout";
    return {};
  }
  // Zeros already mean free clusters and an empty root directory, so only nonzero fields are
  // filled in.
  std::vector<uint8_t> v(size_t(f.total_sectors) * kSectorBytes, 0);
  uint8_t* b = v.data();
  b[bpb::kJump] = bpb::kJumpShort;
  // The displacement counts from the end of the two-byte jump.
  b[bpb::kJump + 1] = uint8_t(bpb::kBootCode - 2);
  b[bpb::kJump + 2] = 0x90;  // NOP
  std::memcpy(b + bpb::kOemName, kOem, 8);
  store16(b + bpb::kBytesPerSector, uint16_t(kSectorBytes));
  b[bpb::kSectorsPerCluster] = f.sectors_per_cluster;
  store16(b + bpb::kReservedSectors, kReservedSectors);
  b[bpb::kFatCount] = kFats;
  store16(b + bpb::kRootEntries, f.root_entries);
  // The field not used stays zero; a zero 16-bit count sends readers to the 32-bit one.
  if (f.total_sectors <= 0xFFFF) {
    store16(b + bpb::kTotalSectors16, uint16_t(f.total_sectors));
  } else {
    store32(b + bpb::kTotalSectors32, f.total_sectors);
  }
  b[bpb::kMedia] = f.media;
  store16(b + bpb::kSectorsPerFat, uint16_t(spf));
  store16(b + bpb::kSectorsPerTrack, f.sectors_per_track);
  store16(b + bpb::kHeads, f.heads);
  b[bpb::kDriveNumber] = f.drive_number;
  b[bpb::kExtendedSignature] = bpb::kExtendedSignatureValue;
  store32(b + bpb::kSerialNumber, f.serial);
  put_text(b + bpb::kVolumeLabel, f.label, 11);
  put_text(b + bpb::kFileSystemType, fat16 ? "FAT16" : "FAT12", 8);
  std::memcpy(b + bpb::kBootCode, kBootCode, sizeof kBootCode);
  b[bpb::kSignature] = bpb::kSignature0;
  b[bpb::kSignature + 1] = bpb::kSignature1;
  // Entries 0 and 1 of each FAT: the media byte, then all ones.
  for (uint32_t copy = 0; copy < kFats; ++copy) {
    // Two 12-bit entries fill three bytes, two 16-bit ones four.
    uint8_t* fat = b + size_t(kReservedSectors + copy * spf) * kSectorBytes;
    fat[0] = f.media;
    std::memset(fat + 1, 0xFF, fat16 ? 3 : 2);
  }
  // A label other than the default is also the first entry of the root directory, where DOS
  // and the disk tools read it.
  if (f.label != kNoLabel) {
    uint8_t* label = b + size_t(kReservedSectors + kFats * spf) * kSectorBytes;
    put_text(label, f.label, 11);
    label[dirent::kAttr] = attr::kVolume;
    store16(label + dirent::kTime, f.label_time);
    store16(label + dirent::kDate, f.label_date);
  }
  return v;
}

}  // namespace pc

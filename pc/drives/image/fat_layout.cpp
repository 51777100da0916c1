/*
 * Turns the first sectors of a disk image into a checked FatLayout. locate_volume() tries three
 * readings in turn: a boot sector at byte 0, an old diskette known by its size and media byte, and
 * the first FAT partition of a partition table. A reading that gets far enough ends in
 * derive_layout(), which computes the sector positions and the FAT type from the raw fields. It
 * divides by the sector and cluster sizes, so those have to be checked or fixed beforehand. A
 * layout is copied out only once it has passed.
 */
#include "pc/drives/image/fat_layout.h"

#include <array>

#include "pc/base/bytes.h"

namespace pc {

namespace {

// Zero is refused too, which keeps it from becoming a divisor in derive_layout().
bool power_of_two(uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// Bytes of FAT that `clusters` data clusters need (entries 0 and 1 included).
uint64_t fat_bytes_needed(uint32_t clusters, bool fat16) {
  uint64_t entries = uint64_t(clusters) + 2;
  // A FAT12 entry takes a byte and a half and the sum rounds up: 2847 clusters make 2849 entries,
  // so (8547 + 1) / 2 = 4274 bytes, which take 9 sectors of 512.
  return fat16 ? entries * 2 : (entries * 3 + 1) / 2;
}

// Derives the layout from the raw fields and checks it against the room in the image.
bool derive_layout(FatLayout& l, uint64_t volume_bytes, std::string& error) {
  const uint32_t bps = l.bytes_per_sector;
  if (l.total_sectors == 0) return fail(error, "the volume has no sectors");
  if (l.sectors_per_fat == 0) return fail(error, "not a FAT12 or FAT16 volume (FAT32?)");
  l.first_fat_sector = l.reserved_sectors;
  l.root_sectors = uint32_t(l.root_entries) * fat::kEntryBytes / bps;
  l.first_root_sector = l.first_fat_sector + uint32_t(l.fat_count) * l.sectors_per_fat;
  l.first_data_sector = l.first_root_sector + l.root_sectors;
  if (l.first_data_sector >= l.total_sectors)
    return fail(error, "the FATs and root directory do not fit in the volume");
  // A 1.44 MB diskette has one reserved sector, two FATs of 9 and 224 * 32 / 512 = 14 root
  // sectors, so data begins at sector 33 and 2880 - 33 leaves 2847 clusters. A remainder too small
  // for a whole cluster is dropped.
  l.cluster_count = (l.total_sectors - l.first_data_sector) / l.sectors_per_cluster;
  if (l.cluster_count == 0) return fail(error, "the volume has no data clusters");
  if (l.cluster_count > fat::kMaxFat16Clusters)
    return fail(error, "too many clusters for FAT16 (FAT32 volumes are not supported)");
  // The cluster count alone decides the type. It has to be settled before the FAT's size is
  // checked, as the entry width differs.
  l.fat16 = l.cluster_count > fat::kMaxFat12Clusters;
  if (fat_bytes_needed(l.cluster_count, l.fat16) > uint64_t(l.sectors_per_fat) * bps)
    return fail(error, "the FAT is too small for the volume's clusters");
  // The system area (boot sector, FATs, root) must be in the image; data sectors missing from a
  // truncated image are reported when they are read.
  if (uint64_t(l.first_data_sector) * bps > volume_bytes)
    return fail(error, "the image is shorter than the volume's FATs and root directory");
  return true;
}

struct OldFloppy {
  uint32_t bytes;
  uint8_t media;
  uint8_t sectors_per_cluster;
  uint16_t root_entries;
  uint16_t sectors_per_fat;
};

// Single- and double-sided 5.25" diskettes of DOS 1.x, which carry no parameter block.
constexpr std::array<OldFloppy, 4> kOldFloppies = {{
    {163840, 0xFE, 1, 64, 1},
    {184320, 0xFC, 1, 64, 2},
    {327680, 0xFF, 2, 112, 1},
    {368640, 0xFD, 2, 112, 2},
}};

bool identify_old_floppy(ImageStore& store, FatLayout& out) {
  uint8_t fat_start[3];
  // With one reserved sector the FAT starts at byte 512, and its first byte is the media byte.
  if (!store.read(fat::kBootSectorBytes, fat_start, sizeof fat_start)) return false;
  for (const OldFloppy& f : kOldFloppies) {
    if (store.size() != f.bytes || fat_start[0] != f.media || fat_start[1] != 0xFF ||
        fat_start[2] != 0xFF)
      continue;
    // For 327680 bytes: 640 sectors, FATs in sectors 1 and 2, 7 root sectors from 3, data from 10,
    // and 630 / 2 = 315 clusters.
    FatLayout l;
    l.bytes_per_sector = 512;
    l.sectors_per_cluster = f.sectors_per_cluster;
    l.reserved_sectors = 1;
    l.fat_count = 2;
    l.root_entries = f.root_entries;
    l.total_sectors = f.bytes / 512;
    l.sectors_per_fat = f.sectors_per_fat;
    l.media = f.media;
    std::string ignored;
    if (!derive_layout(l, store.size(), ignored)) return false;
    out = l;
    return true;
  }
  return false;
}

// A hidden type is the plain one plus 10h, as 16h is for 06h.
bool is_fat_partition(uint8_t type) {
  // FAT12, FAT16 below 32 MB, FAT16, FAT16 (LBA), and their hidden forms.
  switch (type) {
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0E:
    case 0x11:
    case 0x14:
    case 0x16:
    case 0x1E:
      return true;
    default:
      return false;
  }
}

// The first FAT partition of a master boot record; false when the sector is no partition table.
bool first_fat_partition(const uint8_t* s, uint64_t image_bytes, uint64_t& offset, uint64_t& bytes,
                         std::string& error) {
  if (s[bpb::kSignature] != bpb::kSignature0 || s[bpb::kSignature + 1] != bpb::kSignature1)
    return false;
  bool any = false;
  for (int i = 0; i < mbr::kEntries; ++i) {
    const uint8_t* e = s + mbr::kPartitionTable + i * mbr::kEntrySize;
    // Any other status byte means this is no partition table, so the caller reports the boot
    // sector's message instead.
    if (e[mbr::kStatus] != 0x00 && e[mbr::kStatus] != 0x80) return false;
    if (e[mbr::kType] == 0) continue;
    any = true;
    if (!is_fat_partition(e[mbr::kType])) continue;
    // Held in 64 bits, so that a 32-bit sector number times 512 cannot overflow.
    uint64_t first = load32(e + mbr::kFirstSector), count = load32(e + mbr::kSectorCount);
    if (first == 0 || count == 0) continue;
    offset = first * mbr::kSectorSize;
    // True with a message set: a table was found but cannot be used. locate_volume() tests the
    // message before it reads at the offset.
    if (offset >= image_bytes) {
      error = "the first FAT partition starts past the end of the image";
      return true;
    }
    bytes = std::min(count * mbr::kSectorSize, image_bytes - offset);
    return true;
  }
  if (any) error = "the partition table holds no FAT12 or FAT16 partition";
  return any;
}

}  // namespace

bool parse_boot_sector(const uint8_t* s, size_t n, uint64_t volume_bytes, FatLayout& out,
                       std::string& error) {
  if (n < fat::kBootSectorBytes) return fail(error, "the image is shorter than a boot sector");
  if (s[bpb::kJump] != bpb::kJumpShort && s[bpb::kJump] != bpb::kJumpNear)
    return fail(error, "not a FAT volume (no boot sector)");
  FatLayout l;
  l.bytes_per_sector = load16(s + bpb::kBytesPerSector);
  l.sectors_per_cluster = s[bpb::kSectorsPerCluster];
  l.reserved_sectors = load16(s + bpb::kReservedSectors);
  l.fat_count = s[bpb::kFatCount];
  l.root_entries = load16(s + bpb::kRootEntries);
  l.total_sectors = load16(s + bpb::kTotalSectors16);
  // A zero 16-bit count means that the count is in the 32-bit field.
  if (l.total_sectors == 0) l.total_sectors = load32(s + bpb::kTotalSectors32);
  l.media = s[bpb::kMedia];
  l.sectors_per_fat = load16(s + bpb::kSectorsPerFat);

  const uint32_t bps = l.bytes_per_sector;
  if (!power_of_two(bps) || bps < fat::kMinSectorSize || bps > fat::kMaxSectorSize)
    return fail(error, "impossible sector size " + std::to_string(bps));
  if (!power_of_two(l.sectors_per_cluster) || l.sectors_per_cluster > fat::kMaxSectorsPerCluster ||
      uint32_t(l.sectors_per_cluster) * bps > fat::kMaxClusterBytes)
    return fail(error,
                "impossible cluster size of " + std::to_string(l.sectors_per_cluster) + " sectors");
  if (l.reserved_sectors == 0) return fail(error, "no reserved sector for the boot sector");
  if (l.fat_count < 1 || l.fat_count > 2)
    return fail(error, "impossible number of FATs " + std::to_string(l.fat_count));
  // Tested before the next check, which would refuse the same volume with a less telling message.
  if (l.root_entries == 0 && l.sectors_per_fat == 0)
    return fail(error, "a FAT32 volume (only FAT12 and FAT16 are supported)");
  if (l.root_entries == 0 || (uint32_t(l.root_entries) * fat::kEntryBytes) % bps != 0)
    return fail(error, "the root directory does not fill whole sectors");
  if (!derive_layout(l, volume_bytes, error)) return false;
  out = l;
  return true;
}

bool locate_volume(ImageStore& store, FatLayout& out, std::string& error) {
  uint8_t s[fat::kBootSectorBytes];
  if (!store.read(0, s, sizeof s)) return fail(error, "the image is shorter than a boot sector");
  std::string boot_error;
  // Tried first because a volume's own boot sector can end in the same 55h AAh as a partition
  // table. Its message is kept for when no other reading fits.
  if (parse_boot_sector(s, sizeof s, store.size(), out, boot_error)) return true;
  if (identify_old_floppy(store, out)) return true;

  uint64_t offset = 0, bytes = 0;
  std::string table_error;
  if (!first_fat_partition(s, store.size(), offset, bytes, table_error))
    return fail(error, boot_error);
  if (!table_error.empty()) return fail(error, table_error);
  uint8_t b[fat::kBootSectorBytes];
  if (!store.read(offset, b, sizeof b))
    return fail(error, "the first FAT partition is cut off by the end of the image");
  std::string part_error;
  // The room is the partition's, not the image's, so a system area that runs past the partition's
  // end is refused.
  if (!parse_boot_sector(b, sizeof b, bytes, out, part_error))
    return fail(error, "first FAT partition: " + part_error);
  // parse_boot_sector() leaves the offset at 0, so it is set after the layout has been copied out.
  out.offset = offset;
  return true;
}

}  // namespace pc

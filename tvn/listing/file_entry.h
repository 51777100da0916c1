// File entries and the entry pool: the 21-byte form in which every command sees a file of a
// directory, the 800 of them that the directory windows share, and the 32-byte directory record
// that a reading turns into a File entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/config_block.h"
#include "pc/base/dos_layout.h"
#include "pc/bios/memory.h"

namespace tvn {

// A File entry: 21 bytes in a fixed order that every command reads.
namespace entry {
constexpr int kName = 0;  // 8 bytes, upper case, blank-padded
constexpr int kNameSize = 8;
constexpr int kExtension = 8;  // 3 bytes, blank-padded
constexpr int kExtensionSize = 3;
constexpr int kNameAndExtensionSize = kNameSize + kExtensionSize;
constexpr int kAttribute = 11;
constexpr int kTime = 12;  // the time word lies below the date word: the two read as one
constexpr int kDate = 14;  // 32-bit value order entries by date and time
constexpr int kSize = 16;
constexpr int kTag = 20;
constexpr int kBytes = 21;
}  // namespace entry

// The tag byte of a File entry.
namespace tag {
constexpr uint8_t kUntagged = 0x00;
constexpr uint8_t kTagged = 0x10;     // shows as the right-pointing triangle
constexpr uint8_t kRetagMark = 0xF9;  // shows as the small centred dot
}  // namespace tag

// DOS attribute bits of directory records and File entries.
namespace attribute {
constexpr uint8_t kReadOnly = pc::attr::kReadOnly;
constexpr uint8_t kHidden = pc::attr::kHidden;
constexpr uint8_t kSystem = pc::attr::kSystem;
constexpr uint8_t kVolumeLabel = pc::attr::kVolume;
constexpr uint8_t kDirectory = pc::attr::kDirectory;
constexpr uint8_t kArchive = pc::attr::kArchive;
constexpr uint8_t kNormalFiles = config::search::kNormal;  // ordinary files, in a search set
}  // namespace attribute

struct FileEntry {
  std::array<uint8_t, entry::kBytes> bytes{};

  const uint8_t* name() const { return bytes.data() + entry::kName; }
  const uint8_t* extension() const { return bytes.data() + entry::kExtension; }
  uint8_t attribute() const { return bytes[entry::kAttribute]; }
  uint16_t time() const { return pc::load16(bytes.data() + entry::kTime); }
  uint16_t date() const { return pc::load16(bytes.data() + entry::kDate); }
  uint32_t date_and_time() const { return pc::load32(bytes.data() + entry::kTime); }
  uint32_t size() const { return pc::load32(bytes.data() + entry::kSize); }
  uint8_t tag() const { return bytes[entry::kTag]; }
  bool is_directory() const { return (attribute() & attribute::kDirectory) != 0; }
  void set_tag(uint8_t t) { bytes[entry::kTag] = t; }
};
static_assert(sizeof(FileEntry) == entry::kBytes, "a File entry is 21 bytes");

// The entry's name in its dotted form without trailing blanks: NAME.EXT, and no dot when the
// extension is blank. `out` holds kDottedNameSize bytes; returns the length.
constexpr int kDottedNameSize = 13;  // "NAME.EXT" and the NUL
size_t dotted_name(const FileEntry& e, char* out);

// The size text of the file list and the printed listing: 11 characters, right-aligned, digits
// grouped by commas. A figure above 999,999,999 bytes shows in K (1024 bytes), and one too large
// for that in M, then G and T, each rounded up ("4,194,304K" for FFFFFFFFh), so that no figure
// ever reads smaller than it is.
constexpr int kSizeTextWidth = 11;
constexpr uint64_t kLargestSizeShown = 999999999;   // in bytes, as it stands
constexpr uint64_t kLargestSizeInUnits = 99999999;  // before a unit letter: "99,999,999K"
void format_size_into(char out[kSizeTextWidth + 1], uint64_t size);

constexpr int kPoolEntries = 800;
constexpr int kLastPoolIndex = kPoolEntries - 1;
constexpr int kNoIndex = -1;

// The entry pool with its display order. A reading stores each entry at the next free index and
// the order at that index names it; sorting changes only the order.
struct EntryPool {
  std::array<FileEntry, kPoolEntries> entries{};
  std::array<int16_t, kPoolEntries> order{};  // references into `entries`

  FileEntry& entry_at(int display_position) {
    return entries[size_t(order[size_t(display_position)])];
  }
};

// A 32-byte directory record as it lies in a directory sector.
namespace record {
constexpr int kName = pc::dirent::kName;
constexpr int kAttribute = pc::dirent::kAttr;
constexpr int kReserved = pc::dirent::kReservedFrom;
constexpr int kReservedSize = pc::dirent::kReservedSize;
constexpr int kTime = pc::dirent::kTime;
constexpr int kDate = pc::dirent::kDate;
constexpr int kCluster = pc::dirent::kCluster;
constexpr int kSize = pc::dirent::kSize;
constexpr int kBytes = pc::dirent::kBytes;
constexpr uint8_t kEndOfDirectory = pc::dirent::kEnd;
constexpr uint8_t kDeleted = pc::dirent::kDeleted;
constexpr uint8_t kDeletedStandIn = pc::dirent::kE5Stand;
constexpr uint8_t kDot = '.';
}  // namespace record

}  // namespace tvn

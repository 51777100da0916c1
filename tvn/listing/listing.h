// Directory reading and File entries: the entry pool of 800 File entries shared by the two
// directory windows, the three slots, drive geometry, the FAT window and the read cursor, and the
// operations that read one directory into a window.
//
// A directory is read in one of two ways. On a local drive the program reads the directory's
// sectors itself (interrupt 25h) and follows its cluster chain through the FAT, which it keeps in
// the FAT window at the start of the Work segment: direct mode. On a drive that the Drive table
// marks as a network drive it asks DOS with find first and find next: DOS mode. Both yield 32-byte
// directory records, which pass through one filter, the search specification and the search
// attribute set of the configuration.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "pc/bios/memory.h"

namespace tvn {

struct Program;

// --- File entries ----------------------------------------------------------------------------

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
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kNormalFiles = 0x80;  // the search attribute set's own bit for ordinary files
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

constexpr int kPoolEntries = 800;
constexpr int kLastPoolIndex = kPoolEntries - 1;
constexpr int kNoIndex = -1;

// --- Directory records -----------------------------------------------------------------------

// A 32-byte directory record as it lies in a directory sector.
namespace record {
constexpr int kName = 0;
constexpr int kAttribute = 11;
constexpr int kReserved = 12;  // 10 bytes
constexpr int kReservedSize = 10;
constexpr int kTime = 22;
constexpr int kDate = 24;
constexpr int kCluster = 26;
constexpr int kSize = 28;
constexpr int kBytes = 32;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kDeletedStandIn = 0x05;  // a first byte 05h stands for a name beginning E5h
constexpr uint8_t kDot = '.';
}  // namespace record

// The end state of the last record examined.
namespace end_state {
constexpr uint8_t kRefused = 0x00;
constexpr uint8_t kAccepted = 0x01;
constexpr uint8_t kDotRecord = 0x02;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kEnd = 0xFF;
}  // namespace end_state

// --- Drive geometry --------------------------------------------------------------------------

// The drive parameter block of DOS function 32h, as the program copies it (95 bytes) into the
// sector buffer and normalises it to the longer layout of DOS 4 and later: below DOS 4 the count
// of sectors per FAT is a byte, and a zero byte is inserted after the first 16 bytes.
namespace dpb {
constexpr int kCopiedBytes = 95;
constexpr int kShortLayoutSplit = 16;  // a zero byte goes in here below DOS 4
constexpr uint8_t kFirstLongLayoutDos = 4;
constexpr int kBytesPerSector = 2;
constexpr int kHighestSectorInCluster = 4;
constexpr int kFirstFatSector = 6;  // the reserved sectors before the first FAT
constexpr int kFirstDataSector = 11;
constexpr int kHighestCluster = 13;
constexpr int kSectorsPerFat = 15;    // a word in the normalised layout
constexpr int kFirstRootSector = 17;  // normalised
constexpr int kMedia = 23;            // normalised
}  // namespace dpb

namespace fat {
// DOS takes a FAT as 16-bit when the volume has at least this many clusters.
constexpr uint32_t kFirstFat16ClusterCount = 4085;
constexpr uint16_t kEndOfChain12 = 0x0FF8;
constexpr uint16_t kEndOfChain16 = 0xFFF8;
constexpr uint16_t kMask12 = 0x0FFF;
constexpr uint16_t kFirstCluster = 2;
constexpr int kHighNibbleShift = 4;
}  // namespace fat

// Sizes of the read unit: small old diskettes are read in larger pieces.
namespace read_unit {
constexpr uint16_t kDiskette = 2048;
constexpr uint8_t kSingleSidedMedia = 0xFE;
constexpr uint8_t kDoubleSidedMedia = 0xFC;
constexpr uint16_t kLarge = 8192;
}  // namespace read_unit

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

// --- Slots and windows -----------------------------------------------------------------------

constexpr int kSlots = 3;
constexpr int kWindows = 2;
constexpr int kDestinationSlot = 2;  // the destination directory path of the copy commands
constexpr int kSlotPathSize = 67;    // "X:\" and 64 characters
constexpr int kRootPathLength = 3;   // "X:\"
// A bar row at or above this draws no bar.
constexpr uint8_t kNoBarRow = 20;
// A start sector that no directory has: its reading ends at once.
constexpr uint32_t kNoSector = 0xFFFFFFFF;

// One slot: a path with its drive geometry; slots 0 and 1, the directory windows, also hold a
// range of the display order, counts and totals and the state of the list on screen. The saved
// picture of each window is kept by the screen (Screen::saved_picture).
struct Slot {
  char path[kSlotPathSize + 1] = {};
  DriveGeometry geometry;
  int first_index = kNoIndex;
  int last_index = kNoIndex;
  uint16_t directory_count = 0;
  uint16_t file_count = 0;
  uint32_t total_size = 0;
  uint16_t tagged_count = 0;
  uint32_t tagged_size = 0;
  uint16_t top_offset = 0;
  uint8_t highlight_row = 0;
  uint8_t bar_row = 0;
  uint32_t start_sector = 0;

  int entry_count() const { return directory_count + file_count; }
  char drive_letter() const { return path[0]; }
};

// How `show path` and `read directory` find the directory to read.
enum class PathSource : uint8_t {
  kCurrentDirectory,  // the drive letter, ":\" and DOS's current directory of the drive
  kGiven,             // the path the caller gave (`DirectoryWindows::given_path`)
  kReread,            // the path and the start sector of the previous reading stay
};

// --- Reading ---------------------------------------------------------------------------------

constexpr int kSectorBufferSize = 8192;
constexpr int kFatWindowSize = 16384;
constexpr int kPatternSize = entry::kNameAndExtensionSize;
constexpr char kPatternAny = '?';
constexpr uint8_t kDosSearchAttributes = 0x16;  // hidden, system and directory entries too
constexpr int kMaxClusters = 0x10000;

// Places in TVN's data segment: what DOS and the BIOS reach by address.
namespace data_place {
constexpr uint16_t kSectorBuffer = 0x1000;  // 8192 bytes
constexpr uint16_t kReadPacket = 0x3000;    // the parameter packet of the large-partition read
}  // namespace data_place

// The parameter packet of the large-partition form of interrupt 25h.
namespace read_packet {
constexpr int kFirstSector = 0;  // dword
constexpr int kCount = 4;        // word
constexpr int kBufferOffset = 6;
constexpr int kBufferSegment = 8;
constexpr uint16_t kLargeFormCount = 0xFFFF;
constexpr uint8_t kRetryInLargeForm = 0x07;  // the classic form's answer for a large volume
}  // namespace read_packet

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

// The entry pool with its display order, the slots, and the state of the reading in progress.
struct DirectoryWindows {
  DirectoryWindows();

  std::array<FileEntry, kPoolEntries> pool{};
  std::array<int16_t, kPoolEntries> order{};  // the display order: references into the pool
  std::array<Slot, kSlots> slots{};
  uint8_t current = 0;       // the current directory window, shown on the main screen: 0 or 1
  uint8_t current_slot = 0;  // the slot that reading works on: a window, or the destination
  bool dos_mode = false;     // the drive being read is read through DOS
  FatWindow fat_window;
  ReadCursor cursor;
  std::array<uint8_t, kPatternSize + 1> pattern{};  // the compiled pattern and its NUL
  std::bitset<kMaxClusters> clusters_read;          // of the directory being read
  PathSource path_source = PathSource::kCurrentDirectory;
  char given_path[kSlotPathSize + 1] = {};
  bool background = false;        // a directory copy reads without showing anything
  bool scan_in_progress = false;  // a drive scan compiles its pattern once

  Slot& slot() { return slots[current_slot]; }
  Slot& window() { return slots[current]; }
  const Slot& window() const { return slots[current]; }
  FileEntry& entry_at(int display_position) {
    return pool[size_t(order[size_t(display_position)])];
  }
};

// --- Operations ------------------------------------------------------------------------------

// Reads the directory named by the current slot's path into that window, replacing its entries,
// counts and totals; sorts and redraws it unless a background reading is in progress.
void read_directory(Program& p);
// Decides which window receives a directory about to be read and makes it current.
void choose_window_for_new_directory(Program& p);
// Reads the current directory again after files were changed; keeps the window's start sector.
void re_read_directory(Program& p);
// Sets a window's counts, totals, rows, start sector and geometry to zero, blanks its path
// (except during a background reading) and clears its saved picture.
void clear_window(Program& p, int slot);
// Takes the entry at `position` out of the current window (after Erase or Move); `position`
// and `other` are the calling command's progress pointers, both lowered by one.
void remove_entry(Program& p, int& position, int& other);

// Fills the current slot's drive geometry and the DOS mode flag. A drive whose drive parameter
// block cannot be had is read through DOS from then on; false then.
bool read_drive_geometry(Program& p);
// Chooses the mode of the current slot's drive and, in direct mode, fills the FAT window.
void load_fat_window(Program& p);
// Interrupt 25h into `destination`, retried in the large-partition form when the classic form
// refuses the volume. True on success; a failure is reported and the counts become 0.
bool absolute_read(Program& p, char drive_letter, uint32_t first, uint16_t count,
                   pc::FarPtr destination);
// The first sector of the cluster after the one that starts at `sector`, or kNoSector when the
// chain ends there: at its end mark, or at a free, bad, reserved or out-of-volume cluster, or at
// a cluster this reading has been through already.
uint32_t next_cluster(Program& p, uint32_t sector);
uint32_t first_sector_of_cluster(const DriveGeometry& g, uint32_t cluster);
uint32_t cluster_of_sector(const DriveGeometry& g, uint32_t sector);

// Starts reading one directory and leaves its first record in the read cursor.
void begin_directory_read(Program& p, const char* specification, uint32_t start_sector,
                          const char* directory_path = nullptr);
// Advances the read cursor, reading more sectors or the next cluster as needed, or marks the end.
void next_directory_record(Program& p);
// The record under the read cursor.
const uint8_t* current_record(Program& p);
bool directory_ended(const Program& p);
// Applies the filter to the record under the read cursor; records the end state.
bool match_record(Program& p, const uint8_t* pattern, uint8_t mask);
bool match_record(const uint8_t* record, const uint8_t* pattern, uint8_t mask, uint8_t& state);
// Compiles a search specification into 11 name and extension positions.
void compile_pattern(const char* specification, uint8_t out[kPatternSize + 1]);
void compile_pattern(Program& p, const char* specification);
// Walks the current slot's path from the root and returns the start sector of its last
// directory; a missing name cuts the path after the last directory found.
uint32_t resolve_path(Program& p);

// The sector buffer in TVN's data segment.
pc::FarPtr sector_buffer_address(const Program& p);
uint8_t* sector_buffer(Program& p);

// Sorts the current window by the configured method and direction, then redraws the list and
// puts the bar on its highlight row.
void sort_window(Program& p);

}  // namespace tvn

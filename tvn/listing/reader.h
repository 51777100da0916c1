// The directory reader: reads one directory into a listing and draws nothing.
//
// A directory is read in one of two ways. On a local drive the program reads the directory's
// sectors itself (interrupt 25h) and follows its cluster chain through the FAT, which it keeps in
// the FAT window at the start of the Work segment: direct mode. On a drive that the Drive table
// marks as a network drive it asks DOS with find first and find next: DOS mode. Both yield 32-byte
// directory records, which pass through one filter, the search specification and the search
// attribute set.
//
// A reading goes: `read_drive_geometry` and `load_fat_window` for the listing's drive, then
// `read_listing`, which fills the listing and says what happened. The record walk below it
// (`begin_directory_read`, `next_directory_record`, `current_record`) serves readers that want
// the records themselves. Failures end up in the DOS error state; a failed absolute read
// (dos_absolute_read) is left there unreported (DosError::disk_error_unreported) for the caller
// to show.
#pragma once

#include <cstdint>

#include "pc/base/dos_layout.h"
#include "pc/bios/memory.h"
#include "tvn/listing/listing.h"
#include "tvn/listing/pattern.h"
#include "tvn/listing/reader_state.h"

namespace tvn {

struct Core;
struct EntryPool;

// The drive parameter block of DOS function 32h, as the program copies it (95 bytes) into the
// sector buffer and normalises it to the longer layout of DOS 4 and later: below DOS 4 the count
// of sectors per FAT is a byte, and a zero byte is inserted after the first 16 bytes.
namespace dpb {
constexpr int kCopiedBytes = 95;
// A zero byte goes in here below DOS 4.
constexpr int kShortLayoutSplit = pc::dpb::kFirstRootSector;
constexpr uint8_t kFirstLongLayoutDos = pc::dpb::kFirstLayout4Dos;
constexpr int kBytesPerSector = pc::dpb::kBytesPerSector;
constexpr int kHighestSectorInCluster = pc::dpb::kClusterMask;
constexpr int kFirstFatSector = pc::dpb::kReservedSectors;  // the reserved sectors before it
constexpr int kFirstDataSector = pc::dpb::kFirstDataSector;
constexpr int kHighestCluster = pc::dpb::kHighestCluster;
constexpr int kSectorsPerFat = pc::dpb::kSectorsPerFat;  // a word in the normalised layout
constexpr int kFirstRootSector = pc::dpb::kFirstRootSector + pc::dpb::kLayout4Shift;
constexpr int kMedia = pc::dpb::kMedia + pc::dpb::kLayout4Shift;
}  // namespace dpb

namespace fat {
using pc::fat::kEndOfChain12;
using pc::fat::kEndOfChain16;
using pc::fat::kFirstCluster;
using pc::fat::kMaxFat12Clusters;
constexpr uint16_t kMask12 = 0x0FFF;
constexpr int kHighNibbleShift = 4;
}  // namespace fat

// Sizes of the read unit: small old diskettes are read in larger pieces.
namespace read_unit {
constexpr uint16_t kDiskette = 2048;
constexpr uint8_t kSingleSidedMedia = 0xFE;
constexpr uint8_t kDoubleSidedMedia = 0xFC;
constexpr uint16_t kLarge = 8192;
}  // namespace read_unit

constexpr int kSectorBufferSize = 8192;
constexpr int kFatWindowSize = 16384;
// Hidden, system and directory entries too.
constexpr uint8_t kDosSearchAttributes =
    pc::attr::kHidden | pc::attr::kSystem | pc::attr::kDirectory;

// The sector buffer's place in TVN's data segment (8192 bytes), where DOS reads sectors to.
constexpr uint16_t kSectorBufferPlace = 0x1000;

// --- A whole listing ---------------------------------------------------------------------------

// What a reading lets into the listing: a search specification and a search attribute set.
struct ListingFilter {
  const char* specification;
  uint8_t attributes;
};

// Where a reading in direct mode starts: at the directory that the listing's path names (walked
// from the root; a missing name cuts the path after the last directory found), or at the
// listing's start sector as an earlier reading left it.
enum class StartAt : uint8_t { kPath, kStartSector };

enum class ReadOutcome : uint8_t {
  kRead,      // the listing holds every entry the filter let in
  kPoolFull,  // the pool ran out: the listing holds the entries up to the end of the pool
  kFailed,    // DOS could not read the directory (the error is in the DOS error state); the
              // listing holds what was read
  kCritical,  // a failing medium (the DOS error state is critical): the counts hold what was
              // read, the listing's last index is as it was
};

// Reads the directory of the listing's path (on its drive, as read_drive_geometry and
// load_fat_window set the drive up) into the pool from the listing's first index on: the
// entries, the display order naming them in the order read, the counts and totals (tags
// cleared), the start sector and, unless critical, the last index. To be called with the DOS
// error state none; with another state nothing is read and the outcome tells the state.
ReadOutcome read_listing(Core& c, EntryPool& pool, Listing& listing, const ListingFilter& filter,
                         StartAt start);

// --- The drive -----------------------------------------------------------------------------------

// Fills the listing's drive geometry and the DOS mode flag. A drive whose drive parameter block
// cannot be had is read through DOS from then on; false then.
bool read_drive_geometry(Core& c, Listing& listing);
// Chooses the mode of the listing's drive and, in direct mode, fills the FAT window.
void load_fat_window(Core& c, const Listing& listing);
// The first sector of the cluster after the one that starts at `sector`, or kNoSector when the
// chain ends there: at its end mark, or at a free, bad, reserved or out-of-volume cluster, or at
// a cluster this reading has been through already.
uint32_t next_cluster(Core& c, uint32_t sector);
uint32_t first_sector_of_cluster(const DriveGeometry& g, uint32_t cluster);
uint32_t cluster_of_sector(const DriveGeometry& g, uint32_t sector);

// --- The record walk -----------------------------------------------------------------------------

// Starts reading one directory of the listing's drive and leaves its first record in the read
// cursor; compiles the specification into the reader's pattern. DOS mode searches
// `directory_path`, or the listing's path when none is given; direct mode starts at
// `start_sector`.
void begin_directory_read(Core& c, const Listing& where, const char* specification,
                          uint32_t start_sector, const char* directory_path = nullptr);
// Advances the read cursor, reading more sectors or the next cluster as needed, or marks the end.
void next_directory_record(Core& c);
// The record under the read cursor.
const uint8_t* current_record(Core& c);
bool directory_ended(const Core& c);
// Applies the filter to the record under the read cursor; records the end state.
bool match_record(Core& c, const uint8_t* pattern, uint8_t mask);
// Compiles a search specification into the reader's pattern.
void compile_pattern(Core& c, const char* specification);
// Walks the listing's path from the root and returns the start sector of its last directory; a
// missing name cuts the path after the last directory found and leaves the DOS error state
// failed with "path not found". Hidden directories are walked only when the search attribute
// set holds the hidden bit.
uint32_t resolve_path(Core& c, Listing& listing, uint8_t search_attributes);

// The sector buffer in TVN's data segment.
pc::FarPtr sector_buffer_address(const Core& c);
uint8_t* sector_buffer(Core& c);

}  // namespace tvn

// Statuses read ahead of a walk through a host drive: while a program walks a tree directory
// by directory (a search started in a directory whose parent was searched since the last key
// wait), worker threads read the names, statuses, stored attributes and dates of the entries
// of the directories it will open next, deepest first in name order, as the program does, so
// that the listing and the searches there find them ready instead of asking the host entry by
// entry.
//
// What was read ahead is a claim about the host, kept only while nothing can have made it
// wrong: a directory's reading is taken only when the directory is still in the state the
// listing reads (device, inode and modification time), no change was made through any drive
// since the reading began (medium_changes in pc/drives/drive.h), and the reading is younger
// than kFreshForMs. All of it is dropped at a key wait, after a program ran and when the
// drive is next asked after any change. An entry the workers could not read in the plain way (a
// link, a kind the directory does not tell) is not read ahead: the search asks the host itself.
//
// A drive reads ahead only when it is given a ListingReadAhead (make_walk_read_ahead), so that
// programs that walk no trees link none of it (pc::ProgramInfo::read_ahead).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/host/host_access.h"
#include "pc/drives/host/host_root.h"

namespace pc {

struct HostListing;
class HostListings;

// How long a reading stays good.
constexpr int kFreshForMs = 250;

// One entry as a worker read it.
struct AheadEntry {
  uint32_t name_at = 0;  // its host name's place in the directory's arena (NUL follows it)
  uint8_t name_size = 0;
  uint8_t type = 0;             // what the directory said it is (d_type)
  bool seen = false;            // the status was read (else the search asks the host itself)
  bool present = false;         // the stored attributes are there
  uint8_t stored = 0;           // their bits
  uint16_t date = 0, time = 0;  // the modification time in DOS words
  HostStat st;
};

// The entries of one directory, in the host's order.
struct AheadDirectory {
  std::string rel;    // its path below the root
  uint64_t hash = 0;  // of the path
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  uint64_t changes = 0;  // medium_changes when the reading began
  std::chrono::steady_clock::time_point read_at;
  std::string names;
  std::vector<AheadEntry> entries;

  // Still good: no change since, and young enough.
  bool fresh() const;
};

// What a host drive asks of the reading ahead.
class ListingReadAhead {
 public:
  virtual ~ListingReadAhead() = default;
  // The listing's directory is read, in the state `st`: the reading to take its entries from
  // (kept for the search that follows), or null.
  virtual const AheadDirectory* reading_for_scan(HostListing& l, const struct stat& st) = 0;
  // A search starts in the listing: its reading is taken, and while the program walks, the
  // directories it opens next are expected. `listings` has the listing's parent.
  virtual void search_started(HostListing& l, HostListings& listings) = 0;
  // The good reading of a listing being searched, and its entry for the listing's entry
  // `index`; null when there is none.
  virtual const AheadDirectory* reading(const HostListing& l) = 0;
  virtual const AheadEntry* entry(const HostListing& l, size_t index) = 0;
  // The rule for deciding write access in a directory of the listing's file system: while the
  // program walks, the one taken a moment ago; else taken of the host now.
  virtual ModeRule mode_rule(int dir_fd, dev_t dev) = 0;
  // Drops everything read and every directory still to read.
  virtual void forget() = 0;
};

// The reading ahead of a walk below the root (which outlives it).
std::unique_ptr<ListingReadAhead> make_walk_read_ahead(const HostRoot& root);
using MakeReadAhead = std::unique_ptr<ListingReadAhead> (*)(const HostRoot& root);

}  // namespace pc

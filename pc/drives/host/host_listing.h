// The listings of a host drive's directories: per directory its host names, the DOS names they
// have for the run, and the host's state of the directory when it was read.
//
// A listing is read again only when the directory's host modification time changes; the
// drive's own changes update it in place (add, drop, note_change). An entry keeps its place in
// the listing for the run, so searches in progress are not disturbed; a name the host drops
// leaves a dead slot, which takes the name again if it comes back.
//
// A listing is stored compactly: its host names one after another in one arena, each entry a
// small fixed record, and two hash indexes (by host name, by DOS name) of entry numbers.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/base/dos_names.h"
#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"
#include "pc/drives/host/host_access.h"
#include "pc/drives/host/host_names.h"

namespace pc {

class HostRoot;
struct AheadDirectory;
class ListingReadAhead;

// The names of a DOS path, or of the first of them (the directory of a path): a view of a
// DosPath, so that a directory on the way needs no path of its own.
using DosNames = std::span<const std::string>;
// The directory a non-empty path's last name is in.
inline DosNames parent_names(const DosPath& path) {
  return DosNames(path).first(path.size() - 1);
}

// One slot of a listing.
struct HostEntry {
  uint32_t host_at = 0;   // the host name's place in the listing's arena (NUL follows it)
  uint8_t host_size = 0;  // host names have at most 255 bytes
  uint8_t dos_size = 0;
  bool dir = false;
  bool alive = false;              // false once the host name is gone (the slot stays for the run)
  char dos[kDottedNameSize] = {};  // DOS name, "NAME.EXT"
};

// Entry numbers found by a name: open addressing, probed linearly, each slot the entry and the
// name's hash (most probes end on the hash alone).
class NameIndex {
 public:
  static constexpr size_t kNone = size_t(-1);

  static uint32_t hash(std::string_view name);
  // The entry whose name (name_of(entry)) is `name`, or kNone.
  template <class NameOf>
  size_t find(std::string_view name, uint32_t h, const NameOf& name_of) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      const Slot& s = slots_[at];
      if (s.entry == kEmpty) return kNone;
      if (s.entry != kErased && s.hash == h && name_of(s.entry) == name) return s.entry;
    }
  }
  // Adds an entry that the index does not hold under this name.
  void insert(uint32_t h, uint32_t entry);
  void erase(uint32_t h, uint32_t entry);
  void clear();
  void reserve(size_t entries);

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kErased = UINT32_MAX - 1;
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = kEmpty;
  };
  void grow_to(size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, or none
  size_t filled_ = 0;        // entries and erased slots
};

struct HostListing {
  static constexpr size_t kNone = NameIndex::kNone;

  DosPath path;     // DOS path of the directory
  std::string rel;  // host path below the root, "" for the root
  std::vector<HostEntry> entries;
  std::string names;  // the arena of host names
  NameIndex by_host;
  NameIndex by_dos;  // living entries only
  int64_t mtime_sec = 0, mtime_nsec = 0;
  ino_t ino = 0;
  dev_t dev = 0;
  bool scanned = false;
  bool gone = false;   // removed or renamed through DOS: searches on it end
  uint32_t key = 0;    // its index among the listings
  uint32_t scans = 0;  // how often it was read from the host
  uint32_t walked = 0;  // the reading ahead's mark: searched during the present walk
  ModeRule mode_rule;  // taken again when a search starts

  std::string_view host(size_t i) const {
    return std::string_view(names.data() + entries[i].host_at, entries[i].host_size);
  }
  const char* host_c(size_t i) const { return names.c_str() + entries[i].host_at; }
  std::string_view dos(size_t i) const {
    return std::string_view(entries[i].dos, entries[i].dos_size);
  }
  // The entry of a host name (living or dead), and the living entry of a DOS name; kNone when
  // there is none.
  size_t find_host(std::string_view name) const {
    return by_host.find(name, NameIndex::hash(name), [this](uint32_t i) { return host(i); });
  }
  size_t find_dos(std::string_view name) const {
    return by_dos.find(name, NameIndex::hash(name), [this](uint32_t i) { return dos(i); });
  }
  // A new dead slot for a host name; its number.
  size_t append(std::string_view host, bool dir);
  void set_dos(size_t i, std::string_view dos);

  // The host path below the root of a name in this directory.
  std::string child_rel(std::string_view host) const {
    std::string s;
    child_rel_into(host, s);
    return s;
  }
  // The same written into out (its buffer capacity used again).
  void child_rel_into(std::string_view host, std::string& out) const {
    out.assign(rel);
    if (!out.empty()) out += '/';
    out += host;
  }
  // Is rel the host path of that name in this directory?
  bool is_child_rel(std::string_view host, std::string_view other) const {
    if (rel.empty()) return other == host;
    return other.size() == rel.size() + 1 + host.size() && other.starts_with(rel) &&
           other[rel.size()] == '/' && other.ends_with(host);
  }
};

class HostListings {
 public:
  explicit HostListings(const HostRoot& root) : root_(root) {}

  // Where the entries of a directory may be taken from instead of reading it: its reading ahead
  // (host_read_ahead.h), or none.
  void take_readings_from(ListingReadAhead* readings) { readings_ = readings; }

  // The listing of a DOS directory, read or brought up to date; error 3 when it is none.
  Status listing_for(DosNames dir, HostListing*& out);
  // The listing of a DOS directory as it is, not read again; null when it has none.
  HostListing* known(DosNames dir) {
    const auto it = keys_.find(dir);
    return it == keys_.end() ? nullptr : listings_[it->second].get();
  }
  // The listing a key stands for; null for a key never given.
  HostListing* by_key(uint32_t key) {
    return key < listings_.size() ? listings_[key].get() : nullptr;
  }
  // Reads the directory again when the host changed it since.
  Status refresh(HostListing& l);
  // The listing of a path's directory and the index of its last name there.
  Status locate(const DosPath& path, HostListing*& parent, size_t& index);
  // The same from the listings as they are, none read again: false when a directory on the way
  // was never read or the path is not there as they hold it. A host name that is still there
  // keeps its DOS name when its directory is read again, so an answer found here stands as
  // long as the host name does.
  bool locate_listed(const DosPath& path, HostListing*& parent, size_t& index);

  // A descriptor of a listing's directory, opened beneath the root, for looking at its entries;
  // -1 with errno set when it cannot be opened. `again`: open it now even when the descriptor
  // kept from the last call or the last reading of the directory is this directory's (kept
  // descriptors are given out until the directory is read again or another one is asked for).
  int directory_fd(HostListing& l, bool again);
  // The status of the directory directory_fd gave last, as it was when it was opened.
  const struct stat& directory_status() const { return kept_status_; }

  // The drive's own changes: a name added or renamed into the directory, a name dropped, and
  // the directory's new time after a change (no reason to read it again).
  void add(HostListing& l, std::string_view host, std::string_view dos, bool dir);
  void drop(HostListing& l, size_t index);
  void note_change(HostListing& l, int dir_fd);
  void note_change(HostListing& l);  // the directory as its path reaches it now
  // A directory removed or renamed through DOS: its listings and those below end.
  void forget_under(const DosPath& path);

 private:
  // The listing of the root, and of a DOS path whose directory is the host name `host` in the
  // listing `parent` (made, or reset when the DOS path stood for another host directory).
  HostListing* root_listing();
  HostListing* listing_at(DosNames path, const HostListing& parent, std::string_view host);
  HostListing* listing_at(DosNames path, std::string_view rel);
  // listing_for, reading again every directory on the way or only the last.
  Status walk(DosNames dir, bool refresh_all, HostListing*& out);
  Status scan(HostListing& l);
  // The directory's time after the drive's own change; none seen: read it again next time.
  void note_status(HostListing& l, const struct stat* st);
  bool visible(int dir_fd, const HostListing& l, const char* name, unsigned char type,
               bool& is_dir);

  const HostRoot& root_;
  ListingReadAhead* readings_ = nullptr;
  std::vector<std::unique_ptr<HostListing>> listings_;  // the key of a directory is its index
  // DOS paths in their usual order, looked up by a view of a path as well.
  struct PathLess {
    using is_transparent = void;
    bool operator()(DosNames a, DosNames b) const {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
  };
  std::map<DosPath, uint32_t, PathLess> keys_;
  static constexpr uint32_t kNoKey = UINT32_MAX;
  uint32_t root_key_ = kNoKey;  // the root's listing, once made (while keys_ holds it)
  // The descriptor last opened for a listing, and the listing and reading it belongs to.
  UniqueFd kept_;
  uint32_t kept_key_ = UINT32_MAX;
  uint32_t kept_scans_ = 0;
  bool kept_fresh_ = false;
  struct stat kept_status_ {};
};

}  // namespace pc

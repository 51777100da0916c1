// The listings of a host drive's directories: per directory its host names, the DOS names they
// have for the run, and the host's state of the directory when it was read.
//
// A listing is read again only when the directory's host modification time changes; the
// drive's own changes update it in place (add, drop, note_change). An entry keeps its place in
// the listing for the run, so searches in progress are not disturbed; a name the host drops
// leaves a dead slot, which takes the name again if it comes back.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/drives/drive.h"
#include "pc/drives/host/host_access.h"

namespace pc {

class HostRoot;

struct HostEntry {
  std::string host;  // the host's name
  std::string dos;   // DOS name, "NAME.EXT"
  bool dir = false;
  bool alive = false;  // false once the host name is gone (the slot stays for the run)
};

struct HostListing {
  DosPath path;     // DOS path of the directory
  std::string rel;  // host path below the root, "" for the root
  std::vector<HostEntry> entries;
  std::unordered_map<std::string, size_t> by_host;
  std::unordered_map<std::string, size_t> by_dos;  // living entries only
  int64_t mtime_sec = 0, mtime_nsec = 0;
  ino_t ino = 0;
  dev_t dev = 0;
  bool scanned = false;
  bool gone = false;   // removed or renamed through DOS: searches on it end
  uint32_t key = 0;    // its index among the listings
  ModeRule mode_rule;  // taken again when a search starts

  // The host path below the root of a name in this directory.
  std::string child_rel(const std::string& host) const {
    return rel.empty() ? host : rel + "/" + host;
  }
};

class HostListings {
 public:
  explicit HostListings(const HostRoot& root) : root_(root) {}

  // The listing of a DOS directory, read or brought up to date; error 3 when it is none.
  Status listing_for(const DosPath& dir, HostListing*& out);
  // The listing a key stands for; null for a key never given.
  HostListing* by_key(uint32_t key) {
    return key < listings_.size() ? listings_[key].get() : nullptr;
  }
  // Reads the directory again when the host changed it since.
  Status refresh(HostListing& l);
  // The listing of a path's directory and the index of its last name there.
  Status locate(const DosPath& path, HostListing*& parent, size_t& index);

  // The drive's own changes: a name added or renamed into the directory, a name dropped, and
  // the directory's new time after a change (no reason to read it again).
  void add(HostListing& l, const std::string& host, const std::string& dos, bool dir);
  void drop(HostListing& l, size_t index);
  void note_change(HostListing& l, int dir_fd);
  // A directory removed or renamed through DOS: its listings and those below end.
  void forget_under(const DosPath& path);

 private:
  Status scan(HostListing& l);
  bool visible(int dir_fd, const HostListing& l, const std::string& name, unsigned char type,
               bool& is_dir);

  const HostRoot& root_;
  std::vector<std::unique_ptr<HostListing>> listings_;  // the key of a directory is its index
  std::map<DosPath, uint32_t> keys_;
};

}  // namespace pc

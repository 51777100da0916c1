// A host directory as a DOS drive: files and directories of the host, seen through DOS services
// only (no drive parameter block, no sectors), as a network drive.
//
// What DOS sees:
// - Names: upper-case 8.3 DOS names; a host name that does not fit gets a NAME~N.EXT alias
//   (pc/drives/host/host_names.h), stable for the run; lookups are case-insensitive.
// - Only regular files and directories. A symbolic link is followed when it leads to a regular
//   file or directory inside the drive's root (a link to a directory that contains the link is
//   hidden, so the tree has no loops); a link leading outside the root is hidden, and no path
//   opened through the drive can leave the root even if links change meanwhile (every open is
//   resolved beneath the root by the kernel). FIFOs, sockets and devices are never listed and
//   never opened.
// - Attributes: read-only is the lack of host write permission (for files); hidden is a leading
//   dot; system, archive, a hidden mark without the dot and read-only on directories live in the
//   extended attribute user.DOSATTRIB ("0x.." hex). Without it a file reads as archive, a
//   directory as plain. A change that cannot be stored fails with error 5, as does clearing
//   the hidden bit of a dot name.
// - Dates and times: the host's modification times in local time (clamped to DOS's range). A
//   file larger than 4 GB reports FFFFFFFFh; handles read and write on past 4 GB.
// - New files and directories get their DOS name in lower case, or the host name the DOS layer
//   suggests for a copy; a new name never replaces a host object DOS cannot see.
// - Errors: permission refused is DOS error 5; a read-only file system is a write-protected
//   medium and an I/O error a general failure (critical errors).
//
// Directory listings are kept per directory and read again only when the directory's host
// modification time changes; the drive's own changes update them in place. An entry keeps its
// place in the listing for the run, so searches in progress are not disturbed.
//
// A search going through a listing asks the host about each entry once (its status and, for
// what DOS keeps there, the extended attribute) and about the directory only where that can
// change the answer: at the start, at an entry that is gone, dead or no longer what the listing
// holds, at a link, and at the end (where entries the host added meanwhile follow). Whether a
// file is writable comes from its owner, group and mode bits where the file system leaves the
// decision to them, else from the host's own access check.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/drives/drive.h"

namespace pc {

struct HostStat;

class HostDrive : public Drive {
 public:
  // Null when root is no directory that can be opened.
  static std::shared_ptr<HostDrive> open(const std::string& root);
  ~HostDrive() override;
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  Status open_directory(const DosPath& dir, uint32_t& key) override;
  Status read_directory(uint32_t key, uint32_t& index, DirEntry& out) override;
  Status stat(const DosPath& path, DirEntry& out) override;
  Status open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) override;
  Status create_file(const DosPath& path, uint8_t attributes, const std::string& name_hint,
                     std::unique_ptr<File>& out) override;
  Status remove_file(const DosPath& path) override;
  Status rename(const DosPath& from, const DosPath& to) override;
  Status make_directory(const DosPath& path) override;
  Status remove_directory(const DosPath& path) override;
  Status set_attributes(const DosPath& path, uint8_t attributes) override;
  Status free_space(FreeSpace& out) override;
  std::optional<std::string> host_path(const DosPath& path) override;
  std::optional<DosPath> dos_path_of_host(const std::string& host_path) override;
  std::string host_start_directory() const override { return root_; }

 private:
  struct Entry {
    std::string host;  // the host's name
    std::string dos;   // DOS name, "NAME.EXT"
    bool dir = false;
    bool alive = false;  // false once the host name is gone (the slot stays for the run)
  };
  // Where the owner, group and mode bits alone decide write access (see write_refused).
  struct ModeRule {
    bool applies = false;
    dev_t dev = 0;           // the one file system it was taken on
    uid_t fsuid = 0;         // the process's file user id
    bool overrides = false;  // the process may override file permissions
  };
  struct Listing {
    DosPath path;     // DOS path of the directory
    std::string rel;  // host path below the root, "" for the root
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> by_host;
    std::unordered_map<std::string, size_t> by_dos;  // living entries only
    int64_t mtime_sec = 0, mtime_nsec = 0;
    ino_t ino = 0;
    dev_t dev = 0;
    bool scanned = false;
    bool gone = false;   // removed or renamed through DOS: searches on it end
    uint32_t key = 0;    // its index in listings_
    ModeRule mode_rule;  // taken again when a search starts
  };
  // What a description reads: everything, or only what decides access (no extended attribute
  // for a file, where it holds neither the directory nor the read-only bit).
  enum class Detail { kAll, kAccess };

  HostDrive(int root_fd, std::string root);

  Status listing_for(const DosPath& dir, Listing*& out);
  Status refresh(Listing& l);
  Status scan(Listing& l);
  bool visible(int dir_fd, const Listing& l, const std::string& name, unsigned char type,
               bool& is_dir);
  Status locate(const DosPath& path, Listing*& parent, size_t& index);
  Status describe(const Listing& l, const Entry& e, DirEntry& out, Detail detail = Detail::kAll);
  Status describe_listed(Listing& l, size_t index, DirEntry& out);
  void describe_status(const Entry& e, const HostStat& st, const ModeRule& rule, Detail detail,
                       DirEntry& out);
  bool write_refused(const HostStat& st, const ModeRule& rule);
  void take_mode_rule(Listing& l);
  Status describe_directory(const std::string& rel, const char* name, DirEntry& out);
  void add_entry(Listing& l, const std::string& host, const std::string& dos, bool dir);
  void drop_entry(Listing& l, size_t index);
  void note_change(Listing& l, int dir_fd);
  void forget_listings_under(const DosPath& path);
  int open_beneath(const std::string& rel, int flags, mode_t mode = 0) const;
  int open_parent(const Listing& l) const;
  std::string full_path(const std::string& rel) const;
  static std::string child_rel(const Listing& l, const std::string& host);
  void point_at(const Listing& l, const Entry& e);
  uint8_t stored_bits(const std::string& rel, bool& present) const;
  Status store_bits(const std::string& rel, uint8_t bits, bool dir, bool present);

  int root_fd_;
  std::string root_;                                // real path of the root
  std::vector<std::unique_ptr<Listing>> listings_;  // the key of a directory is its index
  std::map<DosPath, uint32_t> keys_;
  // The entry last pointed at (point_at): its full host path, and its path below the root
  // inside it. Kept so that a listing builds no path of its own per entry.
  std::string path_;
  size_t rel_at_ = 0;
};

// Mounts a host directory; null when it cannot be opened.
std::shared_ptr<Drive> make_host_drive(const std::string& root);

}  // namespace pc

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
// modification time changes (pc/drives/host/host_listing.h).
//
// A search going through a listing asks the host about each entry once (its status and, for
// what DOS keeps there, the extended attribute), by its name relative to the directory opened
// beneath the root when the search started, and about the directory only where that can
// change the answer: at the start, at an entry that is gone, dead or no longer what the listing
// holds, at a link, and at the end (where entries the host added meanwhile follow). Whether a
// file is writable comes from its owner, group and mode bits where the file system leaves the
// decision to them, else from the host's own access check. A drive given a reading ahead
// (read_ahead_with) has worker threads read the directories a walk will search next
// (pc/drives/host/host_read_ahead.h): the listing and the search there take what they read while
// it is fresh.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "pc/base/unique_fd.h"
#include "pc/drives/drive.h"
#include "pc/drives/host/host_file.h"
#include "pc/drives/host/host_listing.h"
#include "pc/drives/host/host_read_ahead.h"
#include "pc/drives/host/host_root.h"

namespace pc {

class HostDrive : public Drive {
 public:
  // Null when root is no directory that can be opened.
  static std::shared_ptr<HostDrive> open(const std::string& root);
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  Status open_directory(const DosPath& dir, uint32_t& key) override;
  Status read_directory(uint32_t key, uint32_t& index, DirEntry& out) override;
  // Entries whose DOS names do not match are passed over without a question to the host.
  Status read_directory_matching(uint32_t key, uint32_t& index, const char pattern[kFcbNameSize],
                                 DirEntry& out) override;
  Status stat(const DosPath& path, DirEntry& out) override;
  Status open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) override;
  Status create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                     std::unique_ptr<File>& out) override;
  Status remove_file(const DosPath& path) override;
  Status rename(const DosPath& from, const DosPath& to) override;
  Status make_directory(const DosPath& path) override;
  Status remove_directory(const DosPath& path) override;
  Status set_attributes(const DosPath& path, uint8_t attributes) override;
  Status free_space(FreeSpace& out) override;
  Status extended_free_space(ExtendedFreeSpace& out) override;
  Status identify(const DosPath& path, FileIdentity& out) override;
  std::optional<std::string> host_path(const DosPath& path) override;
  std::optional<DosPath> dos_path_of_host(const std::string& host_path) override;
  std::string host_start_directory() const override { return root_.path(); }
  // "host-DEVICE-INODE-HASH" in hex: the root directory's device and inode and a hash of its
  // real path.
  std::string root_key() override;
  // What open files hold back of their writes goes to the host.
  Status flush() override { return files_->release_held(); }
  // A program ran: no open file knows where its file ends any more.
  void medium_may_have_changed() override {
    host_files_changed();
    if (ahead_) ahead_->forget();
  }
  // Anything may have changed a host file while the machine waited for a key: no open file
  // trusts what it knew of where its file ends, and nothing read ahead is given out.
  void note_key_wait() override {
    host_files_changed();
    if (ahead_) ahead_->forget();
  }
  // From now on the drive reads ahead of walks (pc/drives/host/host_read_ahead.h).
  void read_ahead_with(MakeReadAhead make);

 private:
  // What a description reads: everything, or only what decides access (no extended attribute
  // for a file, where it holds neither the directory nor the read-only bit).
  enum class Detail { kAll, kAccess };

  explicit HostDrive(HostRoot root);

  // What a description takes from a reading ahead instead of asking the host: the stored
  // attributes and the DOS date and time of the entry.
  struct Known {
    uint8_t bits = 0;
    bool present = false;
    uint16_t date = 0, time = 0;
  };

  Status describe(const HostListing& l, size_t i, DirEntry& out, Detail detail = Detail::kAll);
  Status describe_listed(HostListing& l, size_t index, DirEntry& out);
  // Where a description asks the host about the entry: its extended attribute by a name
  // relative to a descriptor (read_stored_bits), its access by a path relative to another
  // (write_refused).
  struct Place {
    int xattr_fd;
    const char* xattr_name;
    int access_fd;
    const char* access_rel;
  };
  void describe_status(const HostListing& l, size_t i, const HostStat& st, const ModeRule& rule,
                       Detail detail, const Place& place, DirEntry& out,
                       const Known* known = nullptr);
  // A directory's own entry ("." or ".."), by its path below the root or its status.
  Status describe_directory(const std::string& rel, const char* name, DirEntry& out);
  Status describe_directory(const struct stat& st, const char* name, DirEntry& out);
  // Opens an existing file for reading or writing, after DOS's checks: a directory or, for
  // writing, a read-only file is error 5. seen: the file's status at the open.
  Status open_existing(const HostListing& l, size_t i, int flags, bool write, uint16_t not_found,
                       UniqueFd& out, struct stat* seen = nullptr);

  static constexpr uint32_t kNoKey = UINT32_MAX;

  HostRoot root_;
  HostListings listings_;
  // The directory open_directory just brought up to date, until the next read_directory.
  uint32_t opened_key_ = kNoKey;
  std::shared_ptr<HostFiles> files_ = std::make_shared<HostFiles>();
  // A buffer for the host path of a name that open_existing, create_file and identify pass to the
  // host (nothing they call uses it meanwhile).
  std::string rel_buffer_;
  std::unique_ptr<ListingReadAhead> ahead_;  // null: nothing is read ahead
};

// The free space of a host file system of `total` bytes, `available` of them free for the user,
// as 36h gives it: 512-byte sectors, clusters of up to 64 sectors, counts clamped at 65535. On a
// file system too large for both counts, the free count keeps its share of the total (and stays
// below it while anything is used), so that used space never reads 0 on a disk that holds files.
FreeSpace classic_host_space(uint64_t total, uint64_t available);
// The same for 7303h: 512-byte sectors, clusters as large as the counts need to fit in 32 bits.
ExtendedFreeSpace extended_host_space(uint64_t total, uint64_t available);

// Mounts a host directory, reading ahead of walks where `read_ahead` is given; null when it
// cannot be opened.
std::shared_ptr<Drive> make_host_drive(const std::string& root, MakeReadAhead read_ahead = nullptr);

}  // namespace pc

// The host side of a host drive: its root directory and the paths below it, opening beneath the
// root, the status of host files, host times and host errors as DOS sees them.
//
// A path below the root ("rel") is a host path relative to the root without a leading "/"; the
// empty path is the root itself.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pc/base/dos_errors.h"
#include "pc/base/unique_fd.h"

namespace pc {

// A host file's status as the drive reads it.
struct HostStat {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  uint64_t size = 0;
  timespec mtime{};
  dev_t dev = 0;
  bool immutable_known = false;  // the file system reports its immutable flag
  bool immutable = false;
};

// The status of a path (statx, or fstatat where the kernel lacks it or a system call filter
// refuses it: a status is never refused with EPERM otherwise); false with errno set.
bool host_stat(int dir_fd, const char* path, int flags, HostStat& out);

// Maps a host error to DOS: not_found for a missing name, critical errors for a read-only file
// system and for I/O errors, error 5 for the rest (permission, existing names, a full
// directory).
Status errno_status(int e, uint16_t not_found, bool write);

// A host modification time as DOS date and time words in local time, and back.
void host_time_to_dos(const timespec& ts, uint16_t& date, uint16_t& time);
timespec dos_time_to_host(uint16_t date, uint16_t time);

// The path through which calls that take only a path (extended attributes, a change of mode)
// reach exactly the file a descriptor holds, without resolving any name again.
std::string descriptor_path(int fd);

// "." for the root, else the path itself: what the *at calls take.
const char* rel_or_dot(const std::string& rel);
std::string parent_rel(const std::string& rel);

class HostRoot {
 public:
  // Nullopt when root is no directory that can be opened.
  static std::optional<HostRoot> open(const std::string& root);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }  // its real path
  std::string full_path(const std::string& rel) const;
  // The status of a directory or file below the root, its last name followed; for the root
  // itself the descriptor's own (no name to look up). False with errno set.
  bool stat_below(const std::string& rel, struct stat& out) const;
  // Where the root's real path ends in a full path: "/" for the root "/", else "ROOT/".
  std::string prefix() const { return path_ == "/" ? path_ : path_ + "/"; }

  // Opens a path below the root; the kernel refuses any resolution that would leave it (a link
  // pointing outside, an absolute link). An empty descriptor with errno set when it fails.
  UniqueFd open_beneath(const std::string& rel, int flags, mode_t mode = 0) const;
  // A directory below the root, for the *at calls.
  UniqueFd open_directory(const std::string& rel) const;
  // Opens a regular file below the root for reading or writing (flags: the access and
  // O_TRUNC), never blocking on the way. Anything but a regular file is error 5; a failed open
  // maps as errno_status(errno, not_found, write), and errno tells why. seen: the status of
  // what was opened, when it could be taken.
  Status open_regular(const std::string& rel, int flags, uint16_t not_found, bool write,
                      UniqueFd& out, struct stat* seen = nullptr) const;

 private:
  HostRoot(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::string path_;
};

}  // namespace pc

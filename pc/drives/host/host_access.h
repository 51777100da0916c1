// Whether DOS may write a host file: the read-only bit of a host drive's files is the lack of
// host write permission. A search asks the host once per file where it must; where the file
// system leaves the decision to the owner, group and mode bits, those bits answer without a
// question to the host.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace pc {

struct HostStat;

// The host's write permission bits: a file without any of them is read-only to DOS.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Where the owner, group and mode bits alone decide write access (see write_refused).
struct ModeRule {
  bool applies = false;
  dev_t dev = 0;           // the one file system it was taken on
  uid_t fsuid = 0;         // the process's file user id
  bool overrides = false;  // the process may override file permissions
};

// The mode rule for a search through a directory (a descriptor of it, and its device): it holds
// on a writable file system that leaves access to the mode bits, for a process whose file user
// id and capability are known, where no security module checks accesses of its own.
ModeRule take_mode_rule(int dir_fd, dev_t dev);

// Is writing to the regular file at rel (relative to dir_fd, with its status st) refused?
bool write_refused(int dir_fd, const char* rel, const HostStat& st, const ModeRule& rule);

}  // namespace pc

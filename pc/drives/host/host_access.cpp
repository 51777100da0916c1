#include "pc/drives/host/host_access.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "pc/base/unique_fd.h"
#include "pc/drives/host/host_root.h"

namespace pc {

namespace {

// Set in statfs's f_flags by kernels that fill them in.
constexpr unsigned long kStatfsFlagsValid = 0x0020;
// File systems that leave write access to the owner, group and mode bits (and access control
// lists), with no check of their own.
constexpr uint32_t kModeRuleFileSystems[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, TMPFS_MAGIC};
// The mount points of the security modules that check every access themselves, and the list
// of active modules.
constexpr const char* kAccessCheckingModuleFiles[] = {"/sys/fs/selinux", "/sys/fs/smackfs"};
constexpr const char* kAccessCheckingModules[] = {"selinux", "smack"};
constexpr const char* kActiveModulesFile = "/sys/kernel/security/lsm";
// The ids a file shows when its owner or group has no mapping for this process.
constexpr const char* kOverflowUidFile = "/proc/sys/kernel/overflowuid";
constexpr const char* kOverflowGidFile = "/proc/sys/kernel/overflowgid";
constexpr unsigned kDefaultOverflowId = 65534;
constexpr size_t kSmallFileBuffer = 512;

// The first line of a small host file; empty when it cannot be read.
std::string read_small_file(const char* path) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::string();
  char buf[kSmallFileBuffer];
  const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string text(buf, size_t(n));
  return text.substr(0, text.find('\n'));
}

unsigned overflow_id(const char* file) {
  const std::string text = read_small_file(file);
  char* end = nullptr;
  const unsigned long id = strtoul(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? kDefaultOverflowId : unsigned(id);
}

// What stays for the process's life: whether a security module may refuse what the mode bits
// allow, and the ids of owners and groups without a mapping.
struct HostFacts {
  bool access_checking_module = false;
  uid_t overflow_uid = kDefaultOverflowId;
  gid_t overflow_gid = kDefaultOverflowId;
};

const HostFacts& host_facts() {
  static const HostFacts facts = [] {
    HostFacts f;
    for (const char* p : kAccessCheckingModuleFiles) {
      if (access(p, F_OK) == 0) f.access_checking_module = true;
    }
    const std::string active = "," + read_small_file(kActiveModulesFile) + ",";
    for (const char* m : kAccessCheckingModules) {
      if (active.find("," + std::string(m) + ",") != std::string::npos) {
        f.access_checking_module = true;
      }
    }
    f.overflow_uid = uid_t(overflow_id(kOverflowUidFile));
    f.overflow_gid = gid_t(overflow_id(kOverflowGidFile));
    return f;
  }();
  return facts;
}

// Does the process hold the capability that overrides file permissions? False when that
// cannot be told.
bool read_permission_override(bool& overrides) {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  overrides = (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) != 0;
  return true;
}

}  // namespace

ModeRule take_mode_rule(int fd, dev_t dev) {
  if (fd < 0 || host_facts().access_checking_module) return ModeRule{};
  ModeRule rule;
  if (!read_permission_override(rule.overrides)) return ModeRule{};
  rule.fsuid = uid_t(setfsuid(uid_t(-1)));  // an invalid id changes nothing and tells the id
  struct statfs fs {};
  if (fstatfs(fd, &fs) == 0 && (fs.f_flags & kStatfsFlagsValid) && !(fs.f_flags & ST_RDONLY) &&
      std::find(std::begin(kModeRuleFileSystems), std::end(kModeRuleFileSystems),
                uint32_t(fs.f_type)) != std::end(kModeRuleFileSystems)) {
    rule.applies = true;
    rule.dev = dev;
    return rule;
  }
  return ModeRule{};
}

// Without any write bit writing is refused. Otherwise, where the mode rule holds, the owner and
// mode bits decide as the kernel's own check does; in every case they cannot settle (a file of
// another owner that its group or others may write, where an access control list may decide;
// ids without a mapping; a file system the rule was not taken on) the host is asked.
bool write_refused(int dir_fd, const char* rel, const HostStat& st, const ModeRule& rule) {
  if ((st.mode & kWriteBits) == 0) return true;
  if (rule.applies && st.dev == rule.dev && st.immutable_known) {
    if (st.immutable) return true;  // refused to everyone
    const HostFacts& facts = host_facts();
    if (st.uid != facts.overflow_uid && st.gid != facts.overflow_gid) {
      if (st.uid == rule.fsuid && (st.mode & S_IWUSR)) return false;
      if (st.uid == rule.fsuid || (st.mode & (S_IWGRP | S_IWOTH)) == 0) {
        return !rule.overrides;  // the mode bits refuse it; the capability overrides them
      }
    }
  }
  return faccessat(dir_fd, rel, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

}  // namespace pc

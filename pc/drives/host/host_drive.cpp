#include "pc/drives/host/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "pc/bios/timer.h"
#include "pc/dos/path.h"
#include "pc/drives/host/host_names.h"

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

namespace {

constexpr const char* kAttributeXattr = "user.DOSATTRIB";
constexpr size_t kXattrBuffer = 256;
// The bits the extended attribute keeps (read-only only for directories).
constexpr uint8_t kStoredBits = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
constexpr uint8_t kSettableBits = kStoredBits;
constexpr uint8_t kFileDefaultBits = attr::kArchive;  // a host file without the attribute
constexpr uint8_t kDirectoryDefaultBits = 0;
constexpr uint32_t kLargestDosSize = 0xFFFFFFFF;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // the umask applies
constexpr mode_t kNewDirectoryMode = 0777;
// Free space: 512-byte sectors in clusters of up to 64 sectors, so that every count fits in 16
// bits and every product (up to 2 GB) in a signed 32-bit number.
constexpr uint16_t kFreeSpaceSectorSize = 512;
constexpr uint16_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = 0xFFFF;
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
constexpr unsigned kStatxWanted =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_MTIME | STATX_SIZE;

// Maps a host error to DOS: not_found for a missing name, critical errors for a read-only file
// system and for I/O errors, error 5 for the rest (permission, existing names, a full
// directory).
Status errno_status(int e, uint16_t not_found, bool write) {
  switch (e) {
    case ENOENT:
    case ELOOP:
    case EXDEV:
      return Status::fail(not_found);
    case ENOTDIR:
    case ENAMETOOLONG:
      return Status::fail(err::kPathNotFound);
    case EMFILE:
    case ENFILE:
      return Status::fail(err::kTooManyOpenFiles);
    case EROFS:
      return Status::medium(crit::kWriteProtect, true);
    case EIO:
      return Status::medium(crit::kGeneralFailure, write);
    default:
      return Status::fail(err::kAccessDenied);
  }
}

const char* rel_or_dot(const std::string& rel) {
  return rel.empty() ? "." : rel.c_str();
}

std::string parent_rel(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// The status of a path (statx, or fstatat where the kernel lacks it or a system call filter
// refuses it: a status is never refused with EPERM otherwise); false with errno set.
bool host_stat(int dir_fd, const char* path, int flags, HostStat& out) {
  struct statx sx {};
  if (statx(dir_fd, path, flags, kStatxWanted, &sx) == 0) {
    out.mode = sx.stx_mode;
    out.uid = sx.stx_uid;
    out.gid = sx.stx_gid;
    out.size = sx.stx_size;
    out.mtime = timespec{time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.immutable_known = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
    out.immutable = (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    return true;
  }
  if (errno != ENOSYS && errno != EPERM) return false;
  struct stat st {};
  if (fstatat(dir_fd, path, &st, flags) != 0) return false;
  out = HostStat{};
  out.mode = st.st_mode;
  out.uid = st.st_uid;
  out.gid = st.st_gid;
  out.size = uint64_t(st.st_size);
  out.mtime = st.st_mtim;
  out.dev = st.st_dev;
  return true;
}

// The first line of a small host file; empty when it cannot be read.
std::string read_small_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[kSmallFileBuffer];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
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

void host_time_to_dos(const timespec& ts, uint16_t& date, uint16_t& time) {
  const time_t t = ts.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  Timer::to_dos(int64_t(t) + local.tm_gmtoff, date, time);
}

timespec dos_time_to_host(uint16_t date, uint16_t time) {
  const time_t local = time_t(Timer::from_dos(date, time));
  tm fields{};
  gmtime_r(&local, &fields);
  fields.tm_isdst = -1;
  return timespec{mktime(&fields), 0};
}

// The bits of a "0x.." value of the extended attribute (other writers may append more data
// after a NUL); nullopt when the value is no such number.
std::optional<uint8_t> parse_attribute_value(const char* buf, size_t len) {
  if (len < 3 || buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return std::nullopt;
  unsigned value = 0;
  size_t i = 2;
  for (; i < len && buf[i] != '\0'; ++i) {
    const char c = buf[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else
      return std::nullopt;
    value = (value << 4 | digit) & 0xFFFF;
  }
  if (i == 2) return std::nullopt;
  return uint8_t(value & kStoredBits);
}

// The stored bits of the extended attribute at a full host path.
uint8_t read_stored_bits(const char* full, bool& present) {
  char buf[kXattrBuffer];
  const ssize_t n = getxattr(full, kAttributeXattr, buf, sizeof buf);
  present = false;
  if (n <= 0) return 0;
  const std::optional<uint8_t> bits = parse_attribute_value(buf, size_t(n));
  if (!bits) return 0;
  present = true;
  return *bits;
}

std::string attribute_value(uint8_t bits, bool dir) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%x", unsigned(bits | (dir ? attr::kDirectory : 0)));
  return buf;
}

// An open host file.
class HostFile : public File {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status read(uint8_t* buf, uint32_t n, uint32_t& done) override {
    done = 0;
    while (done < n) {
      const ssize_t r = pread(fd_, buf + done, n - done, off_t(pos_));
      if (r < 0) {
        if (errno == EINTR) continue;
        if (done > 0) break;
        return errno_status(errno, err::kAccessDenied, false);
      }
      if (r == 0) break;
      done += uint32_t(r);
      pos_ += uint64_t(r);
    }
    return Status::success();
  }

  Status write(const uint8_t* buf, uint32_t n, uint32_t& done) override {
    done = 0;
    written_ = true;
    if (n == 0) {
      if (ftruncate(fd_, off_t(pos_)) != 0 && errno != EFBIG && errno != ENOSPC) {
        return errno_status(errno, err::kAccessDenied, true);
      }
      return Status::success();
    }
    while (done < n) {
      const ssize_t r = pwrite(fd_, buf + done, n - done, off_t(pos_));
      if (r < 0) {
        if (errno == EINTR) continue;
        // A full disk writes what fits; the shorter count tells the program.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || done > 0) break;
        return errno_status(errno, err::kAccessDenied, true);
      }
      done += uint32_t(r);
      pos_ += uint64_t(r);
    }
    return Status::success();
  }

  uint64_t position() const override { return pos_; }
  void set_position(uint64_t pos) override { pos_ = pos; }
  uint64_t size() const override {
    struct stat st {};
    return fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
  }

  Status get_time(uint16_t& time, uint16_t& date) override {
    if (stamp_) {
      time = stamp_->first;
      date = stamp_->second;
      return Status::success();
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return errno_status(errno, err::kAccessDenied, false);
    host_time_to_dos(st.st_mtim, date, time);
    return Status::success();
  }

  Status set_time(uint16_t time, uint16_t date) override {
    stamp_ = std::make_pair(time, date);
    return Status::success();
  }

  Status close() override {
    if (fd_ < 0) return Status::success();
    Status result;
    if (written_) mark_archive();
    if (stamp_) {
      const timespec times[2] = {{0, UTIME_OMIT}, dos_time_to_host(stamp_->second, stamp_->first)};
      if (futimens(fd_, times) != 0 && errno == EIO) {
        result = Status::medium(crit::kGeneralFailure, true);
      }
    }
    if (::close(fd_) != 0 && errno == EIO) result = Status::medium(crit::kGeneralFailure, true);
    fd_ = -1;
    return result;
  }

 private:
  // DOS marks a written file for backup: a stored attribute without the archive bit gets it.
  void mark_archive() {
    char buf[kXattrBuffer];
    const ssize_t n = fgetxattr(fd_, kAttributeXattr, buf, sizeof buf);
    if (n <= 0) return;
    const std::optional<uint8_t> bits = parse_attribute_value(buf, size_t(n));
    if (!bits || (*bits & attr::kArchive)) return;
    const std::string v = attribute_value(uint8_t(*bits | attr::kArchive), false);
    fsetxattr(fd_, kAttributeXattr, v.data(), v.size(), 0);
  }

  int fd_;
  uint64_t pos_ = 0;
  bool written_ = false;
  std::optional<std::pair<uint16_t, uint16_t>> stamp_;  // time, date set through DOS
};

}  // namespace

// --- Opening and paths ---

std::shared_ptr<HostDrive> HostDrive::open(const std::string& root) {
  char* real = realpath(root.c_str(), nullptr);
  if (real == nullptr) return nullptr;
  std::string real_root = real;
  ::free(real);
  const int fd = ::open(real_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::shared_ptr<HostDrive>(new HostDrive(fd, std::move(real_root)));
}

std::shared_ptr<Drive> make_host_drive(const std::string& root) {
  return HostDrive::open(root);
}

HostDrive::HostDrive(int root_fd, std::string root) : root_fd_(root_fd), root_(std::move(root)) {}

HostDrive::~HostDrive() {
  ::close(root_fd_);
}

std::string HostDrive::full_path(const std::string& rel) const {
  if (rel.empty()) return root_;
  return root_ == "/" ? "/" + rel : root_ + "/" + rel;
}

std::string HostDrive::child_rel(const Listing& l, const std::string& host) {
  return l.rel.empty() ? host : l.rel + "/" + host;
}

// Makes path_ the full host path of an entry, and rel_at_ the start of its path below the root
// (full_path(child_rel(l, e.host)) without building either).
void HostDrive::point_at(const Listing& l, const Entry& e) {
  path_.assign(root_);
  if (root_ != "/") path_ += '/';
  rel_at_ = path_.size();
  if (!l.rel.empty()) {
    path_ += l.rel;
    path_ += '/';
  }
  path_ += e.host;
}

// Opens a path below the root; the kernel refuses any resolution that would leave it (a link
// pointing outside, an absolute link). Returns the descriptor or -errno.
int HostDrive::open_beneath(const std::string& rel, int flags, mode_t mode) const {
  open_how how{};
  how.flags = uint64_t(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, root_fd_, rel_or_dot(rel), &how, sizeof how);
  if (fd >= 0) return int(fd);
  if (errno != ENOSYS) return -errno;
  // Kernels without openat2: open, then check where the descriptor really is.
  const int plain = openat(root_fd_, rel_or_dot(rel), flags, mode);
  if (plain < 0) return -errno;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", plain);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n > 0) {
    const std::string where(target, size_t(n));
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    if (where == root_ || where.compare(0, prefix.size(), prefix) == 0) return plain;
  }
  ::close(plain);
  return -EXDEV;
}

int HostDrive::open_parent(const Listing& l) const {
  return open_beneath(l.rel, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// --- Listings ---

Status HostDrive::listing_for(const DosPath& dir, Listing*& out) {
  auto get = [this](const DosPath& path, const std::string& rel) -> Listing* {
    if (auto it = keys_.find(path); it != keys_.end()) {
      Listing* l = listings_[it->second].get();
      if (l->rel != rel) {  // the DOS name now stands for another host directory
        const uint32_t key = l->key;
        *l = Listing{};
        l->path = path;
        l->rel = rel;
        l->key = key;
      }
      return l;
    }
    auto l = std::make_unique<Listing>();
    l->path = path;
    l->rel = rel;
    l->key = uint32_t(listings_.size());
    keys_[path] = l->key;
    listings_.push_back(std::move(l));
    return listings_.back().get();
  };
  Listing* cur = get(DosPath{}, std::string());
  Status s = refresh(*cur);
  if (!s.ok()) return s;
  DosPath path;
  for (const std::string& name : dir) {
    auto it = cur->by_dos.find(name);
    if (it == cur->by_dos.end() || !cur->entries[it->second].dir) {
      return Status::fail(err::kPathNotFound);
    }
    path.push_back(name);
    Listing* next = get(path, child_rel(*cur, cur->entries[it->second].host));
    s = refresh(*next);
    if (!s.ok()) return s;
    cur = next;
  }
  out = cur;
  return Status::success();
}

Status HostDrive::refresh(Listing& l) {
  if (l.gone) return Status::fail(err::kPathNotFound);
  struct stat st {};
  if (fstatat(root_fd_, rel_or_dot(l.rel), &st, 0) != 0) {
    return errno_status(errno, err::kPathNotFound, false);
  }
  if (!S_ISDIR(st.st_mode)) return Status::fail(err::kPathNotFound);
  if (l.scanned && st.st_mtim.tv_sec == l.mtime_sec && st.st_mtim.tv_nsec == l.mtime_nsec &&
      st.st_ino == l.ino && st.st_dev == l.dev) {
    return Status::success();
  }
  return scan(l);
}

// Is a directory entry a regular file or directory DOS may see? Links are followed beneath the
// root only, and a link to a directory that holds the link (a loop) is hidden.
bool HostDrive::visible(int dir_fd, const Listing& l, const std::string& name, unsigned char type,
                        bool& is_dir) {
  if (type == DT_REG || type == DT_DIR) {
    is_dir = type == DT_DIR;
    return true;
  }
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    is_dir = S_ISDIR(st.st_mode);
    return true;
  }
  if (!S_ISLNK(st.st_mode)) return false;
  const int fd = open_beneath(child_rel(l, name), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return false;
  if (S_ISREG(st.st_mode)) {
    is_dir = false;
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  // The link's own directory and each directory above it up to the root.
  std::string up = l.rel;
  for (;;) {
    struct stat a {};
    if (fstatat(root_fd_, rel_or_dot(up), &a, 0) == 0 && a.st_dev == st.st_dev &&
        a.st_ino == st.st_ino) {
      return false;
    }
    if (up.empty()) break;
    up = parent_rel(up);
  }
  is_dir = true;
  return true;
}

Status HostDrive::scan(Listing& l) {
  const int fd = open_beneath(l.rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_status(-fd, err::kPathNotFound, false);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return errno_status(e, err::kPathNotFound, false);
  }
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    const int e = errno;
    ::close(fd);
    return errno_status(e, err::kPathNotFound, false);
  }
  // Slots the listing has are marked where the host still has their names; new names get new
  // slots (dead until named), in the host's order.
  const size_t known = l.entries.size();
  std::vector<bool> still(known);
  std::vector<size_t> returning;  // dead slots whose names are back, in the host's order
  std::vector<std::string> need;  // host names without a DOS name yet
  while (dirent* de = readdir(d)) {
    const char* raw = de->d_name;
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    std::string name = raw;
    bool is_dir = false;
    if (!visible(dirfd(d), l, name, de->d_type, is_dir)) continue;
    const auto [it, fresh] = l.by_host.try_emplace(name, l.entries.size());
    if (fresh) {
      need.push_back(name);
      l.entries.push_back(Entry{std::move(name), std::string(), is_dir, false});
    } else {
      Entry& e = l.entries[it->second];
      still[it->second] = true;
      if (!e.alive) returning.push_back(it->second);
      e.dir = is_dir;  // what a living entry is now; a dead one becomes it if it comes back
    }
  }
  closedir(d);

  // Entries still there keep their DOS names; a name that comes back takes its old DOS name
  // when it is free; new names get theirs in bytewise order.
  l.by_dos.clear();
  l.by_dos.reserve(l.entries.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < known; ++i) {
    Entry& e = l.entries[i];
    if (!e.alive) continue;
    e.alive = still[i];
    if (!e.alive) continue;
    l.by_dos[e.dos] = i;
    taken.insert(e.dos);
  }
  for (const size_t i : returning) {
    Entry& e = l.entries[i];
    if (taken.count(e.dos)) {
      need.push_back(e.host);
      continue;
    }
    e.alive = true;
    l.by_dos[e.dos] = i;
    taken.insert(e.dos);
  }
  for (auto& [host, dos] : assign_dos_names(std::move(need), taken)) {
    const size_t i = l.by_host.find(host)->second;
    Entry& e = l.entries[i];
    e.dos = std::move(dos);
    e.alive = true;
    l.by_dos[e.dos] = i;
  }
  l.mtime_sec = st.st_mtim.tv_sec;
  l.mtime_nsec = st.st_mtim.tv_nsec;
  l.ino = st.st_ino;
  l.dev = st.st_dev;
  l.scanned = true;
  return Status::success();
}

void HostDrive::add_entry(Listing& l, const std::string& host, const std::string& dos, bool dir) {
  size_t i;
  if (auto it = l.by_host.find(host); it != l.by_host.end()) {
    i = it->second;
  } else {
    i = l.entries.size();
    l.by_host[host] = i;
    l.entries.push_back(Entry{host, std::string(), false, false});
  }
  Entry& e = l.entries[i];
  if (e.alive) l.by_dos.erase(e.dos);
  e.dos = dos;
  e.dir = dir;
  e.alive = true;
  l.by_dos[dos] = i;
}

void HostDrive::drop_entry(Listing& l, size_t index) {
  Entry& e = l.entries[index];
  if (!e.alive) return;
  e.alive = false;
  l.by_dos.erase(e.dos);
}

// After a change of our own: the directory's new time is no reason to read it again.
void HostDrive::note_change(Listing& l, int dir_fd) {
  struct stat st {};
  if (fstat(dir_fd, &st) != 0) {
    l.scanned = false;
    return;
  }
  l.mtime_sec = st.st_mtim.tv_sec;
  l.mtime_nsec = st.st_mtim.tv_nsec;
}

void HostDrive::forget_listings_under(const DosPath& path) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    const DosPath& p = it->first;
    if (p.size() >= path.size() && std::equal(path.begin(), path.end(), p.begin())) {
      listings_[it->second]->gone = true;
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

Status HostDrive::locate(const DosPath& path, Listing*& parent, size_t& index) {
  if (path.empty()) return Status::fail(err::kFileNotFound);
  const DosPath dir(path.begin(), path.end() - 1);
  Status s = listing_for(dir, parent);
  if (!s.ok()) return s;
  auto it = parent->by_dos.find(path.back());
  if (it == parent->by_dos.end()) return Status::fail(err::kFileNotFound);
  index = it->second;
  return Status::success();
}

// --- Attributes ---

uint8_t HostDrive::stored_bits(const std::string& rel, bool& present) const {
  return read_stored_bits(full_path(rel).c_str(), present);
}

Status HostDrive::store_bits(const std::string& rel, uint8_t bits, bool dir, bool present) {
  const std::string v = attribute_value(bits, dir);
  const int flags = present ? XATTR_REPLACE : 0;
  if (setxattr(full_path(rel).c_str(), kAttributeXattr, v.data(), v.size(), flags) == 0) {
    return Status::success();
  }
  if (errno == EROFS || errno == EIO) return errno_status(errno, err::kAccessDenied, true);
  if (present && errno == ENODATA) return store_bits(rel, bits, dir, false);
  return Status::fail(err::kAccessDenied);
}

// The entry as the host has it now, its links followed, every answer asked of the host.
Status HostDrive::describe(const Listing& l, const Entry& e, DirEntry& out, Detail detail) {
  point_at(l, e);
  HostStat st;
  if (!host_stat(root_fd_, path_.c_str() + rel_at_, 0, st)) {
    return errno_status(errno, err::kFileNotFound, false);
  }
  if (!S_ISDIR(st.mode) && !S_ISREG(st.mode)) return Status::fail(err::kFileNotFound);
  describe_status(e, st, ModeRule{}, detail, out);
  return Status::success();
}

// An entry on a search's way through its listing. An entry that is still what the listing
// holds, a regular file or a directory itself (not through a link), is described from one look
// at it: the directory's state cannot change that answer. Anything else (gone, of another
// kind, a link, whose target may have moved) is looked up the whole way, the directory first.
Status HostDrive::describe_listed(Listing& l, size_t index, DirEntry& out) {
  {
    const Entry& e = l.entries[index];
    point_at(l, e);
    HostStat st;
    if (host_stat(root_fd_, path_.c_str() + rel_at_, AT_SYMLINK_NOFOLLOW, st) &&
        (e.dir ? S_ISDIR(st.mode) : S_ISREG(st.mode))) {
      describe_status(e, st, l.mode_rule, Detail::kAll, out);
      return Status::success();
    }
  }
  Status s = refresh(l);  // may add entries: l.entries moves
  if (s.is_critical()) return s;
  if (!s.ok()) return Status::fail(err::kNoMoreFiles);
  const Entry& e = l.entries[index];
  if (!e.alive) return Status::fail(err::kFileNotFound);
  return describe(l, e, out);
}

// The DOS entry of a host regular file or directory (the entry last pointed at).
void HostDrive::describe_status(const Entry& e, const HostStat& st, const ModeRule& rule,
                                Detail detail, DirEntry& out) {
  const bool dir = S_ISDIR(st.mode);
  out = DirEntry{};
  to_fcb_name(e.dos, out.name);
  bool present = false;
  const uint8_t stored =
      dir || detail == Detail::kAll ? read_stored_bits(path_.c_str(), present) : 0;
  if (dir) {
    out.attr = uint8_t(attr::kDirectory | (present ? stored : kDirectoryDefaultBits));
  } else {
    out.attr = present ? uint8_t(stored & ~attr::kReadOnly) : kFileDefaultBits;
    if (write_refused(st, rule)) out.attr |= attr::kReadOnly;
    out.size = st.size > kLargestDosSize ? kLargestDosSize : uint32_t(st.size);
  }
  if (!e.host.empty() && e.host[0] == '.') out.attr |= attr::kHidden;
  host_time_to_dos(st.mtime, out.date, out.time);
}

// Is writing to the regular file (the entry last pointed at) refused? Without any write bit it
// is. Otherwise, where the mode rule holds, the owner and mode bits decide as the kernel's own
// check does; in every case they cannot settle (a file of another owner that its group or
// others may write, where an access control list may decide; ids without a mapping; a file
// system the rule was not taken on) the host is asked.
bool HostDrive::write_refused(const HostStat& st, const ModeRule& rule) {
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
  return faccessat(root_fd_, path_.c_str() + rel_at_, W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM);
}

// Takes the mode rule for a search through the listing: it holds on a writable file system
// that leaves access to the mode bits, for a process whose file user id and capability are
// known, where no security module checks accesses of its own.
void HostDrive::take_mode_rule(Listing& l) {
  l.mode_rule = ModeRule{};
  if (host_facts().access_checking_module) return;
  ModeRule rule;
  if (!read_permission_override(rule.overrides)) return;
  rule.fsuid = uid_t(setfsuid(uid_t(-1)));  // an invalid id changes nothing and tells the id
  const int fd = l.rel.empty() ? root_fd_ : open_beneath(l.rel, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct statfs fs {};
  HostStat st;
  if (fstatfs(fd, &fs) == 0 && (fs.f_flags & kStatfsFlagsValid) && !(fs.f_flags & ST_RDONLY) &&
      std::find(std::begin(kModeRuleFileSystems), std::end(kModeRuleFileSystems),
                uint32_t(fs.f_type)) != std::end(kModeRuleFileSystems) &&
      host_stat(fd, "", AT_EMPTY_PATH, st)) {
    rule.applies = true;
    rule.dev = st.dev;
    l.mode_rule = rule;
  }
  if (fd != root_fd_) ::close(fd);
}

Status HostDrive::describe_directory(const std::string& rel, const char* name, DirEntry& out) {
  struct stat st {};
  if (fstatat(root_fd_, rel_or_dot(rel), &st, 0) != 0) {
    return errno_status(errno, err::kPathNotFound, false);
  }
  out = DirEntry{};
  to_fcb_name(name, out.name);
  out.attr = attr::kDirectory;
  host_time_to_dos(st.st_mtim, out.date, out.time);
  return Status::success();
}

// --- Drive services ---

Status HostDrive::open_directory(const DosPath& dir, uint32_t& key) {
  Listing* l = nullptr;
  Status s = listing_for(dir, l);
  if (!s.ok()) return s;
  key = l->key;
  return Status::success();
}

// A search starts on the directory as it is now; on its way it looks at the directory again
// only where an entry may have changed with it (describe_listed; a dead slot whose name may have
// come back), and at the end of the listing, where the entries the host added meanwhile follow.
Status HostDrive::read_directory(uint32_t key, uint32_t& index, DirEntry& out) {
  if (key >= listings_.size()) return Status::fail(err::kNoMoreFiles);
  Listing& l = *listings_[key];
  const bool start = index == 0;
  Status s;
  if (start || l.gone || !l.scanned) {
    s = refresh(l);
    if (s.is_critical()) return s;
    if (!s.ok()) return Status::fail(err::kNoMoreFiles);
    if (start) take_mode_rule(l);
  }
  const uint64_t dots = l.path.empty() ? 0 : 2;  // "." and ".." of a subdirectory
  for (uint64_t i = index;; ++i) {
    if (i >= dots && i - dots >= l.entries.size()) {
      const size_t listed = l.entries.size();
      s = refresh(l);
      if (s.is_critical()) return s;
      if (!s.ok() || l.entries.size() == listed) return Status::fail(err::kNoMoreFiles);
    }
    if (i < dots) {
      s = describe_directory(i == 0 ? l.rel : parent_rel(l.rel), i == 0 ? "." : "..", out);
    } else {
      const size_t at = size_t(i - dots);
      if (!l.entries[at].alive) {
        s = refresh(l);
        if (s.is_critical()) return s;
        if (!s.ok()) return Status::fail(err::kNoMoreFiles);
        if (!l.entries[at].alive) continue;
      }
      s = describe_listed(l, at, out);
      if (s.error == err::kNoMoreFiles) return s;
    }
    if (s.is_critical()) return s;
    if (s.ok()) {
      index = uint32_t(i);
      return s;
    }
  }
}

Status HostDrive::stat(const DosPath& path, DirEntry& out) {
  if (path.empty()) return describe_directory(std::string(), "", out);
  Listing* l = nullptr;
  size_t i = 0;
  Status s = locate(path, l, i);
  if (!s.ok()) return s;
  return describe(*l, l->entries[i], out);
}

Status HostDrive::open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) {
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const uint8_t access = mode & 0x07;
  if (access > 2) return Status::fail(err::kInvalidAccess);
  Listing* l = nullptr;
  size_t i = 0;
  Status s = locate(path, l, i);
  if (!s.ok()) return s;
  DirEntry info;
  s = describe(*l, l->entries[i], info, Detail::kAccess);
  if (!s.ok()) return s;
  if (info.attr & attr::kDirectory) return Status::fail(err::kAccessDenied);
  if (access != 0 && (info.attr & attr::kReadOnly)) return Status::fail(err::kAccessDenied);
  const int fd = open_beneath(child_rel(*l, l->entries[i].host),
                              kAccess[access] | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno_status(-fd, err::kFileNotFound, access != 0);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::fail(err::kAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out = std::make_unique<HostFile>(fd);
  return Status::success();
}

Status HostDrive::create_file(const DosPath& path, uint8_t attributes, const std::string& name_hint,
                              std::unique_ptr<File>& out) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Listing* l = nullptr;
  Status s = listing_for(DosPath(path.begin(), path.end() - 1), l);
  if (!s.ok()) return s;
  const std::string& name = path.back();
  // DOS marks every new file for backup.
  const uint8_t bits = (attributes & (attr::kHidden | attr::kSystem)) | attr::kArchive;
  int fd = -1;
  std::string host;
  if (auto it = l->by_dos.find(name); it != l->by_dos.end()) {
    const Entry& e = l->entries[it->second];
    DirEntry info;
    s = describe(*l, e, info, Detail::kAccess);
    if (!s.ok()) return s;
    if (info.attr & (attr::kDirectory | attr::kReadOnly)) return Status::fail(err::kAccessDenied);
    fd = open_beneath(child_rel(*l, e.host), O_RDWR | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno_status(-fd, err::kAccessDenied, true);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::fail(err::kAccessDenied);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    host = e.host;
  } else {
    const int dir_fd = open_parent(*l);
    if (dir_fd < 0) return errno_status(-dir_fd, err::kPathNotFound, true);
    std::vector<std::string> candidates;
    if (!name_hint.empty() && !l->by_host.count(name_hint) && host_name_suits(name_hint, name)) {
      candidates.push_back(name_hint);
    }
    candidates.push_back(host_name_for(name));
    candidates.push_back(name);
    int e = EEXIST;
    for (const std::string& c : candidates) {
      if (auto it = l->by_host.find(c); it != l->by_host.end() && l->entries[it->second].alive) {
        continue;  // a host name DOS sees under another name
      }
      fd = openat(dir_fd, c.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  kNewFileMode);
      if (fd >= 0) {
        host = c;
        break;
      }
      e = errno;
      if (e != EEXIST) break;
    }
    if (fd < 0) {
      ::close(dir_fd);
      return errno_status(e, err::kAccessDenied, true);
    }
    add_entry(*l, host, name, false);
    note_change(*l, dir_fd);
    ::close(dir_fd);
  }
  // The attributes asked for: read-only through the permissions (the handle stays writable),
  // the others in the extended attribute where the host can keep it.
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    const mode_t m =
        (attributes & attr::kReadOnly) ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
    if ((m & 07777) != (st.st_mode & 07777)) fchmod(fd, m & 07777);
  }
  const uint8_t want = host[0] == '.' ? uint8_t(bits & ~attr::kHidden) : bits;
  if (want != kFileDefaultBits) {
    const std::string v = attribute_value(want, false);
    fsetxattr(fd, kAttributeXattr, v.data(), v.size(), 0);
  } else {
    fremovexattr(fd, kAttributeXattr);
  }
  out = std::make_unique<HostFile>(fd);
  return Status::success();
}

Status HostDrive::remove_file(const DosPath& path) {
  Listing* l = nullptr;
  size_t i = 0;
  Status s = locate(path, l, i);
  if (!s.ok()) return s;
  DirEntry info;
  s = describe(*l, l->entries[i], info, Detail::kAccess);
  if (!s.ok()) return s;
  if (info.attr & (attr::kDirectory | attr::kReadOnly)) return Status::fail(err::kAccessDenied);
  const int dir_fd = open_parent(*l);
  if (dir_fd < 0) return errno_status(-dir_fd, err::kPathNotFound, true);
  if (unlinkat(dir_fd, l->entries[i].host.c_str(), 0) != 0) {
    const int e = errno;
    ::close(dir_fd);
    return errno_status(e, err::kFileNotFound, true);
  }
  drop_entry(*l, i);
  note_change(*l, dir_fd);
  ::close(dir_fd);
  return Status::success();
}

Status HostDrive::rename(const DosPath& from, const DosPath& to) {
  if (from.empty() || to.empty()) return Status::fail(err::kAccessDenied);
  Listing* fl = nullptr;
  size_t fi = 0;
  Status s = locate(from, fl, fi);
  if (!s.ok()) return s;
  Listing* tl = nullptr;
  s = listing_for(DosPath(to.begin(), to.end() - 1), tl);
  if (!s.ok()) return s;
  const Entry e = fl->entries[fi];
  if (!e.alive) return Status::fail(err::kFileNotFound);
  const std::string& name = to.back();
  if (tl->by_dos.count(name)) return Status::fail(err::kAccessDenied);
  if (e.dir && to.size() > from.size() && std::equal(from.begin(), from.end(), to.begin())) {
    return Status::fail(err::kAccessDenied);  // into itself
  }
  // A move that keeps the DOS name keeps the host name (long names survive); a new DOS name is
  // given in lower case.
  std::vector<std::string> candidates;
  if (name == from.back()) candidates.push_back(e.host);
  candidates.push_back(host_name_for(name));
  candidates.push_back(name);
  const int ffd = open_parent(*fl);
  if (ffd < 0) return errno_status(-ffd, err::kPathNotFound, true);
  const int tfd = open_parent(*tl);
  if (tfd < 0) {
    ::close(ffd);
    return errno_status(-tfd, err::kPathNotFound, true);
  }
  int result = -1, error = EEXIST;
  std::string host;
  for (const std::string& c : candidates) {
    if (auto it = tl->by_host.find(c); it != tl->by_host.end() && tl->entries[it->second].alive &&
                                       !(tl == fl && it->second == fi)) {
      continue;
    }
    result = renameat2(ffd, e.host.c_str(), tfd, c.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {  // a file system without the no-replace form
      struct stat st {};
      if (fstatat(tfd, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        result = renameat(ffd, e.host.c_str(), tfd, c.c_str());
      }
    }
    if (result == 0) {
      host = c;
      break;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  if (result != 0) {
    ::close(ffd);
    ::close(tfd);
    return errno_status(error, err::kFileNotFound, true);
  }
  drop_entry(*fl, fi);
  note_change(*fl, ffd);
  add_entry(*tl, host, name, e.dir);
  note_change(*tl, tfd);
  ::close(ffd);
  ::close(tfd);
  if (e.dir) forget_listings_under(from);
  return Status::success();
}

Status HostDrive::make_directory(const DosPath& path) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Listing* l = nullptr;
  Status s = listing_for(DosPath(path.begin(), path.end() - 1), l);
  if (!s.ok()) return s;
  const std::string& name = path.back();
  if (l->by_dos.count(name)) return Status::fail(err::kAccessDenied);
  const int dir_fd = open_parent(*l);
  if (dir_fd < 0) return errno_status(-dir_fd, err::kPathNotFound, true);
  int error = EEXIST;
  for (const std::string& c : {host_name_for(name), name}) {
    if (auto it = l->by_host.find(c); it != l->by_host.end() && l->entries[it->second].alive) {
      continue;
    }
    if (mkdirat(dir_fd, c.c_str(), kNewDirectoryMode) == 0) {
      add_entry(*l, c, name, true);
      note_change(*l, dir_fd);
      ::close(dir_fd);
      return Status::success();
    }
    error = errno;
    if (error != EEXIST) break;
  }
  ::close(dir_fd);
  return errno_status(error, err::kPathNotFound, true);
}

Status HostDrive::remove_directory(const DosPath& path) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Listing* l = nullptr;
  size_t i = 0;
  Status s = locate(path, l, i);
  if (s.error == err::kFileNotFound) return Status::fail(err::kPathNotFound);
  if (!s.ok()) return s;
  DirEntry info;
  s = describe(*l, l->entries[i], info);
  if (!s.ok()) return s;
  if (!(info.attr & attr::kDirectory) || (info.attr & attr::kReadOnly)) {
    return Status::fail(err::kAccessDenied);
  }
  const int dir_fd = open_parent(*l);
  if (dir_fd < 0) return errno_status(-dir_fd, err::kPathNotFound, true);
  if (unlinkat(dir_fd, l->entries[i].host.c_str(), AT_REMOVEDIR) != 0) {
    const int e = errno;
    ::close(dir_fd);
    return errno_status(e == ENOTDIR ? EACCES : e, err::kPathNotFound, true);
  }
  drop_entry(*l, i);
  note_change(*l, dir_fd);
  ::close(dir_fd);
  forget_listings_under(path);
  return Status::success();
}

Status HostDrive::set_attributes(const DosPath& path, uint8_t attributes) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Listing* l = nullptr;
  size_t i = 0;
  Status s = locate(path, l, i);
  if (!s.ok()) return s;
  const Entry e = l->entries[i];
  DirEntry info;
  s = describe(*l, e, info, Detail::kAccess);
  if (!s.ok()) return s;
  const uint8_t a = attributes & kSettableBits;
  const bool dot = e.host[0] == '.';
  if (dot && !(a & attr::kHidden)) return Status::fail(err::kAccessDenied);
  const std::string rel = child_rel(*l, e.host);
  bool present = false;
  const uint8_t old = stored_bits(rel, present);
  uint8_t want =
      a & uint8_t(attr::kHidden | attr::kSystem | attr::kArchive | (e.dir ? attr::kReadOnly : 0));
  if (dot) want &= uint8_t(~attr::kHidden);
  const uint8_t fallback = e.dir ? kDirectoryDefaultBits : kFileDefaultBits;
  const bool store = present ? old != want : want != fallback;
  if (store) {
    s = store_bits(rel, want, e.dir, present);
    if (!s.ok()) return s;
  }
  if (!e.dir && bool(a & attr::kReadOnly) != bool(info.attr & attr::kReadOnly)) {
    struct stat st {};
    int r = fstatat(root_fd_, rel.c_str(), &st, 0);
    if (r == 0) {
      const mode_t m = (a & attr::kReadOnly) ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
      r = fchmodat(root_fd_, rel.c_str(), m & 07777, 0);
    }
    if (r != 0) {
      const int error = errno;
      if (store) {  // nothing of a refused change is kept
        const std::string full = full_path(rel);
        if (present) {
          const std::string v = attribute_value(old, e.dir);
          setxattr(full.c_str(), kAttributeXattr, v.data(), v.size(), 0);
        } else {
          removexattr(full.c_str(), kAttributeXattr);
        }
      }
      return errno_status(error, err::kFileNotFound, true);
    }
  }
  return Status::success();
}

Status HostDrive::free_space(FreeSpace& out) {
  struct statvfs vfs {};
  if (statvfs(root_.c_str(), &vfs) != 0) return errno_status(errno, err::kInvalidDrive, false);
  const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  const uint64_t total = uint64_t(vfs.f_blocks) * unit;
  const uint64_t avail = uint64_t(vfs.f_bavail) * unit;
  uint16_t spc = 1;
  while (spc < kMaxSectorsPerCluster &&
         total / (uint64_t(spc) * kFreeSpaceSectorSize) > kMaxClusters) {
    spc = uint16_t(spc * 2);
  }
  const uint64_t cluster = uint64_t(spc) * kFreeSpaceSectorSize;
  out.sectors_per_cluster = spc;
  out.bytes_per_sector = kFreeSpaceSectorSize;
  out.total_clusters = uint16_t(std::min(total / cluster, kMaxClusters));
  out.free_clusters = uint16_t(std::min<uint64_t>(avail / cluster, out.total_clusters));
  return Status::success();
}

std::optional<std::string> HostDrive::host_path(const DosPath& path) {
  if (path.empty()) return root_;
  Listing* l = nullptr;
  size_t i = 0;
  if (!locate(path, l, i).ok()) return std::nullopt;
  return full_path(child_rel(*l, l->entries[i].host));
}

std::optional<DosPath> HostDrive::dos_path_of_host(const std::string& host_path) {
  char* real = realpath(host_path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  const std::string where = real;
  ::free(real);
  if (where == root_) return DosPath{};
  const std::string prefix = root_ == "/" ? root_ : root_ + "/";
  if (where.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  DosPath path;
  size_t start = prefix.size();
  while (start < where.size()) {
    size_t end = where.find('/', start);
    if (end == std::string::npos) end = where.size();
    const std::string host = where.substr(start, end - start);
    start = end + 1;
    Listing* l = nullptr;
    if (!listing_for(path, l).ok()) return std::nullopt;
    auto it = l->by_host.find(host);
    if (it == l->by_host.end() || !l->entries[it->second].alive || !l->entries[it->second].dir) {
      return std::nullopt;
    }
    path.push_back(l->entries[it->second].dos);
  }
  if (join_dos_path(path).size() > size_t(kMaxPathAfterRoot)) return std::nullopt;
  return path;
}

}  // namespace pc

/*
 * Opens and examines host files by paths relative to one root directory, and translates host
 * errors and times to and from DOS forms. HostRoot keeps the root as an O_PATH descriptor, and its
 * opens all pass through open_beneath, which answers EXDEV for a path that leads outside.
 * open_regular builds on that, admits regular files only and turns errno into a Status through
 * errno_status, so errno has to survive until then.
 */
#include "pc/drives/host/host_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "pc/base/dos_time.h"

namespace pc {

namespace {

// Attributes and device numbers need no bit here: statx fills them in regardless.
constexpr unsigned kStatxWanted =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_MTIME | STATX_SIZE;

}  // namespace

// The caller picks `not_found` for a missing name; a link loop or a path leaving the root (EXDEV)
// looks just as missing to DOS. `write` matters for EIO only.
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

// "a/b/c" gives "a/b"; a name without a slash gives "", the root.
std::string parent_rel(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

bool host_stat(int dir_fd, const char* path, int flags, HostStat& out) {
  struct statx sx {};
  if (statx(dir_fd, path, flags, kStatxWanted, &sx) == 0) {
    out.mode = sx.stx_mode;
    out.uid = sx.stx_uid;
    out.gid = sx.stx_gid;
    out.size = sx.stx_size;
    out.mtime = timespec{time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    // A clear immutable bit means something only where the mask says the file system reports it.
    out.immutable_known = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
    out.immutable = (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    return true;
  }
  // Only a statx that is absent or forbidden leads to fstatat; other errors are the answer for the
  // path itself.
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

void host_time_to_dos(const timespec& ts, uint16_t& date, uint16_t& time) {
  local_to_dos(host_local_seconds(ts.tv_sec), date, time);
}

timespec dos_time_to_host(uint16_t date, uint16_t time) {
  return timespec{host_time_from_local(local_from_dos(date, time)), 0};
}

std::optional<HostRoot> HostRoot::open(const std::string& root) {
  // Resolved links give path_ the form /proc/self/fd reports, which open_beneath compares with
  // when openat2 is absent.
  char* real = realpath(root.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string real_root = real;
  ::free(real);
  UniqueFd fd(::open(real_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return HostRoot(std::move(fd), std::move(real_root));
}

std::string HostRoot::full_path(const std::string& rel) const {
  if (rel.empty()) return path_;
  return path_ == "/" ? "/" + rel : path_ + "/" + rel;
}

bool HostRoot::stat_below(const std::string& rel, struct stat& out) const {
  // fstatat refuses an empty path without AT_EMPTY_PATH, so the root is read from its descriptor.
  return (rel.empty() ? fstat(fd_.get(), &out) : fstatat(fd_.get(), rel.c_str(), &out, 0)) == 0;
}

std::string descriptor_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

UniqueFd HostRoot::open_beneath(const std::string& rel, int flags, mode_t mode) const {
  open_how how{};
  how.flags = uint64_t(flags);
  // openat2 fails with EINVAL when a mode comes without a creating flag.
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, fd_.get(), rel_or_dot(rel), &how, sizeof how);
  if (fd >= 0) return UniqueFd(int(fd));
  if (errno != ENOSYS) return UniqueFd();
  // Kernels without openat2: a name to create is made in its directory, opened and checked
  // first; anything else is opened, then checked for where the descriptor really is.
  if (flags & O_CREAT) {
    // Checking after the open would be too late, as the file would already exist. For "a/b/c" this
    // opens "a/b", then creates "c" in it; the inner call has no O_CREAT, so it goes no deeper.
    const UniqueFd dir = open_directory(parent_rel(rel));
    if (!dir) return UniqueFd();
    const size_t slash = rel.rfind('/');
    return UniqueFd(
        openat(dir.get(), rel.c_str() + (slash == std::string::npos ? 0 : slash + 1), flags, mode));
  }
  UniqueFd plain(openat(fd_.get(), rel_or_dot(rel), flags, mode));
  if (!plain) return plain;
  char target[PATH_MAX];
  const ssize_t n = readlink(descriptor_path(plain.get()).c_str(), target, sizeof target - 1);
  if (n > 0) {
    // readlink writes no terminating NUL, so the length comes from n.
    const std::string where(target, size_t(n));
    const std::string inside = prefix();
    if (where == path_ || where.compare(0, inside.size(), inside) == 0) return plain;
  }
  // Closed before errno is set, since close may change errno.
  plain.reset();
  errno = EXDEV;
  return UniqueFd();
}

UniqueFd HostRoot::open_directory(const std::string& rel) const {
  return open_beneath(rel, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Status HostRoot::open_regular(const std::string& rel, int flags, uint16_t not_found, bool write,
                              UniqueFd& out, struct stat* seen) const {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling one; both are turned away below.
  UniqueFd fd = open_beneath(rel, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!fd) return errno_status(errno, not_found, write);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Status::fail(err::kAccessDenied);
  // Filled in even when the file is then refused for its type, whereas `out` changes on success
  // only.
  if (seen) *seen = st;
  if (!S_ISREG(st.st_mode)) return Status::fail(err::kAccessDenied);
  // O_NONBLOCK stays: reads and writes of a regular file take no notice of it, and a file
  // that answers one with EAGAIN loses it then (see HostFile).
  out = std::move(fd);
  return Status::success();
}

}  // namespace pc

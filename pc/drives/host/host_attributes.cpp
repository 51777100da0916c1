#include "pc/drives/host/host_attributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "pc/drives/host/host_root.h"

namespace pc {

namespace {

constexpr const char* kAttributeXattr = "user.DOSATTRIB";
constexpr size_t kXattrBuffer = 256;

// Reading an extended attribute relative to a directory descriptor (getxattrat, Linux 6.13): the
// system call's number, the same on every architecture that numbers its calls in common, and
// its argument block.
#ifdef SYS_getxattrat
constexpr long kGetxattratCall = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetxattratCall = 464;
#else
constexpr long kGetxattratCall = -1;
#endif
struct XattrArgs {
  uint64_t value;  // the buffer's address
  uint32_t size;   // its size
  uint32_t flags;  // 0 when reading
};
// Cleared when the kernel lacks the call (or a system call filter refuses it); the drive's
// workers read attributes too.
std::atomic<bool> getxattrat_works = kGetxattratCall >= 0;

// The bits of a "0x.." value; nullopt when the value is no such number.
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

std::string attribute_value(uint8_t bits, bool dir) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%x", unsigned(bits | (dir ? attr::kDirectory : 0)));
  return buf;
}

}  // namespace

uint8_t read_stored_bits(int dir_fd, const char* name, bool& present) {
  char buf[kXattrBuffer];
  ssize_t n = -1;
  if (name[0] == '\0') {
    // An O_PATH descriptor: its own path reaches the file without resolving a name again.
    n = getxattr(descriptor_path(dir_fd).c_str(), kAttributeXattr, buf, sizeof buf);
  } else {
    if (getxattrat_works) {
      XattrArgs args{uint64_t(reinterpret_cast<uintptr_t>(buf)), uint32_t(sizeof buf), 0};
      n = syscall(kGetxattratCall, dir_fd, name, AT_SYMLINK_NOFOLLOW, kAttributeXattr, &args,
                  sizeof args);
      if (n < 0 && (errno == ENOSYS || errno == EPERM)) getxattrat_works = false;
    }
    if (!getxattrat_works) {
      const std::string path = descriptor_path(dir_fd) + "/" + name;
      n = lgetxattr(path.c_str(), kAttributeXattr, buf, sizeof buf);
    }
  }
  present = false;
  if (n <= 0) return 0;
  const std::optional<uint8_t> bits = parse_attribute_value(buf, size_t(n));
  if (!bits) return 0;
  present = true;
  return *bits;
}

Status store_bits(const std::string& full, uint8_t bits, bool dir, bool present) {
  const std::string v = attribute_value(bits, dir);
  const int flags = present ? XATTR_REPLACE : 0;
  if (setxattr(full.c_str(), kAttributeXattr, v.data(), v.size(), flags) == 0) {
    return Status::success();
  }
  if (errno == EROFS || errno == EIO) return errno_status(errno, err::kAccessDenied, true);
  if (present && errno == ENODATA) return store_bits(full, bits, dir, false);
  return Status::fail(err::kAccessDenied);
}

void restore_bits(const std::string& full, uint8_t bits, bool dir, bool present) {
  if (present) {
    const std::string v = attribute_value(bits, dir);
    setxattr(full.c_str(), kAttributeXattr, v.data(), v.size(), 0);
  } else {
    removexattr(full.c_str(), kAttributeXattr);
  }
}

void mark_archive(int fd) {
  char buf[kXattrBuffer];
  const ssize_t n = fgetxattr(fd, kAttributeXattr, buf, sizeof buf);
  if (n <= 0) return;
  const std::optional<uint8_t> bits = parse_attribute_value(buf, size_t(n));
  if (!bits || (*bits & attr::kArchive)) return;
  const std::string v = attribute_value(uint8_t(*bits | attr::kArchive), false);
  fsetxattr(fd, kAttributeXattr, v.data(), v.size(), 0);
}

bool set_new_file_bits(int fd, uint8_t bits, bool fresh) {
  if (bits != kFileDefaultBits) {
    const std::string v = attribute_value(bits, false);
    return fsetxattr(fd, kAttributeXattr, v.data(), v.size(), 0) == 0 && (bits & attr::kArchive);
  }
  return fresh || fremovexattr(fd, kAttributeXattr) == 0 || errno == ENODATA;
}

}  // namespace pc

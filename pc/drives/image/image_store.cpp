#include "pc/drives/image/image_store.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/base/host_bytes.h"

namespace pc {

namespace {

// What tells a change of the file on the host: its size and modification time.
struct HostStamp {
  // Equality covers the three fields together, so a change that keeps the size still shows through
  // the time, down to the nanosecond part.
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const HostStamp&) const = default;
};

HostStamp stamp_of(const struct stat& st) {
  return {uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

class HostImage : public ImageStore {
 public:
  HostImage(int fd, const struct stat& st, bool writable)
      : fd_(fd),
        size_(uint64_t(st.st_size)),
        writable_(writable),
        stamp_(stamp_of(st)),
        id_(uint64_t(st.st_dev), uint64_t(st.st_ino)) {}
  // The store owns the descriptor from construction on, so nothing else may close it.
  ~HostImage() override { ::close(fd_); }
  uint64_t size() const override { return size_; }
  bool writable() const override { return writable_; }

  bool read(uint64_t offset, uint8_t* buf, size_t n) override {
    if (!in_range(offset, n)) return false;
    return transfer(offset, n, [&](size_t done, size_t left, off_t at) {
      return ::pread(fd_, buf + done, left, at);
    });
  }

  bool write(uint64_t offset, const uint8_t* buf, size_t n) override {
    if (!writable_ || !in_range(offset, n)) return false;
    // Set before the transfer, because a write that fails halfway may still have moved the
    // modification time, and settle() must then take a new stamp.
    wrote_ = true;
    return transfer(offset, n, [&](size_t done, size_t left, off_t at) {
      return ::pwrite(fd_, buf + done, left, at);
    });
  }

  bool write_pieces(uint64_t offset, const WritePiece* pieces, size_t count) override {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += pieces[i].size;
    if (!writable_ || !in_range(offset, total)) return false;
    wrote_ = true;
    iovec parts[kMaxParts];
    size_t first = 0, skip = 0;  // the piece the next transfer starts in, and its bytes done
    uint64_t at = offset;
    while (first < count) {
      // Steps over finished and empty pieces. Without this, a list of empty pieces would reach
      // pwritev(), whose result of 0 counts as a failure below.
      if (pieces[first].size == skip) {
        ++first;
        skip = 0;
        continue;
      }
      int n = 0;
      for (size_t i = first; i < count && n < kMaxParts; ++i, ++n) {
        // Only the piece that was cut short starts in its middle; the ones after it go out whole.
        const size_t from = i == first ? skip : 0;
        parts[n] = {const_cast<uint8_t*>(pieces[i].data) + from, pieces[i].size - from};
      }
      const ssize_t r = ::pwritev(fd_, parts, n, off_t(at));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      at += uint64_t(r);
      // With pieces of 512 and 1024 bytes and r = 700, the first round uses up 512 and moves on to
      // the second piece, and the next takes 188. The following transfer then starts 188 bytes
      // into that piece.
      for (size_t left = size_t(r); left > 0;) {  // steps over the bytes written
        const size_t step = std::min(left, pieces[first].size - skip);
        left -= step;
        skip += step;
        if (skip == pieces[first].size) {
          ++first;
          skip = 0;
        }
      }
    }
    return true;
  }

  bool copies_on_host() const override { return true; }

  // The host copies as far as it can between the two files; what it cannot (another file
  // system, a failure that the plain calls tell exactly, a source that ends) goes through a
  // buffer.
  Copy copy_from_host(uint64_t offset, int fd, uint64_t from, size_t n) override {
    if (!writable_ || !in_range(offset, n)) return Copy::kWriteFailed;
    wrote_ = true;
    size_t done = 0;
    while (done < n) {
      // Both offsets are handed over as local copies, so the call leaves the descriptors' own file
      // positions alone. They are worked out again from `done` in each round.
      loff_t in = loff_t(from + done), out = loff_t(offset + done);
      const ssize_t r = ::copy_file_range(fd, &in, fd_, &out, n - done, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += size_t(r);
    }
    // Takes over at the first byte the host did not copy. When everything was copied, the
    // remaining length is 0 and this returns kDone without reading or writing.
    return ImageStore::copy_from_host(offset + done, fd, from + done, n - done);
  }

  // The store's own writes moved the file's times: that is no change from outside. The file is
  // not asked for them here: once its times were asked for, the host gives its next write a
  // time of its own, with an update of the file's inode that costs each write more than the
  // write. The time now is kept instead: the file's change time (which no program can set
  // back) is at most that after these writes.
  void settle() override {
    if (!wrote_) return;
    wrote_ = false;
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return;
    own_until_ = now;
    own_since_stamp_ = true;
  }

  bool changed_on_host() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const HostStamp now = stamp_of(st);
    bool changed = now != stamp_;
    // After writes of its own: changed when the file changed after the last of them, or its
    // size is another (the store never changes it).
    if (own_since_stamp_) {
      own_since_stamp_ = false;
      const timespec& c = st.st_ctim;
      changed = now.size != stamp_.size || c.tv_sec > own_until_.tv_sec ||
                (c.tv_sec == own_until_.tv_sec && c.tv_nsec > own_until_.tv_nsec);
    }
    stamp_ = now;
    if (changed) size_ = now.size;
    return changed;
  }

  std::optional<std::pair<uint64_t, uint64_t>> identity() const override { return id_; }

 private:
  // Compares by subtraction, as offset + n could wrap round. With size 1000, offset 900 and n 200,
  // the room left is 100 and the range is refused; the first test keeps the subtraction from going
  // below zero.
  bool in_range(uint64_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }

  // Repeats op until n bytes are done. A result of 0 is a failure, since the loop would otherwise
  // never end; n = 0 succeeds without a call.
  template <typename Op>
  static bool transfer(uint64_t offset, size_t n, Op op) {
    size_t done = 0;
    while (done < n) {
      ssize_t r = op(done, n - done, off_t(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += size_t(r);
    }
    return true;
  }

  // IOV_MAX is the most pieces one call accepts, and 64 keeps the array on the stack small. Longer
  // lists take several calls.
  static constexpr int kMaxParts = std::min(IOV_MAX, 64);

  int fd_;
  uint64_t size_;
  bool writable_;
  HostStamp stamp_;
  bool wrote_ = false;  // written since the last settle()
  // The time after the store's last writes, and whether it wrote since the stamp was taken.
  timespec own_until_{};
  bool own_since_stamp_ = false;
  std::pair<uint64_t, uint64_t> id_;
};

class DyingStore : public ImageStore {
 public:
  DyingStore(std::unique_ptr<ImageStore> inner, uint32_t n) : inner_(std::move(inner)), left_(n) {}
  uint64_t size() const override { return inner_->size(); }
  bool writable() const override { return inner_->writable(); }
  bool read(uint64_t offset, uint8_t* buf, size_t n) override {
    return inner_->read(offset, buf, n);
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n) override {
    count();
    return inner_->write(offset, buf, n);
  }
  bool write_pieces(uint64_t offset, const WritePiece* pieces, size_t count) override {
    this->count();
    return inner_->write_pieces(offset, pieces, count);
  }
  bool copies_on_host() const override { return inner_->copies_on_host(); }
  Copy copy_from_host(uint64_t offset, int fd, uint64_t from, size_t n) override {
    count();
    return inner_->copy_from_host(offset, fd, from, n);
  }
  bool changed_on_host() override { return inner_->changed_on_host(); }
  void settle() override { inner_->settle(); }
  std::optional<std::pair<uint64_t, uint64_t>> identity() const override {
    return inner_->identity();
  }

 private:
  void count() {
    if (--left_ == 0) ::kill(::getpid(), SIGKILL);
  }
  std::unique_ptr<ImageStore> inner_;
  uint32_t left_;
};

}  // namespace

std::unique_ptr<ImageStore> killed_at_write(std::unique_ptr<ImageStore> inner, uint32_t n) {
  return std::make_unique<DyingStore>(std::move(inner), n);
}

// Stops at the first piece that fails, with the pieces before it already written.
bool ImageStore::write_pieces(uint64_t offset, const WritePiece* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!write(offset, pieces[i].data, pieces[i].size)) return false;
    offset += pieces[i].size;
  }
  return true;
}

ImageStore::Copy ImageStore::copy_from_host(uint64_t offset, int fd, uint64_t from, size_t n) {
  constexpr size_t kBounceSize = 64 * 1024;
  // No larger than the copy itself; with n = 0 it is empty and the loop below does not run.
  std::vector<uint8_t> bounce(std::min(n, kBounceSize));
  for (size_t done = 0; done < n;) {
    const size_t step = std::min(n - done, bounce.size());
    if (!read_host_file(fd, from + done, bounce.data(), step)) return Copy::kSourceFailed;
    if (!write(offset + done, bounce.data(), step)) return Copy::kWriteFailed;
    done += step;
  }
  return Copy::kDone;
}

bool read_host_file(int fd, uint64_t offset, uint8_t* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, buf + done, n - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += size_t(r);
  }
  // Reached early only at the end of the file: with n = 512 and 100 bytes left to read, the other
  // 412 become zeros.
  std::memset(buf + done, 0, n - done);
  return true;
}

std::unique_ptr<ImageStore> open_host_image(const std::string& path, std::string& error) {
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a refusal of write access leads to the read-only attempt. Other errors, such as a missing
  // file, are reported as they are.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a disk-image file";
    return nullptr;
  }
  return std::make_unique<HostImage>(fd, st, writable);
}

bool MemoryImage::read(uint64_t offset, uint8_t* buf, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n) std::memcpy(buf, bytes_.data() + offset, n);
  return true;
}

bool MemoryImage::write(uint64_t offset, const uint8_t* buf, size_t n) {
  if (!writable_ || offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n) std::memcpy(bytes_.data() + offset, buf, n);
  return true;
}

}  // namespace pc

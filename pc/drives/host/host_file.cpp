#include "pc/drives/host/host_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "pc/drives/host/host_attributes.h"
#include "pc/drives/host/host_root.h"
#include "pc/drives/pending_copies.h"

namespace pc {

namespace {

constexpr mode_t kPermissionBits = 0777;  // what a copy takes of its source

// The blocks of a file in which the host gets long runs of writes (see HostFile::write).
constexpr uint64_t kHostBlock = 64 * 1024;
// The shortest write whose end a file holds back, and where held bytes end at the latest (the
// last byte a DOS position reaches).
constexpr uint32_t kLongWrite = kHostBlock / 2;
constexpr uint64_t kLargestHeldEnd = 0xFFFFFFFFu;

// Counts the changes to host files that no handle can name (a create that cut a file, a
// program run, a key wait): a handle's own idea of where its file ends holds only while none
// came since. A change through a handle has the other handles of that file forget theirs.
uint64_t host_file_changes = 0;

bool is_full(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG;
}

// A write that failed after the program was told its bytes were written.
Status told_written_failure(int e) {
  return e == EIO || e == EROFS ? errno_status(e, err::kAccessDenied, true)
                                : Status::medium(crit::kWriteFault, true);
}

// The errors of copy_file_range that say only that it cannot copy between these two files.
bool copy_unsupported(int e) {
  return e == EXDEV || e == EINVAL || e == EOPNOTSUPP || e == ENOSYS;
}
constexpr size_t kLargestCopyCall = size_t(1) << 30;
constexpr size_t kBounceSize = 64 * 1024;

// A file is opened without blocking and keeps O_NONBLOCK, of which reads and writes of a
// regular file take no notice; a file system that does and answers EAGAIN has the descriptor
// wait from then on. False when the flag was not set (the EAGAIN is then an error).
bool stop_not_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The open files of every host drive (two drive letters may stand for one directory).
std::vector<HostFile*> open_host_files;

}  // namespace

class HostFile : public File {
 public:
  HostFile(UniqueFd fd, std::string host_name, std::shared_ptr<HostFiles> files,
           const struct stat* at_open, bool archive_marked, const struct stat* created)
      : fd_(std::move(fd)),
        host_name_(std::move(host_name)),
        files_(std::move(files)),
        archive_marked_(archive_marked) {
    if (at_open) at_open_ = *at_open;
    if (const struct stat* st = at_open ? at_open : created) {
      identity_ = std::make_pair(uint64_t(st->st_dev), uint64_t(st->st_ino));
    }
    end_ = at_open ? uint64_t(at_open->st_size) : 0;
    end_seen_ = host_file_changes;
    files_->open_.push_back(this);
    open_host_files.push_back(this);
  }
  ~HostFile() override {
    if (fd_) release();
    std::erase(files_->open_, this);
    std::erase(open_host_files, this);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  Status read(uint8_t* buf, uint32_t n, uint32_t& done) override {
    done = 0;
    Status s = release();
    if (s.ok()) s = send_held_touching(false);
    if (!s.ok()) return s;
    // At or past the end this handle knows, the host has nothing more to give.
    if (end_ && end_seen_ == host_file_changes && pos_ >= *end_) return Status::success();
    while (done < n) {
      const ssize_t r = pread(fd_.get(), buf + done, n - done, off_t(pos_));
      if (r < 0) {
        if (errno == EINTR || (errno == EAGAIN && stop_not_blocking(fd_.get()))) continue;
        if (done > 0) break;
        return errno_status(errno, err::kAccessDenied, false);
      }
      if (r == 0) break;
      has_read_ = true;
      done += uint32_t(r);
      pos_ += uint64_t(r);
      // At the end this handle knows: no need to ask for more to see the end.
      if (done < n && end_ && end_seen_ == host_file_changes && pos_ >= *end_) break;
    }
    return Status::success();
  }

  // A long write that runs on past a block boundary of the file goes to the host up to the last
  // boundary it reaches; the rest is held back until the next write goes on from there, which
  // sends it with its own bytes. So a run of 65520-byte writes reaches the host as whole
  // aligned blocks, which a file system takes in large pieces (a write that starts and ends
  // inside pages costs it far more). The room for what is held is reserved on the host first,
  // so that a full disk still shows in the count of the write that did not fit; where the host
  // cannot reserve room, nothing is held. Anything that reads or sizes the file, a write
  // elsewhere, a truncation, the close and DOS before it runs a program first write what is
  // held.
  Status write(const uint8_t* buf, uint32_t n, uint32_t& done) override {
    note_medium_change();
    done = 0;
    Status sent = failed_ ? take_failure() : copy_ ? send_copy() : Status::success();
    if (sent.ok()) sent = send_held_touching(true);
    if (!sent.ok()) return sent;
    written_ = true;
    if (!held_.empty() && (n < kLongWrite || pos_ != held_at_ + held_.size())) {
      Status s = release();
      if (!s.ok()) return s;
    }
    if (n == 0) {
      // Where the file ends as far as this handle has seen it: there nothing is cut.
      if (end_ == pos_ && end_seen_ == host_file_changes) return Status::success();
      end_.reset();
      struct stat st {};
      if (fstat(fd_.get(), &st) != 0 || uint64_t(st.st_size) != pos_) {
        before_change();
        reserved_from_ = reserved_to_ = 0;  // a cut takes reserved room with it
        if (ftruncate(fd_.get(), off_t(pos_)) != 0) {
          if (errno != EFBIG && errno != ENOSPC) {
            return errno_status(errno, err::kAccessDenied, true);
          }
          return Status::success();
        }
      }
      end_ = pos_;
      end_seen_ = host_file_changes;
      return Status::success();
    }
    const uint64_t from = held_.empty() ? pos_ : held_at_;
    const uint64_t end = pos_ + n;
    const uint64_t cut = end / kHostBlock * kHostBlock;
    // What goes now: up to the cut, or everything where nothing is to be held.
    uint32_t now = cut > pos_ ? uint32_t(cut - pos_) : 0;
    const bool hold = may_hold_ && n >= kLongWrite && (cut > from || !held_.empty()) && now < n &&
                      reserve(pos_ + now, n - now);
    if (!hold) now = n;
    if (now > 0 || !hold) {
      uint32_t put = 0;
      Status s = put_at(from, buf, now, put);
      if (!s.ok()) return s;
      if (put < now) {  // a full disk: what fits, and the shorter count
        done = put;
        pos_ += put;
        return Status::success();
      }
    }
    if (hold) {
      if (held_.empty()) held_at_ = pos_ + now;
      held_.insert(held_.end(), buf + now, buf + n);
    }
    done = n;
    pos_ += n;
    return Status::success();
  }

  Status send_held() override { return release(); }

  bool host_bytes(uint32_t count, uint32_t least, HostBytes& from, uint32_t& n,
                  Status& s) override {
    n = 0;
    s = release();
    if (s.ok()) s = send_held_touching(false);
    if (!s.ok()) return true;
    uint64_t device = 0, inode = 0;
    if (!identity(device, inode)) return false;
    uint64_t end = 0;
    if (end_ && end_seen_ == host_file_changes) {
      end = *end_;
    } else {
      struct stat st {};
      if (fstat(fd_.get(), &st) != 0) return false;
      end = uint64_t(st.st_size);
    }
    n = pos_ >= end ? 0 : uint32_t(std::min<uint64_t>(count, end - pos_));
    if (n < least) return false;
    // Until the handle has once read bytes, one byte is tried at the position: a file that
    // cannot be read takes the plain read, which tells exactly. After that the end this handle
    // knows says where bytes are (a change to the file through another handle, a create that
    // cut a file, a program run and a key wait make it ask the host again); a read error met
    // later, or a file the host cut meanwhile, gives zeros when the bytes are taken in, as with
    // any read racing a cut.
    if (!has_read_) {
      uint8_t probe = 0;
      if (pread(fd_.get(), &probe, 1, off_t(pos_)) != 1) return false;
      has_read_ = true;
    }
    from = HostBytes{};
    from.fd = fd_.get();
    from.offset = pos_;
    from.end = end;
    from.device = device;
    from.inode = inode;
    return true;
  }

  // The bytes are copied on the host with one call for a whole run of writes that go on from
  // each other in both files: the copy is held back until the run ends, its room reserved on
  // the host at each write, so that a full disk still shows in the count of the write that did
  // not fit (that write, and every one where the host cannot reserve room, goes from memory).
  // It is sent wherever the end of a long write would be, and before anything through any host
  // drive reads the file or changes the source.
  bool write_host_bytes(const HostBytes& from, uint32_t n, uint32_t& done, Status& s) override {
    done = 0;
    s = Status::success();
    uint64_t device = 0, inode = 0;
    if (n == 0 || !may_hold_ || !identity(device, inode) ||
        (from.device == device && from.inode == inode)) {
      return false;
    }
    const bool goes_on = copy_ && copy_->key == from.key && copy_->device == from.device &&
                         copy_->inode == from.inode && copy_->from + copy_->length == from.offset &&
                         copy_->to + copy_->length == pos_ &&
                         copy_->length + n <= kLargestPendingCopy;
    if (!goes_on) s = release();
    if (s.ok()) s = send_held_touching(true);
    if (!s.ok()) return true;
    if (!room_for(from, n)) {
      s = release();
      return !s.ok();
    }
    if (!goes_on) {
      UniqueFd source(fcntl(from.fd, F_DUPFD_CLOEXEC, 0));
      if (!source) return false;
      copy_ =
          PendingCopy{std::move(source), from.key, from.device, from.inode, from.offset, pos_, 0};
    }
    copy_->length += n;
    written_ = true;
    pos_ += n;
    done = n;
    return true;
  }

  bool identify(FileIdentity& out) override {
    uint64_t device = 0, inode = 0;
    if (!identity(device, inode)) return false;
    out = FileIdentity{device, inode, 0};
    return true;
  }

  uint64_t position() const override { return pos_; }
  void set_position(uint64_t pos) override { pos_ = pos; }
  int host_permissions() const override {
    struct stat st {};
    if (at_open_ && !written_) {
      st = *at_open_;
    } else if (fstat(fd_.get(), &st) != 0) {
      return CreateHint::kNoPermissions;
    }
    return int(st.st_mode & kPermissionBits);
  }
  std::string long_name() const override { return host_name_; }
  uint64_t size() const override {
    struct stat st {};
    const uint64_t host = fstat(fd_.get(), &st) == 0 ? uint64_t(st.st_size) : 0;
    const uint64_t held = held_.empty() ? host : std::max<uint64_t>(host, held_at_ + held_.size());
    return copy_ ? std::max<uint64_t>(held, copy_->to + copy_->length) : held;
  }

  Status get_time(uint16_t& time, uint16_t& date) override {
    if (stamp_) {
      time = stamp_->first;
      date = stamp_->second;
      return Status::success();
    }
    if (at_open_ && !written_) {
      host_time_to_dos(at_open_->st_mtim, date, time);
      return Status::success();
    }
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) return errno_status(errno, err::kAccessDenied, false);
    host_time_to_dos(st.st_mtim, date, time);
    return Status::success();
  }

  Status set_time(uint16_t time, uint16_t date) override {
    stamp_ = std::make_pair(time, date);
    return Status::success();
  }

  Status close() override {
    if (!fd_) return Status::success();
    if (written_ || stamp_) note_medium_change();
    Status result = release();
    trim_reserved();
    if (written_ && !archive_marked_) mark_archive(fd_.get());
    if (stamp_) {
      const timespec times[2] = {{0, UTIME_OMIT}, dos_time_to_host(stamp_->second, stamp_->first)};
      if (futimens(fd_.get(), times) != 0 && errno == EIO && result.ok()) {
        result = Status::medium(crit::kGeneralFailure, true);
      }
    }
    if (fd_.close() != 0 && errno == EIO && result.ok()) {
      result = Status::medium(crit::kGeneralFailure, true);
    }
    return result;
  }

  // Writes what is held back. The program was told those bytes were written: a failure now is
  // a critical error (a write fault, or what the host's error is to DOS).
  // The failure of a send at a flush, once.
  Status take_failure() {
    const Status s = *failed_;
    failed_.reset();
    return s;
  }

  Status release() {
    if (failed_) return take_failure();
    if (!copy_ && held_.empty()) return Status::success();
    note_medium_change();
    if (copy_) return send_copy();
    uint32_t put = 0;
    return put_at(held_at_, nullptr, 0, put);
  }

 private:
  friend class HostFiles;

  // A copy of host bytes held back: `length` bytes of the source from `from` go to `to`.
  struct PendingCopy {
    UniqueFd source;  // a descriptor of its own
    uint64_t key, device, inode;
    uint64_t from, to, length;
  };

  // The file's device and inode: from the open or the create, else asked once.
  bool identity(uint64_t& device, uint64_t& inode) {
    if (!identity_) {
      struct stat st {};
      if (fstat(fd_.get(), &st) != 0) return false;
      identity_ = std::make_pair(uint64_t(st.st_dev), uint64_t(st.st_ino));
    }
    device = identity_->first;
    inode = identity_->second;
    return true;
  }

  // Before this handle changes its file on the host: what it knew of the end holds only when
  // no change it cannot name came since, and every other handle of the file (and any whose
  // file is not known) forgets where the file ends.
  void before_change() {
    if (end_seen_ != host_file_changes) end_.reset();
    end_seen_ = host_file_changes;
    uint64_t device = 0, inode = 0;
    const bool known = identity(device, inode);
    for (HostFile* f : open_host_files) {
      if (f == this || !f->end_) continue;
      uint64_t d = 0, i = 0;
      if (!known || !f->identity(d, i) || (d == device && i == inode)) f->end_.reset();
    }
  }

  // Before this handle reads or (`changing`) changes its file: another handle that holds back
  // bytes for this file (the end of a long write, a copy), or a copy from it when it is to
  // change (one a disk image holds too), sends them.
  Status send_held_touching(bool changing) {
    const auto holds = [this](const HostFile* f) {
      return f != this && (f->copy_ || !f->held_.empty());
    };
    Status result;
    uint64_t device = 0, inode = 0;
    if (changing && copies_pending() && identity(device, inode)) {
      result = send_copies_from(device, inode);
    }
    if (std::none_of(open_host_files.begin(), open_host_files.end(), holds)) return result;
    if (!identity(device, inode)) return result;
    const std::vector<HostFile*> files = open_host_files;
    for (HostFile* f : files) {
      uint64_t d = 0, i = 0;
      if (!holds(f)) continue;
      const bool into = f->identity(d, i) && d == device && i == inode;
      const bool out_of =
          changing && f->copy_ && f->copy_->device == device && f->copy_->inode == inode;
      if (!into && !out_of) continue;
      const Status s = f->release();
      if (result.ok()) result = s;
    }
    return result;
  }

  // Sends the pending copy: copy_file_range where the host can copy between the two files, else
  // through a buffer. A source that ends short (cut meanwhile) gives zeros, as a deferred read
  // of it does.
  Status send_copy() {
    PendingCopy c = std::move(*copy_);
    copy_.reset();
    before_change();
    uint64_t done = 0;
    while (done < c.length) {
      loff_t in = loff_t(c.from + done), out = loff_t(c.to + done);
      const ssize_t r =
          copy_file_range(c.source.get(), &in, fd_.get(), &out,
                          size_t(std::min<uint64_t>(c.length - done, kLargestCopyCall)), 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && copy_unsupported(errno)) break;
      if (r < 0) {
        end_.reset();
        return told_written_failure(errno);
      }
      if (r == 0) break;
      done += uint64_t(r);
    }
    if (done < c.length) {
      std::vector<uint8_t> bounce(size_t(std::min<uint64_t>(c.length - done, kBounceSize)));
      while (done < c.length) {
        const size_t want = size_t(std::min<uint64_t>(c.length - done, bounce.size()));
        ssize_t got = pread(c.source.get(), bounce.data(), want, off_t(c.from + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          end_.reset();
          return told_written_failure(errno);
        }
        if (got == 0) {  // past the source's end
          std::fill(bounce.begin(), bounce.begin() + ptrdiff_t(want), uint8_t(0));
          got = ssize_t(want);
        }
        for (ssize_t put = 0; put < got;) {
          const ssize_t w = pwrite(fd_.get(), bounce.data() + put, size_t(got - put),
                                   off_t(c.to + done + uint64_t(put)));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            end_.reset();
            return told_written_failure(w < 0 ? errno : ENOSPC);
          }
          put += w;
        }
        done += uint64_t(got);
      }
    }
    if (end_ && c.to + c.length > *end_) end_ = c.to + c.length;
    return Status::success();
  }

  // Reserves room on the host for bytes to hold; false when the host has none (the write then
  // shows it) or cannot reserve (the file then holds nothing back).
  // Nothing is held past what DOS can address, nor past the host's limit on this process's
  // file sizes: the reservation would not see the limit, the later write would.
  bool reserve(uint64_t at, uint64_t n) {
    if (at + n > kLargestHeldEnd) return false;
    if (!limit_) {
      rlimit r{};
      limit_ = getrlimit(RLIMIT_FSIZE, &r) == 0 ? uint64_t(r.rlim_cur) : 0;
    }
    if (*limit_ != uint64_t(RLIM_INFINITY) && at + n > *limit_) return false;
    if (fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, off_t(at), off_t(n)) == 0) return true;
    if (!is_full(errno) && errno != EINTR) may_hold_ = false;
    return false;
  }

  // Room for a write of n host bytes at the position. The first write of a run reserves room
  // for the rest of its source, so that a whole file's copy asks the host once; where that
  // does not fit, each write reserves its own, and the one that does not fit shows it. What is
  // left reserved past the end of the file goes at the close.
  bool room_for(const HostBytes& from, uint32_t n) {
    if (pos_ >= reserved_from_ && pos_ + n <= reserved_to_) return true;
    const uint64_t rest = from.end > from.offset ? from.end - from.offset : 0;
    if (rest > n) {
      // Even a reservation that fails may leave some of its room taken.
      reserved_high_ = std::max(reserved_high_, pos_ + rest);
      if (reserve(pos_, rest)) {
        reserved_from_ = pos_;
        reserved_to_ = pos_ + rest;
        return true;
      }
    }
    return reserve(pos_, n);
  }

  // Gives back room reserved past the end of the file.
  void trim_reserved() {
    const uint64_t to = std::exchange(reserved_high_, 0);
    reserved_from_ = reserved_to_ = 0;
    struct stat st {};
    if (to == 0 || fstat(fd_.get(), &st) != 0 || uint64_t(st.st_size) >= to) return;
    // A cut at the end drops such room on some file systems, a hole punched there on others.
    const uint64_t end = uint64_t(st.st_size);
    if (ftruncate(fd_.get(), off_t(end)) == 0) {
      fallocate(fd_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(end), off_t(to - end));
    }
  }

  // Writes what is held and then n bytes of buf at `at` (where the held bytes begin, or pos_
  // when none are held); put: how many of buf's bytes went. A full disk writes what fits.
  Status put_at(uint64_t at, const uint8_t* buf, uint32_t n, uint32_t& put) {
    put = 0;
    const std::vector<uint8_t>& bytes = held_;
    const size_t held = bytes.size(), total = held + n;
    before_change();
    struct Emptied {  // held_ is empty when this returns, its room kept for the next write
      std::vector<uint8_t>& v;
      ~Emptied() { v.clear(); }
    } emptied{held_};
    size_t done = 0;
    while (done < total) {
      iovec parts[2];
      int count = 0;
      if (done < held) parts[count++] = {const_cast<uint8_t*>(bytes.data()) + done, held - done};
      if (n > 0) {
        const size_t in_buf = done > held ? done - held : 0;
        parts[count++] = {const_cast<uint8_t*>(buf) + in_buf, n - in_buf};
      }
      const ssize_t r = pwritev(fd_.get(), parts, count, off_t(at + done));
      if (r < 0) {
        if (errno == EINTR || (errno == EAGAIN && stop_not_blocking(fd_.get()))) continue;
        const int e = errno;
        end_.reset();
        if (done < held) return told_written_failure(e);  // bytes the program was told were written
        if (is_full(e) || done > held) break;
        return errno_status(e, err::kAccessDenied, true);
      }
      done += size_t(r);
    }
    put = uint32_t(done > held ? done - held : 0);
    if (end_ && at + done > *end_) end_ = at + done;
    return Status::success();
  }

  UniqueFd fd_;
  std::string host_name_;
  std::optional<struct stat> at_open_;  // the status at the open, for a file opened
  std::shared_ptr<HostFiles> files_;
  uint64_t pos_ = 0;
  bool written_ = false;
  bool has_read_ = false;      // a read through the handle got bytes: the file can be read
  std::vector<uint8_t> held_;  // written bytes not yet sent to the host, from held_at_ on
  uint64_t held_at_ = 0;
  bool may_hold_ = true;
  // Where the file ends, as its open and this handle's own writes left it; unknown after a
  // write that failed.
  std::optional<uint64_t> end_;
  uint64_t end_seen_ = 0;  // host_file_changes when end_ was last right
  bool archive_marked_;    // the stored attribute already has the archive bit (or there is none)
  std::optional<uint64_t> limit_;  // the host's limit on file sizes, once asked
  std::optional<std::pair<uint16_t, uint16_t>> stamp_;  // time, date set through DOS
  std::optional<PendingCopy> copy_;                     // bytes copied later from a host file
  std::optional<Status> failed_;  // a send at a flush that failed, for the next call to report
  std::optional<std::pair<uint64_t, uint64_t>> identity_;  // device, inode
  uint64_t reserved_from_ = 0, reserved_to_ = 0;           // room reserved for copies of host bytes
  uint64_t reserved_high_ = 0;                             // the end of all that was reserved so
};

void HostFiles::attributes_changed() {
  // Any open file may be the one changed: another drive letter may stand for the directory.
  for (HostFile* f : open_host_files) f->archive_marked_ = false;
}

Status HostFiles::release_held() {
  Status result;
  for (HostFile* f : open_) {
    const Status s = f->release();
    // Nobody may hear of it here (a flush before a key wait or at the end of a run): the
    // handle's next call tells the program.
    if (!s.ok()) f->failed_ = s;
    if (result.ok()) result = s;
  }
  return result;
}

void host_files_changed() {
  ++host_file_changes;
}

std::unique_ptr<File> make_host_file(UniqueFd fd, std::string host_name,
                                     std::shared_ptr<HostFiles> files, const struct stat* at_open,
                                     bool archive_marked, const struct stat* created) {
  return std::make_unique<HostFile>(std::move(fd), std::move(host_name), std::move(files), at_open,
                                    archive_marked, created);
}

}  // namespace pc

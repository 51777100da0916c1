#include "pc/drives/host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "pc/drives/host/host_attributes.h"
#include "pc/drives/host/host_root.h"

namespace pc {

namespace {

class HostFile : public File {
 public:
  HostFile(UniqueFd fd, std::string host_name, const struct stat* at_open)
      : fd_(std::move(fd)), host_name_(std::move(host_name)) {
    if (at_open) at_open_ = *at_open;
  }

  Status read(uint8_t* buf, uint32_t n, uint32_t& done) override {
    done = 0;
    while (done < n) {
      const ssize_t r = pread(fd_.get(), buf + done, n - done, off_t(pos_));
      if (r < 0) {
        if (errno == EINTR) continue;
        if (done > 0) break;
        return errno_status(errno, err::kAccessDenied, false);
      }
      if (r == 0) break;
      done += uint32_t(r);
      pos_ += uint64_t(r);
      // Short of the end the file had at the open: no need to ask for more to see the end.
      if (done < n && at_open_ && !written_ && pos_ >= uint64_t(at_open_->st_size)) break;
    }
    return Status::success();
  }

  Status write(const uint8_t* buf, uint32_t n, uint32_t& done) override {
    done = 0;
    written_ = true;
    if (n == 0) {
      struct stat st {};
      if (fstat(fd_.get(), &st) == 0 && uint64_t(st.st_size) == pos_) return Status::success();
      if (ftruncate(fd_.get(), off_t(pos_)) != 0 && errno != EFBIG && errno != ENOSPC) {
        return errno_status(errno, err::kAccessDenied, true);
      }
      return Status::success();
    }
    while (done < n) {
      const ssize_t r = pwrite(fd_.get(), buf + done, n - done, off_t(pos_));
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
  bool host_executable() const override {
    struct stat st {};
    if (at_open_ && !written_) {
      st = *at_open_;
    } else if (fstat(fd_.get(), &st) != 0) {
      return false;
    }
    return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  }
  std::string host_name() const override { return host_name_; }
  uint64_t size() const override {
    struct stat st {};
    return fstat(fd_.get(), &st) == 0 ? uint64_t(st.st_size) : 0;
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
    Status result;
    if (written_) mark_archive(fd_.get());
    if (stamp_) {
      const timespec times[2] = {{0, UTIME_OMIT}, dos_time_to_host(stamp_->second, stamp_->first)};
      if (futimens(fd_.get(), times) != 0 && errno == EIO) {
        result = Status::medium(crit::kGeneralFailure, true);
      }
    }
    if (fd_.close() != 0 && errno == EIO) result = Status::medium(crit::kGeneralFailure, true);
    return result;
  }

 private:
  UniqueFd fd_;
  std::string host_name_;
  std::optional<struct stat> at_open_;  // the status at the open, for a file opened
  uint64_t pos_ = 0;
  bool written_ = false;
  std::optional<std::pair<uint16_t, uint16_t>> stamp_;  // time, date set through DOS
};

}  // namespace

std::unique_ptr<File> make_host_file(UniqueFd fd, std::string host_name,
                                     const struct stat* at_open) {
  return std::make_unique<HostFile>(std::move(fd), std::move(host_name), at_open);
}

}  // namespace pc

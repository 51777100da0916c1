// A full disk for host files: the host's limit on the size of the files this process writes,
// lowered for the scope of this object (SIGXFSZ ignored meanwhile, so that a write past the
// limit fails with EFBIG instead of ending the process).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    set_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = limit;
    set_ = set_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (set_) setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Whether the limit is in force.
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool set_ = false;
};

}  // namespace test

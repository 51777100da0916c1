/*
 * Puts a layer over a drive that answers calls on certain root names from host files and passes
 * the rest on. A method that can act on such a file first asks kept(), which probes the inner
 * drive and works out the host path. That answer is not remembered, so a name can change sides
 * between two calls when the drive gains or loses an entry. Files opened here share one HostFiles
 * object, which flush() releases before it flushes the inner drive.
 */
#include "pc/drives/host/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/base/state_dir.h"
#include "pc/base/unique_fd.h"
#include "pc/drives/host/host_file.h"
#include "pc/drives/host/host_root.h"

namespace pc {

namespace {

// Applies only when open() creates the file; one that is already there keeps its mode.
constexpr mode_t kKeptFileMode = 0600;
constexpr uint8_t kKeptAttributes = attr::kArchive;  // a normal file, as DOS makes one
constexpr uint32_t kCopyChunk = 16 * 1024;

class KeptFilesDrive final : public Drive {
 public:
  KeptFilesDrive(std::shared_ptr<Drive> inner, std::vector<std::string> names, std::string folder)
      : inner_(std::move(inner)), names_(std::move(names)), folder_(std::move(folder)) {}

  bool has_sectors() const override { return inner_->has_sectors(); }
  Status open_directory(const DosPath& dir, uint32_t& key) override {
    return inner_->open_directory(dir, key);
  }
  Status read_directory(uint32_t key, uint32_t& index, DirEntry& out) override {
    return inner_->read_directory(key, index, out);
  }
  Status read_directory_matching(uint32_t key, uint32_t& index, const char pattern[kFcbNameSize],
                                 DirEntry& out) override {
    return inner_->read_directory_matching(key, index, pattern, out);
  }

  Status stat(const DosPath& path, DirEntry& out) override {
    std::string file;
    Status s;
    // False from kept() has two meanings, told apart by s: success sends the call to the inner
    // drive, a failure is the medium's own and goes back to the program.
    if (!kept(path, file, s)) return s.ok() ? inner_->stat(path, out) : s;
    struct stat st {};
    // lstat does not follow a link, so a link in the file's place counts as not found, in line
    // with O_NOFOLLOW in open_file.
    if (file.empty() || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return Status::fail(err::kFileNotFound);
    out = DirEntry{};
    to_fcb_name(path[0], out.name);
    out.attr = kKeptAttributes;
    host_time_to_dos(st.st_mtim, out.date, out.time);
    // Clamped, not cut to 32 bits: a host file of 5368709120 bytes shows as 4294967295, where a
    // plain cast would give 1073741824.
    out.size = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    return Status::success();
  }

  Status open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->open_file(path, mode, out) : s;
    if (file.empty()) return Status::fail(err::kFileNotFound);
    const int access = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
    UniqueFd fd(::open(file.c_str(), access | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that is handed out,
    // whatever happens to the name meanwhile.
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return Status::fail(err::kFileNotFound);
    out = make_host_file(std::move(fd), std::string(), files_, &st);
    return Status::success();
  }

  Status create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                     std::unique_ptr<File>& out) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->create_file(path, attributes, hint, out) : s;
    // An empty path ends the test before make_folder() runs, so no folder is made when nothing can
    // be kept. The attributes and the hint play no part from here on: stat() reports
    // kKeptAttributes for every kept file.
    if (file.empty() || !make_folder()) return Status::fail(err::kAccessDenied);
    UniqueFd fd(
        ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kKeptFileMode));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return Status::fail(err::kAccessDenied);
    host_files_changed();  // cut: another handle of it no longer knows where it ends
    out = make_host_file(std::move(fd), std::string(), files_, nullptr, true, &st);
    return Status::success();
  }

  Status remove_file(const DosPath& path) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->remove_file(path) : s;
    // The exists() test keeps unlink away from anything but a regular file.
    return exists(file) && unlink(file.c_str()) == 0 ? Status::success()
                                                     : Status::fail(err::kFileNotFound);
  }

  // A kept file renamed into the drive is copied there (it is the drive's file from then on);
  // a name renamed to a kept one that does not exist becomes the root's own file of that name.
  Status rename(const DosPath& from, const DosPath& to) override {
    std::string from_file, to_file;
    Status s;
    const bool from_kept = kept(from, from_file, s);
    // Must be looked at before the second kept() call, which resets s.
    if (!s.ok()) return s;
    const bool to_kept = kept(to, to_file, s);
    if (!s.ok()) return s;
    if (!from_kept) {
      // Were this allowed, the drive would then hold the name itself and kept() would no longer
      // lead to the kept file.
      if (to_kept && exists(to_file)) return Status::fail(err::kAccessDenied);
      return inner_->rename(from, to);
    }
    if (!exists(from_file)) return Status::fail(err::kFileNotFound);
    if (to_kept) {
      // Without this, a rename to the same name would be refused below, as the target exists.
      if (to_file == from_file) return Status::success();
      // The host's rename silently replaces an existing target, so a taken name has to be refused
      // beforehand.
      if (to_file.empty() || exists(to_file)) return Status::fail(err::kAccessDenied);
      return ::rename(from_file.c_str(), to_file.c_str()) == 0 ? Status::success()
                                                               : Status::fail(err::kAccessDenied);
    }
    DirEntry there;
    // create_file in the copy would empty a file already there, so a taken name is refused first.
    if (inner_->stat(to, there).ok()) return Status::fail(err::kAccessDenied);
    s = copy_into_drive(from_file, to);
    // The kept file goes only after the copy was written and closed without error, so a failed
    // copy loses nothing.
    if (s.ok()) unlink(from_file.c_str());
    return s;
  }

  Status make_directory(const DosPath& path) override {
    std::string file;
    Status s;
    // A kept name with no file behind it is free: the directory is made on the drive, and from
    // then on the name is the drive's.
    if (kept(path, file, s) && exists(file)) return Status::fail(err::kAccessDenied);
    return s.ok() ? inner_->make_directory(path) : s;
  }
  Status remove_directory(const DosPath& path) override { return inner_->remove_directory(path); }

  // A kept file is a normal file: setting it so (or marked for backup) is all it takes.
  Status set_attributes(const DosPath& path, uint8_t attributes) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->set_attributes(path, attributes) : s;
    if (!exists(file)) return Status::fail(err::kFileNotFound);
    // Nothing is stored. Zero or kArchive alone leaves no bit after the mask and succeeds;
    // kArchive with kReadOnly leaves kReadOnly and is refused.
    return (attributes & ~kKeptAttributes) == 0 ? Status::success()
                                                : Status::fail(err::kAccessDenied);
  }

  Status free_space(FreeSpace& out) override { return inner_->free_space(out); }
  Status extended_free_space(ExtendedFreeSpace& out) override {
    return inner_->extended_free_space(out);
  }

  Status identify(const DosPath& path, FileIdentity& out) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->identify(path, out) : s;
    struct stat st {};
    if (!exists(file) || lstat(file.c_str(), &st) != 0) return Status::fail(err::kFileNotFound);
    out = FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), 0};
    return Status::success();
  }

  Status geometry(DiskGeometry& out) override { return inner_->geometry(out); }
  Status read_sectors(uint32_t first, uint32_t count, uint8_t* buf) override {
    return inner_->read_sectors(first, count, buf);
  }
  void set_clock(Clock clock) override { inner_->set_clock(std::move(clock)); }
  bool change_medium() override { return inner_->change_medium(); }
  Status flush() override {
    // Both steps run even if the first fails; when both fail, the inner drive's failure is the one
    // returned.
    const Status kept = files_->release_held();
    const Status s = inner_->flush();
    return s.ok() ? kept : s;
  }
  void medium_may_have_changed() override { inner_->medium_may_have_changed(); }
  void note_key_wait() override { inner_->note_key_wait(); }

  std::optional<std::string> host_path(const DosPath& path) override {
    std::string file;
    Status s;
    if (!kept(path, file, s)) return s.ok() ? inner_->host_path(path) : std::nullopt;
    if (!exists(file)) return std::nullopt;
    return file;
  }
  std::optional<DosPath> dos_path_of_host(const std::string& host_path) override {
    return inner_->dos_path_of_host(host_path);
  }
  std::string host_start_directory() const override { return inner_->host_start_directory(); }
  std::string root_key() override { return inner_->root_key(); }

 private:
  // Where a path lies. True when it names a kept file in the root and the drive holds nothing
  // of that name there: `file` is then the kept file's host path, or empty where none is kept
  // (no folder, or a root that cannot tell what it is). False when the drive's own path is
  // meant, and when the medium failed (`s` is then that failure).
  bool kept(const DosPath& path, std::string& file, Status& s) {
    s = Status::success();
    file.clear();
    // Only a path of one component lies in the root: TARVO.LOG can match, SUB\TARVO.LOG has two
    // and goes to the drive. The comparison is exact, case included.
    if (path.size() != 1 || std::find(names_.begin(), names_.end(), path[0]) == names_.end())
      return false;
    DirEntry own;
    s = inner_->stat(path, own);
    // Success means the drive has the name itself. A critical error leaves the question open, so s
    // keeps it for the caller instead of a kept file being used by mistake.
    if (s.ok() || s.is_critical()) return false;
    // Any other failure counts as the name being absent from the drive; s is cleared because
    // make_directory() goes on by it even when the answer is true.
    s = Status::success();
    // Asked anew each time, since change_medium() can put another root under the same drive.
    const std::string key = inner_->root_key();
    if (!folder_.empty() && !key.empty()) file = kept_file_path(folder_, key, path[0]);
    return true;
  }

  bool make_folder() const {
    std::string error;
    return make_private_directory(folder_, error);
  }

  static bool exists(const std::string& file) {
    struct stat st {};
    // False also when lstat fails for another reason than a missing name.
    return !file.empty() && lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  // Creates `to` on the drive with the kept file's bytes; on failure nothing is left there.
  Status copy_into_drive(const std::string& kept, const DosPath& to) {
    UniqueFd in(::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in) return Status::fail(err::kFileNotFound);
    std::unique_ptr<File> out;
    Status s = inner_->create_file(to, 0, CreateHint(), out);
    if (!s.ok()) return s;
    uint8_t buf[kCopyChunk];
    for (;;) {
      const ssize_t n = ::read(in.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // Zero is the end of the file and leaves s a success; an empty kept file thus becomes an
      // empty file on the drive.
      if (n <= 0) {
        if (n < 0) s = Status::fail(err::kAccessDenied);
        break;
      }
      uint32_t done = 0;
      s = out->write(buf, uint32_t(n), done);
      // A short write can come with a success status: 10000 bytes done of a 16384-byte chunk ends
      // the copy as a failure.
      if (s.ok() && done != uint32_t(n)) s = Status::fail(err::kAccessDenied);  // the disk is full
      if (!s.ok()) break;
    }
    // Closed after a failed write too, and before the removal below, because a drive may refuse to
    // remove an open file, as FatDrive does. A failure of close itself also counts against the
    // copy.
    const Status closed = out->close();
    if (s.ok()) s = closed;
    if (!s.ok()) inner_->remove_file(to);
    return s;
  }

  std::shared_ptr<Drive> inner_;
  std::vector<std::string> names_;
  std::string folder_;
  std::shared_ptr<HostFiles> files_ = std::make_shared<HostFiles>();
};

}  // namespace

std::string kept_file_path(const std::string& folder, const std::string& root_key,
                           const std::string& name) {
  std::string file = folder + "/" + root_key + "-";
  // Folds ASCII capitals only and leaves other bytes alone: folder "/k", key "image-1-2-0" and
  // TARVO.LOG give "/k/image-1-2-0-tarvo.log". Names that differ only in ASCII case share one host
  // file.
  for (const char c : name) file.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return file;
}

std::shared_ptr<Drive> keep_root_files_apart(std::shared_ptr<Drive> drive,
                                             std::vector<std::string> names, std::string folder) {
  return std::make_shared<KeptFilesDrive>(std::move(drive), std::move(names), std::move(folder));
}

}  // namespace pc

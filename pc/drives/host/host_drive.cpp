#include "pc/drives/host/host_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pc/base/dos_names.h"
#include "pc/base/hash.h"
#include "pc/drives/host/host_access.h"
#include "pc/drives/host/host_attributes.h"
#include "pc/drives/host/host_file.h"
#include "pc/drives/host/host_names.h"

namespace pc {

namespace {

constexpr uint32_t kLargestDosSize = 0xFFFFFFFF;
constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;  // two bits above the execute bits
constexpr mode_t kNewFileMode = 0666;                      // the umask applies
constexpr mode_t kNewDirectoryMode = 0777;
// DOS names of programs: a new file of such a name can be run, wherever its bytes came from (a
// program installed from a disk image has no execute bit to keep).
constexpr const char* kProgramExtensions[] = {".EXE", ".COM", ".BAT"};

bool is_program_name(const std::string& dos_name) {
  const size_t dot = dos_name.rfind('.');
  if (dot == std::string::npos) return false;
  for (const char* e : kProgramExtensions)
    if (dos_name.compare(dot, std::string::npos, e) == 0) return true;
  return false;
}
// Free space: 512-byte sectors. The classic call's clusters have up to 64 sectors, so that every
// count fits in 16 bits and every product (up to 2 GB) in a signed 32-bit number; the extended
// call's grow until the counts fit in 32 bits.
constexpr uint16_t kFreeSpaceSectorSize = 512;
constexpr uint16_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = 0xFFFF;

}  // namespace

// --- Opening and paths ---

std::shared_ptr<HostDrive> HostDrive::open(const std::string& root) {
  std::optional<HostRoot> r = HostRoot::open(root);
  if (!r) return nullptr;
  return std::shared_ptr<HostDrive>(new HostDrive(std::move(*r)));
}

std::shared_ptr<Drive> make_host_drive(const std::string& root, MakeReadAhead read_ahead) {
  std::shared_ptr<HostDrive> d = HostDrive::open(root);
  if (d && read_ahead) d->read_ahead_with(read_ahead);
  return d;
}

HostDrive::HostDrive(HostRoot root) : root_(std::move(root)), listings_(root_) {}

void HostDrive::read_ahead_with(MakeReadAhead make) {
  ahead_ = make(root_);
  listings_.take_readings_from(ahead_.get());
}

// --- Descriptions ---

// The entry as the host has it now, its links followed, every answer asked of the host about
// what the path resolves to beneath the root at this moment: what a link leads to outside the
// drive is not there.
Status HostDrive::describe(const HostListing& l, size_t i, DirEntry& out, Detail detail) {
  const UniqueFd fd = root_.open_beneath(l.child_rel(l.host(i)), O_PATH | O_CLOEXEC);
  if (!fd) return errno_status(errno == EXDEV ? ENOENT : errno, err::kFileNotFound, false);
  HostStat st;
  if (!host_stat(fd.get(), "", AT_EMPTY_PATH, st)) {
    return errno_status(errno, err::kFileNotFound, false);
  }
  if (!S_ISDIR(st.mode) && !S_ISREG(st.mode)) return Status::fail(err::kFileNotFound);
  const std::string self = descriptor_path(fd.get());
  describe_status(l, i, st, ModeRule{}, detail, Place{fd.get(), "", AT_FDCWD, self.c_str()}, out);
  return Status::success();
}

// An entry on a search's way through its listing. An entry that is still what the listing
// holds, a regular file or a directory itself (not through a link), is described from one look
// at it in the directory the search opened: the directory's state cannot change that answer.
// Anything else (gone, of another kind, a link, whose target may have moved) is looked up the
// whole way, the directory first.
Status HostDrive::describe_listed(HostListing& l, size_t index, DirEntry& out) {
  if (const int dir_fd = listings_.directory_fd(l, false); dir_fd >= 0) {
    const char* name = l.host_c(index);
    if (const AheadEntry* a = ahead_ ? ahead_->entry(l, index) : nullptr;
        a && (l.entries[index].dir ? S_ISDIR(a->st.mode) : S_ISREG(a->st.mode))) {
      const Known known{a->stored, a->present, a->date, a->time};
      describe_status(l, index, a->st, l.mode_rule, Detail::kAll, Place{dir_fd, name, dir_fd, name},
                      out, &known);
      return Status::success();
    }
    HostStat st;
    if (host_stat(dir_fd, name, AT_SYMLINK_NOFOLLOW, st) &&
        (l.entries[index].dir ? S_ISDIR(st.mode) : S_ISREG(st.mode))) {
      describe_status(l, index, st, l.mode_rule, Detail::kAll, Place{dir_fd, name, dir_fd, name},
                      out);
      return Status::success();
    }
  }
  Status s = listings_.refresh(l);  // may add entries
  if (s.is_critical()) return s;
  if (!s.ok()) return Status::fail(err::kNoMoreFiles);
  if (!l.entries[index].alive) return Status::fail(err::kFileNotFound);
  return describe(l, index, out);
}

// The DOS entry of a host regular file or directory.
void HostDrive::describe_status(const HostListing& l, size_t i, const HostStat& st,
                                const ModeRule& rule, Detail detail, const Place& place,
                                DirEntry& out, const Known* known) {
  const bool dir = S_ISDIR(st.mode);
  out = DirEntry{};
  to_fcb_name(l.dos(i), out.name);
  bool present = known && known->present;
  const uint8_t stored = known ? known->bits
                         : dir || detail == Detail::kAll
                             ? read_stored_bits(place.xattr_fd, place.xattr_name, present)
                             : 0;
  if (dir) {
    out.attr = uint8_t(attr::kDirectory | (present ? stored : kDirectoryDefaultBits));
  } else {
    out.attr = present ? uint8_t(stored & ~attr::kReadOnly) : kFileDefaultBits;
    if (write_refused(place.access_fd, place.access_rel, st, rule)) out.attr |= attr::kReadOnly;
    out.size = st.size > kLargestDosSize ? kLargestDosSize : uint32_t(st.size);
  }
  if (!l.host(i).empty() && l.host(i)[0] == '.') out.attr |= attr::kHidden;
  if (known) {
    out.date = known->date;
    out.time = known->time;
  } else {
    host_time_to_dos(st.mtime, out.date, out.time);
  }
}

Status HostDrive::describe_directory(const std::string& rel, const char* name, DirEntry& out) {
  struct stat st {};
  if (!root_.stat_below(rel, st)) {
    return errno_status(errno, err::kPathNotFound, false);
  }
  return describe_directory(st, name, out);
}

Status HostDrive::describe_directory(const struct stat& st, const char* name, DirEntry& out) {
  out = DirEntry{};
  to_fcb_name(name, out.name);
  out.attr = attr::kDirectory;
  host_time_to_dos(st.st_mtim, out.date, out.time);
  return Status::success();
}

// --- Drive services ---

Status HostDrive::open_directory(const DosPath& dir, uint32_t& key) {
  HostListing* l = nullptr;
  Status s = listings_.listing_for(dir, l);
  opened_key_ = s.ok() ? l->key : kNoKey;
  if (!s.ok()) return s;
  key = l->key;
  return Status::success();
}

// A search starts on the directory as it is now (as open_directory brought it up to date, when
// the search starts right after it); on its way it looks at the directory again only where an
// entry may have changed with it (describe_listed; a dead slot whose name may have come back),
// and at the end of the listing, where the entries the host added meanwhile follow.
Status HostDrive::read_directory(uint32_t key, uint32_t& index, DirEntry& out) {
  return read_directory_matching(key, index, nullptr, out);
}

Status HostDrive::read_directory_matching(uint32_t key, uint32_t& index,
                                          const char pattern[kFcbNameSize], DirEntry& out) {
  HostListing* found = listings_.by_key(key);
  if (!found) return Status::fail(err::kNoMoreFiles);
  HostListing& l = *found;
  const bool start = index == 0;
  const bool just_opened = start && opened_key_ == key;
  opened_key_ = kNoKey;
  Status s;
  if (start || l.gone || !l.scanned) {
    s = just_opened && !l.gone && l.scanned ? Status::success() : listings_.refresh(l);
    if (s.is_critical()) return s;
    if (!s.ok()) return Status::fail(err::kNoMoreFiles);
    // The directory the search looks at its entries in: opened now, unless reading the
    // listing just opened it.
    if (start) {
      const int dir_fd = listings_.directory_fd(l, true);
      const dev_t dev = listings_.directory_status().st_dev;
      l.mode_rule = ahead_ ? ahead_->mode_rule(dir_fd, dev) : take_mode_rule(dir_fd, dev);
      if (ahead_) ahead_->search_started(l, listings_);
    }
  }
  const uint64_t dots = l.path.empty() ? 0 : 2;  // "." and ".." of a subdirectory
  for (uint64_t i = index;; ++i) {
    if (i >= dots && i - dots >= l.entries.size()) {
      // A directory read ahead a moment ago is taken as it was then.
      if (ahead_ && ahead_->reading(l)) return Status::fail(err::kNoMoreFiles);
      const size_t listed = l.entries.size();
      s = listings_.refresh(l);
      if (s.is_critical()) return s;
      if (!s.ok() || l.entries.size() == listed) return Status::fail(err::kNoMoreFiles);
    }
    if (i == 0 && dots != 0) {
      s = listings_.directory_fd(l, false) >= 0
              ? describe_directory(listings_.directory_status(), ".", out)
              : errno_status(errno, err::kPathNotFound, false);
    } else if (i < dots) {
      const HostListing* parent = listings_.known(parent_names(l.path));
      if (const AheadDirectory* d = ahead_ && parent ? ahead_->reading(*parent) : nullptr) {
        struct stat st {};
        st.st_mtim = d->mtime;
        s = describe_directory(st, "..", out);
      } else {
        s = describe_directory(parent_rel(l.rel), "..", out);
      }
    } else {
      const size_t at = size_t(i - dots);
      if (!l.entries[at].alive) {
        s = listings_.refresh(l);
        if (s.is_critical()) return s;
        if (!s.ok()) return Status::fail(err::kNoMoreFiles);
        if (!l.entries[at].alive) continue;
      }
      if (pattern) {
        char name[kFcbNameSize];
        to_fcb_name(l.dos(at), name);
        if (!fcb_match(pattern, name)) continue;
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
  HostListing* l = nullptr;
  size_t i = 0;
  Status s = listings_.locate(path, l, i);
  if (!s.ok()) return s;
  return describe(*l, i, out);
}

Status HostDrive::open_existing(const HostListing& l, size_t i, int flags, bool write,
                                uint16_t not_found, UniqueFd& out, struct stat* seen) {
  l.child_rel_into(l.host(i), rel_buffer_);
  const std::string& rel = rel_buffer_;
  if (!write) {
    // Reading asks nothing of the attributes: a name that is no link is opened at once, and
    // its status (taken from the descriptor) refuses a directory or anything but a file. A
    // link is looked at first, the whole way.
    struct stat st {};
    Status s = root_.open_regular(rel, flags | O_NOFOLLOW, not_found, false, out, &st);
    if (s.ok() || errno != ELOOP) {
      if (seen) *seen = st;
      if (!s.ok() && st.st_mode != 0 && !S_ISDIR(st.st_mode))
        return Status::fail(err::kFileNotFound);
      return s;
    }
  }
  DirEntry info;
  Status s = describe(l, i, info, Detail::kAccess);
  if (!s.ok()) return s;
  if (info.attr & attr::kDirectory) return Status::fail(err::kAccessDenied);
  if (write && (info.attr & attr::kReadOnly)) return Status::fail(err::kAccessDenied);
  return root_.open_regular(rel, flags, not_found, write, out, seen);
}

Status HostDrive::open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) {
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const uint8_t access = mode & 0x07;
  if (access > 2) return Status::fail(err::kInvalidAccess);
  HostListing* l = nullptr;
  size_t i = 0;
  UniqueFd fd;
  struct stat seen {};
  // A file the listing holds is opened at once; its directory is read again only when that
  // fails (the host name may be gone, its DOS name another's now), and the open tried again.
  Status s = Status::fail(err::kFileNotFound);
  if (listings_.locate_listed(path, l, i)) {
    s = open_existing(*l, i, kAccess[access], access != 0, err::kFileNotFound, fd, &seen);
  }
  if (!s.ok() && !s.is_critical()) {
    s = listings_.locate(path, l, i);
    if (!s.ok()) return s;
    seen = {};
    s = open_existing(*l, i, kAccess[access], access != 0, err::kFileNotFound, fd, &seen);
  }
  if (!s.ok()) return s;
  out = make_host_file(std::move(fd), std::string(l->host(i)), files_, &seen);
  return Status::success();
}

Status HostDrive::create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                              std::unique_ptr<File>& out) {
  note_medium_change();
  const std::string& name_hint = hint.long_name;
  if (path.empty()) return Status::fail(err::kAccessDenied);
  HostListing* l = nullptr;
  Status s = listings_.listing_for(parent_names(path), l);
  if (!s.ok()) return s;
  const std::string& name = path.back();
  // DOS marks every new file for backup.
  const uint8_t bits = (attributes & (attr::kHidden | attr::kSystem)) | attr::kArchive;
  UniqueFd fd;
  std::string host;
  bool fresh = true;  // a new host file (no extended attribute to clear)
  if (const size_t i = l->find_dos(name); i != HostListing::kNone) {
    s = open_existing(*l, i, O_RDWR | O_TRUNC, true, err::kAccessDenied, fd);
    if (!s.ok()) return s;
    host_files_changed();  // cut: its other handles no longer know where it ends
    host = l->host(i);
    fresh = false;
  } else {
    // The host names tried in turn: the suggested one (when it suits the DOS name), the DOS
    // name in lower case, the DOS name itself; each made only when it is tried.
    const bool hint_suits = !name_hint.empty() && l->find_host(name_hint) == HostListing::kNone &&
                            host_name_suits(name_hint, name);
    // A copy of a host file takes its permission bits, the umask applied, as cp gives them.
    const mode_t new_mode =
        hint.permissions != CreateHint::kNoPermissions ? mode_t(hint.permissions) : kNewFileMode;
    int e = EEXIST;
    for (int k = hint_suits ? 0 : 1; k < 3; ++k) {
      std::string c = k == 0 ? name_hint : k == 1 ? host_name_for(name) : name;
      if (const size_t i = l->find_host(c); i != HostListing::kNone && l->entries[i].alive) {
        continue;  // a host name DOS sees under another name
      }
      l->child_rel_into(c, rel_buffer_);
      fd = root_.open_beneath(rel_buffer_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              new_mode);
      if (fd) {
        host = std::move(c);
        break;
      }
      e = errno;
      if (e != EEXIST) break;
    }
    // The name is never followed: a directory on the way that is gone, or leads out of the
    // drive, is the path that is not there.
    if (!fd && (e == ENOENT || e == ENOTDIR || e == EXDEV)) {
      return errno_status(e, err::kPathNotFound, true);
    }
    if (!fd) return errno_status(e, err::kAccessDenied, true);
    listings_.add(*l, host, name, false);
    listings_.note_change(*l);
  }
  // The attributes asked for: read-only through the permissions (the handle stays writable),
  // the others in the extended attribute where the host can keep it. A new file is writable
  // unless asked to be read-only, and a new file with a program's DOS name can be run by
  // whoever may read it; a file that was there keeps its own mode unless made read-only.
  struct stat st {};
  const bool seen = fstat(fd.get(), &st) == 0;
  if (seen) {
    mode_t m = st.st_mode;
    if (attributes & attr::kReadOnly) {
      m &= ~kWriteBits;
    } else if (fresh) {
      m |= S_IWUSR;
      if (is_program_name(name)) m |= (m & kReadBits) >> 2;
    }
    if ((m & 07777) != (st.st_mode & 07777)) fchmod(fd.get(), m & 07777);
  }
  const bool archive_marked =
      set_new_file_bits(fd.get(), host[0] == '.' ? uint8_t(bits & ~attr::kHidden) : bits, fresh);
  out = make_host_file(std::move(fd), host, files_, nullptr, archive_marked, seen ? &st : nullptr);
  return Status::success();
}

Status HostDrive::remove_file(const DosPath& path) {
  note_medium_change();
  HostListing* l = nullptr;
  size_t i = 0;
  Status s = listings_.locate(path, l, i);
  if (!s.ok()) return s;
  DirEntry info;
  s = describe(*l, i, info, Detail::kAccess);
  if (!s.ok()) return s;
  if (info.attr & (attr::kDirectory | attr::kReadOnly)) return Status::fail(err::kAccessDenied);
  const UniqueFd dir_fd = root_.open_directory(l->rel);
  if (!dir_fd) return errno_status(errno, err::kPathNotFound, true);
  if (unlinkat(dir_fd.get(), l->host_c(i), 0) != 0) {
    return errno_status(errno, err::kFileNotFound, true);
  }
  listings_.drop(*l, i);
  listings_.note_change(*l, dir_fd.get());
  return Status::success();
}

Status HostDrive::rename(const DosPath& from, const DosPath& to) {
  note_medium_change();
  if (from.empty() || to.empty()) return Status::fail(err::kAccessDenied);
  HostListing* fl = nullptr;
  size_t fi = 0;
  Status s = listings_.locate(from, fl, fi);
  if (!s.ok()) return s;
  HostListing* tl = nullptr;
  s = listings_.listing_for(parent_names(to), tl);
  if (!s.ok()) return s;
  if (!fl->entries[fi].alive) return Status::fail(err::kFileNotFound);
  const std::string from_host(fl->host(fi));
  const bool dir = fl->entries[fi].dir;
  const std::string& name = to.back();
  if (tl->find_dos(name) != HostListing::kNone) return Status::fail(err::kAccessDenied);
  if (dir && to.size() > from.size() && std::equal(from.begin(), from.end(), to.begin())) {
    return Status::fail(err::kAccessDenied);  // into itself
  }
  // A move that keeps the DOS name keeps the host name (long names survive); a new DOS name is
  // given in lower case.
  std::vector<std::string> candidates;
  if (name == from.back()) candidates.push_back(from_host);
  candidates.push_back(host_name_for(name));
  candidates.push_back(name);
  const UniqueFd ffd = root_.open_directory(fl->rel);
  if (!ffd) return errno_status(errno, err::kPathNotFound, true);
  const UniqueFd tfd = root_.open_directory(tl->rel);
  if (!tfd) return errno_status(errno, err::kPathNotFound, true);
  int result = -1, error = EEXIST;
  std::string host;
  for (const std::string& c : candidates) {
    if (const size_t i = tl->find_host(c);
        i != HostListing::kNone && tl->entries[i].alive && !(tl == fl && i == fi)) {
      continue;
    }
    result = renameat2(ffd.get(), from_host.c_str(), tfd.get(), c.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {  // a file system without the no-replace form
      struct stat st {};
      if (fstatat(tfd.get(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        result = renameat(ffd.get(), from_host.c_str(), tfd.get(), c.c_str());
      }
    }
    if (result == 0) {
      host = c;
      break;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  if (result != 0) return errno_status(error, err::kFileNotFound, true);
  listings_.drop(*fl, fi);
  listings_.note_change(*fl, ffd.get());
  listings_.add(*tl, host, name, dir);
  listings_.note_change(*tl, tfd.get());
  if (dir) listings_.forget_under(from);
  return Status::success();
}

Status HostDrive::make_directory(const DosPath& path) {
  note_medium_change();
  if (path.empty()) return Status::fail(err::kAccessDenied);
  HostListing* l = nullptr;
  Status s = listings_.listing_for(parent_names(path), l);
  if (!s.ok()) return s;
  const std::string& name = path.back();
  if (l->find_dos(name) != HostListing::kNone) return Status::fail(err::kAccessDenied);
  const UniqueFd dir_fd = root_.open_directory(l->rel);
  if (!dir_fd) return errno_status(errno, err::kPathNotFound, true);
  int error = EEXIST;
  for (const std::string& c : {host_name_for(name), name}) {
    if (const size_t i = l->find_host(c); i != HostListing::kNone && l->entries[i].alive) {
      continue;
    }
    if (mkdirat(dir_fd.get(), c.c_str(), kNewDirectoryMode) == 0) {
      listings_.add(*l, c, name, true);
      listings_.note_change(*l, dir_fd.get());
      return Status::success();
    }
    error = errno;
    if (error != EEXIST) break;
  }
  return errno_status(error, err::kPathNotFound, true);
}

Status HostDrive::remove_directory(const DosPath& path) {
  note_medium_change();
  if (path.empty()) return Status::fail(err::kAccessDenied);
  HostListing* l = nullptr;
  size_t i = 0;
  Status s = listings_.locate(path, l, i);
  if (s.error == err::kFileNotFound) return Status::fail(err::kPathNotFound);
  if (!s.ok()) return s;
  DirEntry info;
  s = describe(*l, i, info);
  if (!s.ok()) return s;
  if (!(info.attr & attr::kDirectory) || (info.attr & attr::kReadOnly)) {
    return Status::fail(err::kAccessDenied);
  }
  const UniqueFd dir_fd = root_.open_directory(l->rel);
  if (!dir_fd) return errno_status(errno, err::kPathNotFound, true);
  if (unlinkat(dir_fd.get(), l->host_c(i), AT_REMOVEDIR) != 0) {
    const int e = errno;
    return errno_status(e == ENOTDIR ? EACCES : e, err::kPathNotFound, true);
  }
  listings_.drop(*l, i);
  listings_.note_change(*l, dir_fd.get());
  listings_.forget_under(path);
  return Status::success();
}

Status HostDrive::set_attributes(const DosPath& path, uint8_t attributes) {
  note_medium_change();
  if (path.empty()) return Status::fail(err::kAccessDenied);
  HostListing* l = nullptr;
  size_t i = 0;
  Status s = listings_.locate(path, l, i);
  if (!s.ok()) return s;
  const bool is_dir = l->entries[i].dir;
  DirEntry info;
  s = describe(*l, i, info, Detail::kAccess);
  if (!s.ok()) return s;
  const uint8_t a = attributes & kSettableBits;
  files_->attributes_changed();
  const bool dot = !l->host(i).empty() && l->host(i)[0] == '.';
  if (dot && !(a & attr::kHidden)) return Status::fail(err::kAccessDenied);
  // Everything below acts on what the path resolves to beneath the root now, through its
  // descriptor: a link retargeted outside the drive since it was looked at is not followed.
  const UniqueFd target = root_.open_beneath(l->child_rel(l->host(i)), O_PATH | O_CLOEXEC);
  if (!target) return errno_status(errno == EXDEV ? ENOENT : errno, err::kFileNotFound, true);
  struct stat st {};
  if (fstat(target.get(), &st) != 0) return errno_status(errno, err::kFileNotFound, true);
  if (S_ISDIR(st.st_mode) != is_dir || (!is_dir && !S_ISREG(st.st_mode))) {
    return Status::fail(err::kFileNotFound);
  }
  const std::string full = descriptor_path(target.get());
  bool present = false;
  const uint8_t old = read_stored_bits(target.get(), "", present);
  uint8_t want =
      a & uint8_t(attr::kHidden | attr::kSystem | attr::kArchive | (is_dir ? attr::kReadOnly : 0));
  if (dot) want &= uint8_t(~attr::kHidden);
  const uint8_t fallback = is_dir ? kDirectoryDefaultBits : kFileDefaultBits;
  const bool store = present ? old != want : want != fallback;
  if (store) {
    s = store_bits(full, want, is_dir, present);
    if (!s.ok()) return s;
  }
  if (!is_dir && bool(a & attr::kReadOnly) != bool(info.attr & attr::kReadOnly)) {
    const mode_t m = (a & attr::kReadOnly) ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
    if (fchmodat(AT_FDCWD, full.c_str(), m & 07777, 0) != 0) {
      const int error = errno;
      if (store) restore_bits(full, old, is_dir, present);  // nothing of a refused change is kept
      return errno_status(error, err::kFileNotFound, true);
    }
  }
  return Status::success();
}

Status HostDrive::identify(const DosPath& path, FileIdentity& out) {
  struct stat st {};
  if (path.empty()) {
    if (fstat(root_.fd(), &st) != 0) return errno_status(errno, err::kPathNotFound, false);
  } else {
    HostListing* l = nullptr;
    size_t i = 0;
    const Status s = listings_.locate(path, l, i);
    if (!s.ok()) return s;
    l->child_rel_into(l->host(i), rel_buffer_);
    const UniqueFd fd = root_.open_beneath(rel_buffer_, O_PATH | O_CLOEXEC);
    if (!fd || fstat(fd.get(), &st) != 0) return errno_status(errno, err::kFileNotFound, false);
  }
  out = FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), 0};
  return Status::success();
}

std::string HostDrive::root_key() {
  struct stat st {};
  if (fstat(root_.fd(), &st) != 0) return std::string();
  char key[64];
  snprintf(key, sizeof key, "host-%llx-%llx-%016llx", static_cast<unsigned long long>(st.st_dev),
           static_cast<unsigned long long>(st.st_ino),
           static_cast<unsigned long long>(stable_hash(root_.path())));
  return key;
}

namespace {

// The host file system's size and what its user may still write, in bytes.
Status host_space(const std::string& root, uint64_t& total, uint64_t& available) {
  struct statvfs vfs {};
  if (statvfs(root.c_str(), &vfs) != 0) return errno_status(errno, err::kInvalidDrive, false);
  const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  total = uint64_t(vfs.f_blocks) * unit;
  available = std::min(uint64_t(vfs.f_bavail) * unit, total);
  return Status::success();
}

}  // namespace

FreeSpace classic_host_space(uint64_t total, uint64_t available) {
  uint16_t spc = 1;
  while (spc < kMaxSectorsPerCluster &&
         total / (uint64_t(spc) * kFreeSpaceSectorSize) > kMaxClusters) {
    spc = uint16_t(spc * 2);
  }
  const uint64_t cluster = uint64_t(spc) * kFreeSpaceSectorSize;
  const uint64_t clusters = total / cluster;
  uint64_t free = std::min(available / cluster, clusters);
  if (clusters > kMaxClusters && free >= kMaxClusters) {
    // Neither count fits: the free part keeps its share of the whole, which leaves a used part
    // whenever the host's is not empty.
    free = available >= total ? kMaxClusters
                              : std::min(available / ((total + kMaxClusters - 1) / kMaxClusters),
                                         kMaxClusters - 1);
  }
  FreeSpace out;
  out.sectors_per_cluster = spc;
  out.bytes_per_sector = kFreeSpaceSectorSize;
  out.total_clusters = uint16_t(std::min(clusters, kMaxClusters));
  out.free_clusters = uint16_t(std::min<uint64_t>(free, out.total_clusters));
  return out;
}

ExtendedFreeSpace extended_host_space(uint64_t total, uint64_t available) {
  uint64_t spc = 1;
  while (total / (spc * kFreeSpaceSectorSize) > UINT32_MAX) spc *= 2;
  const uint64_t cluster = spc * kFreeSpaceSectorSize;
  ExtendedFreeSpace out;
  out.sectors_per_cluster = uint32_t(spc);
  out.bytes_per_sector = kFreeSpaceSectorSize;
  out.total_clusters = uint32_t(total / cluster);
  out.free_clusters = uint32_t(std::min(available / cluster, total / cluster));
  return out;
}

Status HostDrive::free_space(FreeSpace& out) {
  uint64_t total = 0, available = 0;
  const Status s = host_space(root_.path(), total, available);
  if (s.ok()) out = classic_host_space(total, available);
  return s;
}

Status HostDrive::extended_free_space(ExtendedFreeSpace& out) {
  uint64_t total = 0, available = 0;
  const Status s = host_space(root_.path(), total, available);
  if (s.ok()) out = extended_host_space(total, available);
  return s;
}

std::optional<std::string> HostDrive::host_path(const DosPath& path) {
  if (path.empty()) return root_.path();
  HostListing* l = nullptr;
  size_t i = 0;
  if (!listings_.locate(path, l, i).ok()) return std::nullopt;
  return root_.full_path(l->child_rel(l->host(i)));
}

std::optional<DosPath> HostDrive::dos_path_of_host(const std::string& host_path) {
  char* real = realpath(host_path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  const std::string where = real;
  ::free(real);
  if (where == root_.path()) return DosPath{};
  const std::string prefix = root_.prefix();
  if (where.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  DosPath path;
  size_t start = prefix.size();
  while (start < where.size()) {
    size_t end = where.find('/', start);
    if (end == std::string::npos) end = where.size();
    const std::string host = where.substr(start, end - start);
    const bool last = end == where.size();
    start = end + 1;
    HostListing* l = nullptr;
    if (!listings_.listing_for(path, l).ok()) return std::nullopt;
    const size_t i = l->find_host(host);
    // Directories on the way; the last name may be a file.
    if (i == HostListing::kNone || !l->entries[i].alive || (!last && !l->entries[i].dir)) {
      return std::nullopt;
    }
    path.push_back(std::string(l->dos(i)));
  }
  if (join_dos_path(path).size() > size_t(kMaxPathAfterRoot)) return std::nullopt;
  return path;
}

}  // namespace pc

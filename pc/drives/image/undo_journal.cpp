#include "pc/drives/image/undo_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "pc/base/bytes.h"
#include "pc/base/crc32.h"
#include "pc/base/state_dir.h"

namespace pc {

namespace {

constexpr char kUndoFolder[] = "/undo";
constexpr mode_t kPrivateFolder = 0700, kPrivateFile = 0600;

// The start of the names of the journals of one image file: "<device>-<inode>-".
std::string name_prefix(const std::pair<uint64_t, uint64_t>& id) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llx-%llx-", static_cast<unsigned long long>(id.first),
                static_cast<unsigned long long>(id.second));
  return buf;
}

// The journals this process has made, so that two volumes of one process get two files.
std::atomic<uint32_t> journals_made{0};

// The journals with a file, so that a process that ends through exit() with its volumes still
// mounted (a key script run dry) leaves no empty file behind.
std::vector<UndoJournal*>& journals_with_files() {
  static auto* journals = new std::vector<UndoJournal*>;
  return *journals;
}

bool write_all(int fd, const uint8_t* p, size_t n, uint64_t at) {
  for (size_t done = 0; done < n;) {
    const ssize_t r = ::pwrite(fd, p + done, n - done, off_t(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

bool read_whole(int fd, std::vector<uint8_t>& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.resize(size_t(st.st_size));
  for (size_t done = 0; done < out.size();) {
    const ssize_t r = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      out.resize(done);
      break;
    }
    done += size_t(r);
  }
  return true;
}

// Whether every sector the records name holds its old bytes or those of a write they announced:
// the image is as the dead process left it.
bool as_left(ImageStore& store, const std::vector<UndoRecord>& records) {
  std::unordered_map<uint64_t, std::unordered_set<uint32_t>> allowed;
  std::unordered_map<uint64_t, uint32_t> length;
  std::unordered_set<uint64_t> unknown;
  for (const UndoRecord& r : records) {
    auto& set = allowed[r.offset];
    if (r.kind == undo_record::kOldBytes) {
      set.insert(crc32(r.old, r.length));
      length[r.offset] = r.length;
    }
    if (r.next_unknown) {
      unknown.insert(r.offset);
    } else {
      set.insert(r.next_checksum);
    }
  }
  std::vector<uint8_t> now;
  for (const auto& [offset, set] : allowed) {
    const auto len = length.find(offset);
    if (len == length.end()) return false;  // a later write of a sector never kept
    if (unknown.count(offset)) continue;
    now.resize(len->second);
    if (!store.read(offset, now.data(), now.size())) return false;
    if (!set.count(crc32(now.data(), now.size()))) return false;
  }
  return true;
}

}  // namespace

std::string undo_directory() {
  const std::string state = state_directory();
  return state.empty() ? state : state + kUndoFolder;
}

std::vector<UndoRecord> parse_undo_records(const uint8_t* bytes, size_t n) {
  using namespace undo_record;
  std::vector<UndoRecord> out;
  for (size_t at = 0; n - at >= kHeaderBytes + kChecksumBytes;) {
    const uint8_t* p = bytes + at;
    UndoRecord r;
    r.kind = load32(p + kKind);
    r.length = load32(p + kLength);
    r.offset = load64(p + kOffset);
    r.next_checksum = load32(p + kNextChecksum);
    r.call = load32(p + kCall);
    r.next_unknown = (load32(p + kFlags) & kNextUnknown) != 0;
    const bool shape = (r.kind == kOldBytes && r.length > 0 && r.length <= kMaxLength) ||
                       (r.kind == kNextWrite && r.length == 0);
    if (!shape || n - at - kHeaderBytes - kChecksumBytes < r.length) break;
    if (!out.empty() && r.call != out.front().call) break;
    const size_t body = kHeaderBytes + r.length;
    if (crc32(p, body) != load32(p + body)) break;
    r.old = p + kHeaderBytes;
    out.push_back(r);
    at += body + kChecksumBytes;
  }
  return out;
}

UndoJournal::UndoJournal(ImageStore& store) : store_(store) {}

UndoJournal::~UndoJournal() {
  drop_file();
}

void UndoJournal::drop_file() {
  if (!fd_) return;
  ::unlink(path_.c_str());
  fd_.reset();
  path_.clear();
  file_bytes_ = 0;
  std::erase(journals_with_files(), this);
}

void UndoJournal::drop_files_at_exit() {
  // Copied: drop_file() takes each out of the list.
  const std::vector<UndoJournal*> journals = journals_with_files();
  for (UndoJournal* j : journals)
    if (!j->holds_records()) j->drop_file();
}

// Made with a name no other journal has, and locked before anything goes into it. A mount of
// another process may lock it first (and remove it, finding it empty): then the next name.
bool UndoJournal::open_file() {
  if (fd_) return true;
  if (no_file_) return false;
  const auto id = store_.identity();
  std::string state, error;
  if (!id || !make_state_directory(state, error)) {
    no_file_ = true;
    return false;
  }
  const std::string folder = state + kUndoFolder;
  struct stat st {};
  if (::mkdir(folder.c_str(), kPrivateFolder) != 0 &&
      !(errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    no_file_ = true;
    return false;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path = folder + "/" + name_prefix(*id) + std::to_string(::getpid()) + "-" +
                             std::to_string(journals_made++);
    UniqueFd fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
    if (!fd) {
      if (errno == EEXIST) continue;
      break;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &st) != 0 ||
        st.st_nlink == 0)
      continue;
    fd_ = std::move(fd);
    path_ = path;
    file_bytes_ = 0;
    static const bool hooked = std::atexit(drop_files_at_exit) == 0;
    (void)hooked;
    journals_with_files().push_back(this);
    return true;
  }
  no_file_ = true;
  return false;
}

void UndoJournal::append_record(uint32_t kind, uint64_t offset, const uint8_t* old, uint32_t length,
                                bool next_known, uint32_t next_checksum) {
  using namespace undo_record;
  const size_t at = staged_.size();
  staged_.resize(at + kHeaderBytes + length + kChecksumBytes);
  uint8_t* p = staged_.data() + at;
  store32(p + kKind, kind);
  store32(p + kLength, length);
  store64(p + kOffset, offset);
  store32(p + kNextChecksum, next_known ? next_checksum : 0);
  store32(p + kFlags, next_known ? 0 : kNextUnknown);
  store32(p + kCall, call_);
  if (length) std::memcpy(p + kHeaderBytes, old, length);
  store32(p + kHeaderBytes + length, crc32(p, kHeaderBytes + length));
}

bool UndoJournal::stage(uint64_t offset, uint32_t sector_bytes, uint32_t count,
                        const uint8_t* after, const uint8_t* known) {
  // The sectors not kept yet are read in one transfer, from the first to the last of them.
  uint32_t first = count, last = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (kept(offset + uint64_t(k) * sector_bytes)) continue;
    first = std::min(first, k);
    last = k;
  }
  std::vector<uint8_t> read;
  const uint8_t* old = known ? known + size_t(first) * sector_bytes : nullptr;
  if (first < count && !known) {
    read.resize(size_t(last - first + 1) * sector_bytes);
    if (!store_.read(offset + uint64_t(first) * sector_bytes, read.data(), read.size()))
      return false;
    old = read.data();
  }
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t at = offset + uint64_t(k) * sector_bytes;
    const uint8_t* next = after ? after + size_t(k) * sector_bytes : nullptr;
    const uint32_t checksum = next ? crc32(next, sector_bytes) : 0;
    auto it = last_checksum_.find(at);
    if (it == last_checksum_.end()) {
      const uint8_t* before = old + size_t(k - first) * sector_bytes;
      kept_.push_back({at, std::vector<uint8_t>(before, before + sector_bytes)});
      last_checksum_.emplace(at, checksum);
      append_record(undo_record::kOldBytes, at, before, sector_bytes, next != nullptr, checksum);
    } else if (!next || it->second != checksum) {
      it->second = checksum;
      append_record(undo_record::kNextWrite, at, nullptr, 0, next != nullptr, checksum);
    }
  }
  return true;
}

void UndoJournal::put_staged() {
  if (staged_.empty()) return;
  if (open_file() && write_all(fd_.get(), staged_.data(), staged_.size(), file_bytes_)) {
    file_bytes_ += staged_.size();
  } else if (fd_) {
    // A journal that cannot be written protects nothing: memory only from now on.
    drop_file();
    no_file_ = true;
  }
  staged_.clear();
}

void UndoJournal::end_call() {
  staged_.clear();
  if (stuck_) return;
  kept_.clear();
  last_checksum_.clear();
  ++call_;
  if (fd_ && file_bytes_ > 0) {
    // The first record's kind zeroed: the file holds no record.
    const uint8_t none[4] = {};
    if (write_all(fd_.get(), none, sizeof none, undo_record::kKind)) {
      file_bytes_ = 0;
    } else {
      drop_file();
      no_file_ = true;
    }
  }
}

bool UndoJournal::roll_back() {
  staged_.clear();
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (!store_.write(it->offset, it->old.data(), it->old.size())) {
      stuck_ = true;
      return false;
    }
  }
  stuck_ = false;
  end_call();
  return true;
}

void recover_image(ImageStore& store) {
  const auto id = store.identity();
  const std::string folder = undo_directory();
  if (!id || !store.writable() || folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = name_prefix(*id);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    // Locked: its process is alive and still has the image mounted.
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::vector<uint8_t> bytes;
    if (!read_whole(fd.get(), bytes)) continue;
    // Another image's journal waits for that image's next mount, unless it holds nothing.
    if (name.compare(0, prefix.size(), prefix) != 0) {
      if (parse_undo_records(bytes.data(), bytes.size()).empty()) ::unlink(path.c_str());
      continue;
    }
    const std::vector<UndoRecord> records = parse_undo_records(bytes.data(), bytes.size());
    bool done = true;
    if (as_left(store, records)) {
      for (auto it = records.rbegin(); done && it != records.rend(); ++it)
        if (it->kind == undo_record::kOldBytes) done = store.write(it->offset, it->old, it->length);
    }
    // A journal whose write back failed stays for the next mount.
    if (done) ::unlink(path.c_str());
  }
  store.settle();
}

}  // namespace pc

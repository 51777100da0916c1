#include "pc/drives/host/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

#include "pc/drives/host/host_read_ahead.h"
#include "pc/drives/host/host_root.h"

namespace pc {

namespace {

// The buffer capacity for directory entries that one read of a directory takes.
constexpr size_t kDirectoryReadBuffer = 32 * 1024;
// An index grows when more than 7 of 10 slots are filled.
constexpr size_t kIndexFillTenths = 7;
constexpr size_t kSmallestIndex = 16;

}  // namespace

// --- The index ---

uint32_t NameIndex::hash(std::string_view name) {
  const size_t h = std::hash<std::string_view>{}(name);
  return uint32_t(h ^ (uint64_t(h) >> 32));
}

void NameIndex::grow_to(size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  filled_ = 0;
  const size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (s.entry == kEmpty || s.entry == kErased) continue;
    size_t at = s.hash & mask;
    while (slots_[at].entry != kEmpty) at = (at + 1) & mask;
    slots_[at] = s;
    ++filled_;
  }
}

void NameIndex::reserve(size_t entries) {
  size_t slots = kSmallestIndex;
  while (slots * kIndexFillTenths < entries * 10) slots *= 2;
  if (slots > slots_.size()) grow_to(slots);
}

void NameIndex::insert(uint32_t h, uint32_t entry) {
  if (slots_.empty() || (filled_ + 1) * 10 > slots_.size() * kIndexFillTenths) {
    size_t live = 0;
    for (const Slot& s : slots_) live += s.entry != kEmpty && s.entry != kErased;
    size_t slots = std::max(kSmallestIndex, slots_.size());
    while (slots * kIndexFillTenths < (live + 1) * 10 * 2) slots *= 2;  // half filled after
    grow_to(slots);
  }
  const size_t mask = slots_.size() - 1;
  size_t at = h & mask;
  while (slots_[at].entry != kEmpty && slots_[at].entry != kErased) at = (at + 1) & mask;
  if (slots_[at].entry == kEmpty) ++filled_;
  slots_[at] = Slot{h, entry};
}

void NameIndex::erase(uint32_t h, uint32_t entry) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t at = h & mask; slots_[at].entry != kEmpty; at = (at + 1) & mask) {
    if (slots_[at].entry == entry && slots_[at].hash == h) {
      slots_[at].entry = kErased;
      return;
    }
  }
}

void NameIndex::clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  filled_ = 0;
}

// --- A listing ---

size_t HostListing::append(std::string_view host, bool dir) {
  HostEntry e;
  e.host_at = uint32_t(names.size());
  e.host_size = uint8_t(host.size());
  e.dir = dir;
  names.append(host);
  names.push_back('\0');
  entries.push_back(e);
  return entries.size() - 1;
}

void HostListing::set_dos(size_t i, std::string_view dos) {
  HostEntry& e = entries[i];
  e.dos_size = uint8_t(std::min(dos.size(), sizeof e.dos));
  memcpy(e.dos, dos.data(), e.dos_size);
}

namespace {

// The DOS names of a listing while new names get theirs.
class ListingNames final : public DosNameTable {
 public:
  explicit ListingNames(HostListing& l) : l_(l) {}
  std::string_view host(uint32_t entry) const override { return l_.host(entry); }
  uint32_t holder(std::string_view dos) const override {
    const size_t i = l_.find_dos(dos);
    return i == HostListing::kNone ? kFree : uint32_t(i);
  }
  void give(uint32_t entry, std::string_view dos) override {
    const uint32_t h = NameIndex::hash(dos);
    const size_t held = l_.find_dos(dos);
    if (held != HostListing::kNone) l_.by_dos.erase(h, uint32_t(held));
    l_.set_dos(entry, dos);
    l_.entries[entry].alive = true;
    l_.by_dos.insert(h, entry);
  }

 private:
  HostListing& l_;
};

}  // namespace

// --- The listings ---

// The directories above are taken as their listings hold them, the directory itself as the
// host has it now; where that fails (a name on the way unknown or gone, a directory that is no
// more), every directory on the way is brought up to date and the path looked up again. The
// answer is the same: a listing keeps the DOS names of the host names it still has.
Status HostListings::listing_for(DosNames dir, HostListing*& out) {
  const Status s = walk(dir, false, out);
  if (s.ok() || s.is_critical()) return s;
  return walk(dir, true, out);
}

HostListing* HostListings::root_listing() {
  if (root_key_ == kNoKey) root_key_ = listing_at(DosNames(), std::string_view())->key;
  return listings_[root_key_].get();
}

HostListing* HostListings::listing_at(DosNames path, const HostListing& parent,
                                      std::string_view host) {
  if (auto it = keys_.find(path); it != keys_.end()) {
    HostListing* l = listings_[it->second].get();
    if (parent.is_child_rel(host, l->rel)) return l;
  }
  return listing_at(path, parent.child_rel(host));
}

HostListing* HostListings::listing_at(DosNames path, std::string_view rel) {
  if (auto it = keys_.find(path); it != keys_.end()) {
    HostListing* l = listings_[it->second].get();
    if (l->rel != rel) {  // the DOS name now stands for another host directory
      const uint32_t key = l->key;
      const uint32_t scans = l->scans + 1;
      *l = HostListing{};
      l->path.assign(path.begin(), path.end());
      l->rel = rel;
      l->key = key;
      l->scans = scans;
    }
    return l;
  }
  auto l = std::make_unique<HostListing>();
  l->path.assign(path.begin(), path.end());
  l->rel = rel;
  l->key = uint32_t(listings_.size());
  keys_[l->path] = l->key;
  listings_.push_back(std::move(l));
  return listings_.back().get();
}

Status HostListings::walk(DosNames dir, bool refresh_all, HostListing*& out) {
  auto bring_up = [&](HostListing& l, bool last) {
    if (!refresh_all && !last && l.scanned && !l.gone) return Status::success();
    return refresh(l);
  };
  HostListing* cur = root_listing();
  Status s = bring_up(*cur, dir.empty());
  if (!s.ok()) return s;
  for (size_t k = 0; k < dir.size(); ++k) {
    const size_t i = cur->find_dos(dir[k]);
    if (i == HostListing::kNone || !cur->entries[i].dir) {
      return Status::fail(err::kPathNotFound);
    }
    HostListing* next = listing_at(dir.first(k + 1), *cur, cur->host(i));
    s = bring_up(*next, k + 1 == dir.size());
    if (!s.ok()) return s;
    cur = next;
  }
  out = cur;
  return Status::success();
}

Status HostListings::refresh(HostListing& l) {
  if (l.gone) return Status::fail(err::kPathNotFound);
  if (!l.scanned) return scan(l);  // nothing to compare with
  struct stat st {};
  if (!root_.stat_below(l.rel, st)) {
    return errno_status(errno, err::kPathNotFound, false);
  }
  if (!S_ISDIR(st.st_mode)) return Status::fail(err::kPathNotFound);
  if (l.scanned && st.st_mtim.tv_sec == l.mtime_sec && st.st_mtim.tv_nsec == l.mtime_nsec &&
      st.st_ino == l.ino && st.st_dev == l.dev) {
    return Status::success();
  }
  return scan(l);
}

int HostListings::directory_fd(HostListing& l, bool again) {
  const bool kept = kept_ && kept_key_ == l.key && kept_scans_ == l.scans;
  if (kept && (!again || kept_fresh_)) {
    kept_fresh_ = false;
    return kept_.get();
  }
  kept_ = root_.open_beneath(l.rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (kept_ && fstat(kept_.get(), &kept_status_) != 0) kept_.reset();
  kept_key_ = l.key;
  kept_scans_ = l.scans;
  kept_fresh_ = false;
  return kept_.get();
}

// Is a directory entry a regular file or directory DOS may see? Links are followed beneath the
// root only, and a link to a directory that holds the link (a loop) is hidden.
bool HostListings::visible(int dir_fd, const HostListing& l, const char* name, unsigned char type,
                           bool& is_dir) {
  if (type == DT_REG || type == DT_DIR) {
    is_dir = type == DT_DIR;
    return true;
  }
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st {};
  if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    is_dir = S_ISDIR(st.st_mode);
    return true;
  }
  if (!S_ISLNK(st.st_mode)) return false;
  {
    const UniqueFd fd = root_.open_beneath(l.child_rel(name), O_PATH | O_CLOEXEC);
    if (!fd || fstat(fd.get(), &st) != 0) return false;
  }
  if (S_ISREG(st.st_mode)) {
    is_dir = false;
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  // The link's own directory and each directory above it up to the root.
  std::string up = l.rel;
  for (;;) {
    struct stat a {};
    if (root_.stat_below(up, a) && a.st_dev == st.st_dev && a.st_ino == st.st_ino) {
      return false;
    }
    if (up.empty()) break;
    up = parent_rel(up);
  }
  is_dir = true;
  return true;
}

Status HostListings::scan(HostListing& l) {
  UniqueFd fd = root_.open_beneath(l.rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!fd) return errno_status(errno, err::kPathNotFound, false);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return errno_status(errno, err::kPathNotFound, false);
  // Slots the listing has are marked where the host still has their names; new names get new
  // slots (dead until named), in the host's order. A first reading has nothing to look up.
  const size_t known = l.entries.size();
  std::vector<bool> still(known);
  std::vector<uint32_t> returning;  // dead slots whose names are back, in the host's order
  std::vector<uint32_t> fresh;      // entries without a DOS name yet
  // The names come from a reading ahead of the directory in this state, else from the host.
  const AheadDirectory* ahead = readings_ ? readings_->reading_for_scan(l, st) : nullptr;
  size_t next_ahead = 0;
  alignas(dirent64) char buf[kDirectoryReadBuffer];
  ssize_t got = 0, at = 0;
  for (;;) {
    const char* raw = nullptr;
    unsigned char type = DT_UNKNOWN;
    if (ahead) {
      if (next_ahead == ahead->entries.size()) break;
      const AheadEntry& e = ahead->entries[next_ahead++];
      raw = ahead->names.c_str() + e.name_at;
      type = e.type;
    } else {
      if (at >= got) {
        got = getdents64(fd.get(), buf, sizeof buf);
        at = 0;
        if (got <= 0) break;
      }
      // The kernel's records, one after another, each as long as it says.
      const dirent64* de = reinterpret_cast<const dirent64*>(buf + at);
      at += de->d_reclen;
      raw = de->d_name;
      type = de->d_type;
    }
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    bool is_dir = false;
    if (!visible(fd.get(), l, raw, type, is_dir)) continue;
    const std::string_view name(raw);
    const size_t i = known == 0 ? HostListing::kNone : l.find_host(name);
    if (i == HostListing::kNone) {
      const size_t added = l.append(name, is_dir);
      if (known != 0) l.by_host.insert(NameIndex::hash(name), uint32_t(added));
      fresh.push_back(uint32_t(added));
    } else {
      HostEntry& e = l.entries[i];
      still[i] = true;
      if (!e.alive) returning.push_back(uint32_t(i));
      e.dir = is_dir;  // what a living entry is now; a dead one becomes it if it comes back
    }
  }
  if (known == 0) {
    l.by_host.reserve(l.entries.size());
    for (size_t i = 0; i < l.entries.size(); ++i) {
      l.by_host.insert(NameIndex::hash(l.host(i)), uint32_t(i));
    }
  }

  // Entries still there keep their DOS names; a name that comes back takes its old DOS name
  // when it is free; new names get theirs.
  l.by_dos.clear();
  l.by_dos.reserve(l.entries.size());
  for (size_t i = 0; i < known; ++i) {
    HostEntry& e = l.entries[i];
    if (!e.alive) continue;
    e.alive = still[i];
    if (e.alive) l.by_dos.insert(NameIndex::hash(l.dos(i)), uint32_t(i));
  }
  for (const uint32_t i : returning) {
    if (l.find_dos(l.dos(i)) != HostListing::kNone) {
      fresh.push_back(i);
      continue;
    }
    l.entries[i].alive = true;
    l.by_dos.insert(NameIndex::hash(l.dos(i)), i);
  }
  ListingNames table(l);
  assign_dos_names(fresh, table);
  l.mtime_sec = st.st_mtim.tv_sec;
  l.mtime_nsec = st.st_mtim.tv_nsec;
  l.ino = st.st_ino;
  l.dev = st.st_dev;
  l.scanned = true;
  ++l.scans;
  // The descriptor serves the search that reads the listing next.
  kept_ = std::move(fd);
  kept_status_ = st;
  kept_key_ = l.key;
  kept_scans_ = l.scans;
  kept_fresh_ = true;
  return Status::success();
}

void HostListings::add(HostListing& l, std::string_view host, std::string_view dos, bool dir) {
  size_t i = l.find_host(host);
  if (i == HostListing::kNone) {
    i = l.append(host, false);
    l.by_host.insert(NameIndex::hash(host), uint32_t(i));
  }
  HostEntry& e = l.entries[i];
  if (e.alive) l.by_dos.erase(NameIndex::hash(l.dos(i)), uint32_t(i));
  e.dir = dir;
  ListingNames(l).give(uint32_t(i), dos);
}

void HostListings::drop(HostListing& l, size_t index) {
  HostEntry& e = l.entries[index];
  if (!e.alive) return;
  e.alive = false;
  l.by_dos.erase(NameIndex::hash(l.dos(index)), uint32_t(index));
}

void HostListings::note_change(HostListing& l, int dir_fd) {
  struct stat st {};
  note_status(l, fstat(dir_fd, &st) == 0 ? &st : nullptr);
}

void HostListings::note_change(HostListing& l) {
  struct stat st {};
  const bool seen = root_.stat_below(l.rel, st) && S_ISDIR(st.st_mode);
  note_status(l, seen ? &st : nullptr);
}

void HostListings::note_status(HostListing& l, const struct stat* st) {
  if (!st) {
    l.scanned = false;
    return;
  }
  l.mtime_sec = st->st_mtim.tv_sec;
  l.mtime_nsec = st->st_mtim.tv_nsec;
}

void HostListings::forget_under(const DosPath& path) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    const DosPath& p = it->first;
    if (p.size() >= path.size() && std::equal(path.begin(), path.end(), p.begin())) {
      listings_[it->second]->gone = true;
      if (p.empty()) root_key_ = kNoKey;
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

bool HostListings::locate_listed(const DosPath& path, HostListing*& parent, size_t& index) {
  if (path.empty()) return false;
  HostListing* cur = root_listing();
  for (size_t k = 0;; ++k) {
    if (!cur->scanned || cur->gone) return false;
    const size_t i = cur->find_dos(path[k]);
    if (i == HostListing::kNone) return false;
    if (k + 1 == path.size()) {
      parent = cur;
      index = i;
      return true;
    }
    if (!cur->entries[i].dir) return false;
    cur = listing_at(DosNames(path).first(k + 1), *cur, cur->host(i));
  }
}

Status HostListings::locate(const DosPath& path, HostListing*& parent, size_t& index) {
  if (path.empty()) return Status::fail(err::kFileNotFound);
  Status s = listing_for(parent_names(path), parent);
  if (!s.ok()) return s;
  const size_t i = parent->find_dos(path.back());
  if (i == HostListing::kNone) return Status::fail(err::kFileNotFound);
  index = i;
  return Status::success();
}

}  // namespace pc

#include "pc/drives/host/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "pc/drives/host/host_names.h"
#include "pc/drives/host/host_root.h"

namespace pc {

Status HostListings::listing_for(const DosPath& dir, HostListing*& out) {
  auto get = [this](const DosPath& path, const std::string& rel) -> HostListing* {
    if (auto it = keys_.find(path); it != keys_.end()) {
      HostListing* l = listings_[it->second].get();
      if (l->rel != rel) {  // the DOS name now stands for another host directory
        const uint32_t key = l->key;
        *l = HostListing{};
        l->path = path;
        l->rel = rel;
        l->key = key;
      }
      return l;
    }
    auto l = std::make_unique<HostListing>();
    l->path = path;
    l->rel = rel;
    l->key = uint32_t(listings_.size());
    keys_[path] = l->key;
    listings_.push_back(std::move(l));
    return listings_.back().get();
  };
  HostListing* cur = get(DosPath{}, std::string());
  Status s = refresh(*cur);
  if (!s.ok()) return s;
  DosPath path;
  for (const std::string& name : dir) {
    auto it = cur->by_dos.find(name);
    if (it == cur->by_dos.end() || !cur->entries[it->second].dir) {
      return Status::fail(err::kPathNotFound);
    }
    path.push_back(name);
    HostListing* next = get(path, cur->child_rel(cur->entries[it->second].host));
    s = refresh(*next);
    if (!s.ok()) return s;
    cur = next;
  }
  out = cur;
  return Status::success();
}

Status HostListings::refresh(HostListing& l) {
  if (l.gone) return Status::fail(err::kPathNotFound);
  struct stat st {};
  if (fstatat(root_.fd(), rel_or_dot(l.rel), &st, 0) != 0) {
    return errno_status(errno, err::kPathNotFound, false);
  }
  if (!S_ISDIR(st.st_mode)) return Status::fail(err::kPathNotFound);
  if (l.scanned && st.st_mtim.tv_sec == l.mtime_sec && st.st_mtim.tv_nsec == l.mtime_nsec &&
      st.st_ino == l.ino && st.st_dev == l.dev) {
    return Status::success();
  }
  return scan(l);
}

// Is a directory entry a regular file or directory DOS may see? Links are followed beneath the
// root only, and a link to a directory that holds the link (a loop) is hidden.
bool HostListings::visible(int dir_fd, const HostListing& l, const std::string& name,
                           unsigned char type, bool& is_dir) {
  if (type == DT_REG || type == DT_DIR) {
    is_dir = type == DT_DIR;
    return true;
  }
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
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
    if (fstatat(root_.fd(), rel_or_dot(up), &a, 0) == 0 && a.st_dev == st.st_dev &&
        a.st_ino == st.st_ino) {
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
  DIR* d = fdopendir(fd.get());
  if (d == nullptr) return errno_status(errno, err::kPathNotFound, false);
  fd.release();  // the directory stream owns it now
  // Slots the listing has are marked where the host still has their names; new names get new
  // slots (dead until named), in the host's order.
  const size_t known = l.entries.size();
  std::vector<bool> still(known);
  std::vector<size_t> returning;  // dead slots whose names are back, in the host's order
  std::vector<std::string> need;  // host names without a DOS name yet
  while (struct dirent* de = readdir(d)) {
    const char* raw = de->d_name;
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    std::string name = raw;
    bool is_dir = false;
    if (!visible(dirfd(d), l, name, de->d_type, is_dir)) continue;
    const auto [it, fresh] = l.by_host.try_emplace(name, l.entries.size());
    if (fresh) {
      need.push_back(name);
      l.entries.push_back(HostEntry{std::move(name), std::string(), is_dir, false});
    } else {
      HostEntry& e = l.entries[it->second];
      still[it->second] = true;
      if (!e.alive) returning.push_back(it->second);
      e.dir = is_dir;  // what a living entry is now; a dead one becomes it if it comes back
    }
  }
  closedir(d);

  // Entries still there keep their DOS names; a name that comes back takes its old DOS name
  // when it is free; new names get theirs in bytewise order.
  l.by_dos.clear();
  l.by_dos.reserve(l.entries.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < known; ++i) {
    HostEntry& e = l.entries[i];
    if (!e.alive) continue;
    e.alive = still[i];
    if (!e.alive) continue;
    l.by_dos[e.dos] = i;
    taken.insert(e.dos);
  }
  for (const size_t i : returning) {
    HostEntry& e = l.entries[i];
    if (taken.count(e.dos)) {
      need.push_back(e.host);
      continue;
    }
    e.alive = true;
    l.by_dos[e.dos] = i;
    taken.insert(e.dos);
  }
  for (auto& [host, dos] : assign_dos_names(std::move(need), taken)) {
    const size_t i = l.by_host.find(host)->second;
    HostEntry& e = l.entries[i];
    e.dos = std::move(dos);
    e.alive = true;
    l.by_dos[e.dos] = i;
  }
  l.mtime_sec = st.st_mtim.tv_sec;
  l.mtime_nsec = st.st_mtim.tv_nsec;
  l.ino = st.st_ino;
  l.dev = st.st_dev;
  l.scanned = true;
  return Status::success();
}

void HostListings::add(HostListing& l, const std::string& host, const std::string& dos, bool dir) {
  size_t i;
  if (auto it = l.by_host.find(host); it != l.by_host.end()) {
    i = it->second;
  } else {
    i = l.entries.size();
    l.by_host[host] = i;
    l.entries.push_back(HostEntry{host, std::string(), false, false});
  }
  HostEntry& e = l.entries[i];
  if (e.alive) l.by_dos.erase(e.dos);
  e.dos = dos;
  e.dir = dir;
  e.alive = true;
  l.by_dos[dos] = i;
}

void HostListings::drop(HostListing& l, size_t index) {
  HostEntry& e = l.entries[index];
  if (!e.alive) return;
  e.alive = false;
  l.by_dos.erase(e.dos);
}

void HostListings::note_change(HostListing& l, int dir_fd) {
  struct stat st {};
  if (fstat(dir_fd, &st) != 0) {
    l.scanned = false;
    return;
  }
  l.mtime_sec = st.st_mtim.tv_sec;
  l.mtime_nsec = st.st_mtim.tv_nsec;
}

void HostListings::forget_under(const DosPath& path) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    const DosPath& p = it->first;
    if (p.size() >= path.size() && std::equal(path.begin(), path.end(), p.begin())) {
      listings_[it->second]->gone = true;
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

Status HostListings::locate(const DosPath& path, HostListing*& parent, size_t& index) {
  if (path.empty()) return Status::fail(err::kFileNotFound);
  const DosPath dir(path.begin(), path.end() - 1);
  Status s = listing_for(dir, parent);
  if (!s.ok()) return s;
  auto it = parent->by_dos.find(path.back());
  if (it == parent->by_dos.end()) return Status::fail(err::kFileNotFound);
  index = it->second;
  return Status::success();
}

}  // namespace pc

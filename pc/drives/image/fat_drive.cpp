#include "pc/drives/image/fat_drive.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pc/bios/memory.h"

namespace pc {

namespace {

constexpr int kNameBytes = 11;
constexpr uint8_t kChangeableAttributes =
    attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
const uint8_t kDotName[kNameBytes] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t kDotDotName[kNameBytes] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

Status damaged() {
  return Status::fail(kDamagedVolumeError);
}

uint8_t upper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
}

bool valid_name_char(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// "README.TXT" to the 11 bytes "README  TXT" (E5h kept as such). strict: only characters DOS
// allows in a new name.
bool to_fcb(const std::string& s, uint8_t out[kNameBytes], bool strict) {
  std::memset(out, ' ', kNameBytes);
  size_t dot = s.find('.');
  std::string name = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (name.empty() || name.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return false;
  auto put = [&](const std::string& part, int at) {
    for (size_t i = 0; i < part.size(); ++i) {
      uint8_t c = upper(uint8_t(part[i]));
      if (c < 0x20 || c == ' ' || (strict && !valid_name_char(c))) return false;
      out[at + i] = c;
    }
    return true;
  };
  return put(name, 0) && put(ext, 8);
}

// The name of an entry as DOS shows it: 05h stands for E5h, letters upper case.
void shown_name(const uint8_t* e, uint8_t out[kNameBytes]) {
  for (int i = 0; i < kNameBytes; ++i) out[i] = upper(e[dirent::kName + i]);
  if (out[0] == dirent::kE5Stand) out[0] = dirent::kDeleted;
}

void store_name(uint8_t* e, const uint8_t name[kNameBytes]) {
  std::memcpy(e + dirent::kName, name, kNameBytes);
  if (e[dirent::kName] == dirent::kDeleted) e[dirent::kName] = dirent::kE5Stand;
}

bool is_long_name(const uint8_t* e) {
  return (e[dirent::kAttr] & dirent::kLongNameMask) == dirent::kLongName;
}

bool is_dot_entry(const uint8_t* e) {
  return std::memcmp(e, kDotName, kNameBytes) == 0 || std::memcmp(e, kDotDotName, kNameBytes) == 0;
}

uint8_t short_name_checksum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < kNameBytes; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

void host_clock(uint16_t& time, uint16_t& date) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

void fill_entry(uint8_t* e, const uint8_t name[kNameBytes], uint8_t attributes, uint16_t cluster,
                uint16_t time, uint16_t date) {
  std::memset(e, 0, fat::kEntryBytes);
  store_name(e, name);
  e[dirent::kAttr] = attributes;
  store16(e + dirent::kCreateTime, time);
  store16(e + dirent::kCreateDate, date);
  store16(e + dirent::kAccessDate, date);
  store16(e + dirent::kTime, time);
  store16(e + dirent::kDate, date);
  store16(e + dirent::kCluster, cluster);
}

uint32_t div_up(uint64_t a, uint32_t b) {
  return uint32_t((a + b - 1) / b);
}

// An open file of an image.
class FatFile : public File {
 public:
  FatFile(std::shared_ptr<FatVolume> vol, std::shared_ptr<OpenNode> node, uint8_t mode,
          Drive::Clock clock)
      : vol_(std::move(vol)), node_(std::move(node)), mode_(mode), clock_(std::move(clock)) {}

  Status read(uint8_t* buf, uint32_t n, uint32_t& done) override;
  Status write(const uint8_t* buf, uint32_t n, uint32_t& done) override;
  uint64_t position() const override { return pos_; }
  void set_position(uint64_t pos) override { pos_ = pos; }
  uint64_t size() const override { return node_ ? node_->size : 0; }
  Status get_time(uint16_t& time, uint16_t& date) override;
  Status set_time(uint16_t time, uint16_t date) override;
  Status close() override;

 private:
  Status load_chain();
  Status transfer(uint64_t pos, uint8_t* in, const uint8_t* out, uint32_t n);
  Status write_range(const uint8_t* buf, uint32_t n, uint32_t& done);
  Status truncate_to(uint32_t size);
  Status update_entry(uint32_t size, uint16_t start, bool stamp);

  std::shared_ptr<FatVolume> vol_;
  std::shared_ptr<OpenNode> node_;
  uint8_t mode_;
  Drive::Clock clock_;
  uint64_t pos_ = 0;
  bool modified_ = false;
  bool time_set_ = false;
};

Status FatFile::load_chain() {
  if (node_->chain_valid) return Status::success();
  node_->chain.clear();
  if (node_->start == 0) {
    if (node_->size != 0) return damaged();
  } else {
    Status st = vol_->chain(node_->start, node_->chain);
    if (!st.ok()) return st;
    if (node_->chain.size() < div_up(node_->size, vol_->cluster_bytes())) return damaged();
  }
  node_->chain_valid = true;
  return Status::success();
}

// Moves n bytes between the file's clusters at `pos` (inside the chain) and `in` (a read) or
// `out` (a write; null writes zeros). Whole sectors go in runs over contiguous clusters.
Status FatFile::transfer(uint64_t pos, uint8_t* in, const uint8_t* out, uint32_t n) {
  const FatLayout& l = vol_->layout();
  const uint32_t bps = l.bytes_per_sector, cb = vol_->cluster_bytes();
  const std::vector<uint16_t>& chain = node_->chain;
  std::vector<uint8_t> scratch;
  std::vector<uint8_t> zeros;
  uint32_t moved = 0;
  while (moved < n) {
    uint64_t p = pos + moved;
    size_t ci = size_t(p / cb);
    if (ci >= chain.size()) return damaged();
    uint32_t in_cluster = uint32_t(p % cb);
    uint32_t sector = vol_->cluster_sector(chain[ci]) + in_cluster / bps;
    uint32_t in_sector = in_cluster % bps;
    uint32_t left = n - moved;
    Status st;
    if (in_sector != 0 || left < bps) {
      // A part of one sector: read it, and for a write change the part and put it back.
      uint32_t part = std::min(left, bps - in_sector);
      scratch.resize(bps);
      st = vol_->read_sectors(sector, 1, scratch.data());
      if (!st.ok()) return st;
      if (in) {
        std::memcpy(in + moved, scratch.data() + in_sector, part);
      } else {
        if (out)
          std::memcpy(scratch.data() + in_sector, out + moved, part);
        else
          std::memset(scratch.data() + in_sector, 0, part);
        st = vol_->write_sectors(sector, 1, scratch.data());
        if (!st.ok()) return st;
      }
      moved += part;
      continue;
    }
    // Whole sectors: to the end of this cluster and on through the clusters that follow it.
    uint32_t run = std::min(left / bps, l.sectors_per_cluster - in_cluster / bps);
    for (size_t next = ci + 1;
         run < left / bps && next < chain.size() && chain[next] == chain[next - 1] + 1; ++next)
      run = std::min(left / bps, run + l.sectors_per_cluster);
    uint32_t bytes = run * bps;
    if (in) {
      st = vol_->read_sectors(sector, run, in + moved);
    } else if (out) {
      st = vol_->write_sectors(sector, run, out + moved);
    } else {
      zeros.assign(bytes, 0);
      st = vol_->write_sectors(sector, run, zeros.data());
    }
    if (!st.ok()) return st;
    moved += bytes;
  }
  return Status::success();
}

Status FatFile::read(uint8_t* buf, uint32_t n, uint32_t& done) {
  done = 0;
  if (!node_) return Status::fail(err::kInvalidHandle);
  if ((mode_ & 3) == 1) return Status::fail(err::kAccessDenied);
  Status st = vol_->check_ready();
  if (!st.ok()) return st;
  if (pos_ >= node_->size) return Status::success();
  uint32_t m = uint32_t(std::min<uint64_t>(n, node_->size - pos_));
  st = load_chain();
  if (st.ok()) st = transfer(pos_, buf, nullptr, m);
  if (!st.ok()) return st;
  done = m;
  pos_ += m;
  return Status::success();
}

Status FatFile::update_entry(uint32_t size, uint16_t start, bool stamp) {
  uint8_t* p = nullptr;
  Status st = vol_->sector(node_->slot.sector, p);
  if (!st.ok()) return st;
  uint8_t* e = p + node_->slot.offset;
  store32(e + dirent::kSize, size);
  store16(e + dirent::kCluster, start);
  store16(e + dirent::kClusterHigh, 0);
  e[dirent::kAttr] |= attr::kArchive;
  if (stamp) {
    uint16_t time = 0, date = 0;
    clock_(time, date);
    store16(e + dirent::kTime, time);
    store16(e + dirent::kDate, date);
  }
  vol_->mark_dirty(node_->slot.sector);
  return vol_->commit();
}

// Writes buf (null: zeros) at the position, extending the file with zeros when the position
// lies past its end. New clusters are chained among themselves and filled first, then linked to
// the file's last cluster, then the entry gets the new size.
Status FatFile::write_range(const uint8_t* buf, uint32_t n, uint32_t& done) {
  const uint32_t cb = vol_->cluster_bytes();
  const uint64_t end = std::min<uint64_t>(pos_ + n, 0xFFFFFFFFu);
  std::vector<uint16_t>& chain = node_->chain;
  const size_t old_clusters = chain.size();
  uint32_t need = div_up(end, cb);
  Status st;
  while (chain.size() < need) {
    uint16_t c = 0;
    bool first_new = chain.size() == old_clusters;
    st = vol_->allocate(chain.empty() ? 0 : chain.back(), c, !first_new);
    if (!st.ok() || c == 0) break;
    chain.push_back(c);
  }
  if (st.ok()) {
    const uint64_t capacity = uint64_t(chain.size()) * cb;
    const uint64_t stop = std::min(end, capacity);
    const uint32_t size = node_->size;
    if (size < pos_ && size < stop)
      st = transfer(size, nullptr, nullptr, uint32_t(std::min<uint64_t>(pos_, stop) - size));
    if (st.ok() && stop > pos_ && n > 0) st = transfer(pos_, nullptr, buf, uint32_t(stop - pos_));
    if (st.ok()) st = vol_->commit();
    if (st.ok() && chain.size() > old_clusters && old_clusters > 0)
      st = vol_->fat_set(chain[old_clusters - 1], chain[old_clusters]);
    if (st.ok()) st = vol_->commit();
    const uint32_t new_size = uint32_t(std::max<uint64_t>(size, stop));
    const uint16_t start = chain.empty() ? 0 : chain[0];
    if (st.ok()) st = update_entry(new_size, start, false);
    if (st.ok()) {
      node_->size = new_size;
      node_->start = start;
      done = stop > pos_ ? uint32_t(stop - pos_) : 0;
      pos_ += done;
      modified_ = true;
      return st;
    }
  }
  vol_->abort();
  return st;
}

// The entry takes the shorter size before the clusters past it are cut off and freed.
Status FatFile::truncate_to(uint32_t size) {
  std::vector<uint16_t>& chain = node_->chain;
  const uint32_t keep = div_up(size, vol_->cluster_bytes());
  const uint16_t start = keep == 0 ? 0 : chain[0];
  Status st = update_entry(size, start, false);
  if (st.ok() && keep < chain.size()) {
    if (keep > 0) {
      st = vol_->fat_set(chain[keep - 1], vol_->end_mark());
      if (st.ok()) st = vol_->commit();
    }
    if (st.ok()) st = vol_->free_chain(chain[keep]);
    if (st.ok()) st = vol_->commit();
  }
  if (!st.ok()) {
    vol_->abort();
    return st;
  }
  chain.resize(std::min<size_t>(chain.size(), keep));
  node_->size = size;
  node_->start = start;
  modified_ = true;
  return st;
}

Status FatFile::write(const uint8_t* buf, uint32_t n, uint32_t& done) {
  done = 0;
  if (!node_) return Status::fail(err::kInvalidHandle);
  if ((mode_ & 3) == 0) return Status::fail(err::kAccessDenied);
  Status st = vol_->check_writable();
  if (st.ok()) st = load_chain();
  if (!st.ok()) return st;
  if (n == 0) {
    if (pos_ < node_->size) return truncate_to(uint32_t(pos_));
    if (pos_ > node_->size) return write_range(nullptr, 0, done);
    return Status::success();
  }
  return write_range(buf, n, done);
}

Status FatFile::get_time(uint16_t& time, uint16_t& date) {
  if (!node_) return Status::fail(err::kInvalidHandle);
  uint8_t* p = nullptr;
  Status st = vol_->sector(node_->slot.sector, p);
  if (!st.ok()) return st;
  time = load16(p + node_->slot.offset + dirent::kTime);
  date = load16(p + node_->slot.offset + dirent::kDate);
  return st;
}

Status FatFile::set_time(uint16_t time, uint16_t date) {
  if (!node_) return Status::fail(err::kInvalidHandle);
  Status st = vol_->check_writable();
  uint8_t* p = nullptr;
  if (st.ok()) st = vol_->sector(node_->slot.sector, p);
  if (!st.ok()) return st;
  store16(p + node_->slot.offset + dirent::kTime, time);
  store16(p + node_->slot.offset + dirent::kDate, date);
  vol_->mark_dirty(node_->slot.sector);
  st = vol_->commit();
  if (st.ok()) time_set_ = true;
  return st;
}

Status FatFile::close() {
  if (!node_) return Status::fail(err::kInvalidHandle);
  Status st;
  if (modified_ && !time_set_) {
    st = vol_->check_writable();
    if (st.ok()) st = update_entry(node_->size, node_->start, true);
  }
  if (!st.ok()) return st;
  node_.reset();
  return st;
}

}  // namespace

FatDrive::FatDrive(std::shared_ptr<FatVolume> volume, std::vector<std::string> images,
                   MediumFaults faults, std::string start_dir)
    : vol_(std::move(volume)),
      images_(std::move(images)),
      faults_(std::move(faults)),
      start_dir_(std::move(start_dir)),
      clock_(host_clock) {}

void FatDrive::set_clock(Clock clock) {
  clock_ = clock ? std::move(clock) : Clock(host_clock);
}

void FatDrive::now(uint16_t& time, uint16_t& date) const {
  clock_(time, date);
}

Status FatDrive::medium() {
  if (!vol_) return Status::medium(crit::kUnknownMedia, false);
  return Status::success();
}

bool FatDrive::change_medium() {
  if (images_.size() < 2) return false;
  medium_ = (medium_ + 1) % images_.size();
  std::string error;
  vol_ = mount_image(images_[medium_], faults_, error);
  return true;
}

// Finds a file or directory entry by its shown name (long names, deleted entries and volume
// labels are passed over).
Status FatDrive::lookup(DirKey dir, const uint8_t name[11], Found& f, bool& found) {
  found = false;
  for (uint32_t i = 0;; ++i) {
    vol_->trim();
    DirSlot slot;
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, slot, past_end);
    if (!st.ok() || past_end) return st;
    uint8_t* p = nullptr;
    st = vol_->sector(slot.sector, p);
    if (!st.ok()) return st;
    const uint8_t* e = p + slot.offset;
    if (e[0] == dirent::kEnd) return st;
    if (e[0] == dirent::kDeleted || is_long_name(e) || (e[dirent::kAttr] & attr::kVolume)) continue;
    uint8_t shown[kNameBytes];
    shown_name(e, shown);
    if (std::memcmp(shown, name, kNameBytes) != 0) continue;
    f.dir = dir;
    f.slot = slot;
    std::memcpy(f.entry, e, fat::kEntryBytes);
    found = true;
    return st;
  }
}

Status FatDrive::resolve_dir(const DosPath& path, size_t count, DirKey& out) {
  DirKey dir = kRootDir;
  for (size_t i = 0; i < count; ++i) {
    uint8_t name[kNameBytes];
    if (!to_fcb(path[i], name, false)) return Status::fail(err::kPathNotFound);
    Found f;
    bool found = false;
    Status st = lookup(dir, name, f, found);
    if (!st.ok()) return st;
    if (!found || !(f.entry[dirent::kAttr] & attr::kDirectory))
      return Status::fail(err::kPathNotFound);
    uint16_t cluster = load16(f.entry + dirent::kCluster);
    if (!vol_->valid_cluster(cluster)) return damaged();
    dir = cluster;
  }
  out = dir;
  return Status::success();
}

Status FatDrive::locate_parent(const DosPath& path, DirKey& parent, uint8_t name[11]) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Status st = resolve_dir(path, path.size() - 1, parent);
  if (!st.ok()) return st;
  if (!to_fcb(path.back(), name, true)) return Status::fail(err::kPathNotFound);
  return st;
}

Status FatDrive::locate(const DosPath& path, Found& f) {
  if (path.empty()) return Status::fail(err::kFileNotFound);
  DirKey parent = kRootDir;
  Status st = resolve_dir(path, path.size() - 1, parent);
  if (!st.ok()) return st;
  uint8_t name[kNameBytes];
  if (!to_fcb(path.back(), name, false)) return Status::fail(err::kFileNotFound);
  bool found = false;
  st = lookup(parent, name, f, found);
  if (st.ok() && !found) st = Status::fail(err::kFileNotFound);
  return st;
}

// A free slot of a directory: a deleted or never used one; a subdirectory grows by a zeroed
// cluster. Error 5 when the root is full or the disk has no cluster left.
Status FatDrive::free_slot(DirKey dir, DirSlot& out) {
  for (uint32_t i = 0;; ++i) {
    vol_->trim();
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, out, past_end);
    if (!st.ok()) return st;
    if (past_end) {
      bool added = false;
      st = vol_->grow_directory(dir, added);
      if (!st.ok()) return st;
      if (!added) return Status::fail(err::kAccessDenied);
      st = vol_->dir_slot(dir, i, out, past_end);
      if (!st.ok()) return st;
      if (past_end) return damaged();
    }
    uint8_t* p = nullptr;
    st = vol_->sector(out.sector, p);
    if (!st.ok()) return st;
    uint8_t first = p[out.offset];
    if (first == dirent::kEnd || first == dirent::kDeleted) return st;
  }
}

Status FatDrive::put_entry(const DirSlot& slot, const uint8_t entry[fat::kEntryBytes]) {
  uint8_t* p = nullptr;
  Status st = vol_->sector(slot.sector, p);
  if (!st.ok()) return st;
  std::memcpy(p + slot.offset, entry, fat::kEntryBytes);
  vol_->mark_dirty(slot.sector);
  return vol_->commit();
}

// Deletes the long-name entries stored before the short entry at `slot` (those whose
// checksum is that of `name`, the stored short name, in ordinal order).
Status FatDrive::remove_long_names(DirKey dir, const DirSlot& slot, const uint8_t* name) {
  const uint8_t sum = short_name_checksum(name);
  uint8_t ordinal = 1;
  bool any = false;
  for (uint32_t i = slot.index; i-- > 0; ++ordinal) {
    DirSlot s;
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, s, past_end);
    if (!st.ok()) return st;
    uint8_t* p = nullptr;
    st = vol_->sector(s.sector, p);
    if (!st.ok()) return st;
    uint8_t* e = p + s.offset;
    if (e[0] == dirent::kDeleted || !is_long_name(e) || e[dirent::kLongChecksum] != sum ||
        (e[0] & dirent::kLongOrdinalMask) != ordinal)
      break;
    bool last = e[0] & dirent::kLongLast;
    e[0] = dirent::kDeleted;
    vol_->mark_dirty(s.sector);
    any = true;
    if (last) break;
  }
  return any ? vol_->commit() : Status::success();
}

// Long names first, so that no long name is ever left without its short entry.
Status FatDrive::remove_entry(const Found& f) {
  Status st = remove_long_names(f.dir, f.slot, f.entry);
  uint8_t* p = nullptr;
  if (st.ok()) st = vol_->sector(f.slot.sector, p);
  if (!st.ok()) return st;
  p[f.slot.offset] = dirent::kDeleted;
  vol_->mark_dirty(f.slot.sector);
  return vol_->commit();
}

Status FatDrive::open_directory(const DosPath& dir, uint32_t& key) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  DirKey k = kRootDir;
  if (st.ok()) st = resolve_dir(dir, dir.size(), k);
  if (st.ok()) key = k;
  return st;
}

Status FatDrive::read_directory(uint32_t key, uint32_t& index, DirEntry& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  if (key != kRootDir && !vol_->valid_cluster(key)) return Status::fail(err::kPathNotFound);
  for (uint32_t i = index;; ++i) {
    vol_->trim();
    DirSlot slot;
    bool past_end = false;
    st = vol_->dir_slot(DirKey(key), i, slot, past_end);
    if (!st.ok()) return st;
    if (past_end) return Status::fail(err::kNoMoreFiles);
    uint8_t* p = nullptr;
    st = vol_->sector(slot.sector, p);
    if (!st.ok()) return st;
    const uint8_t* e = p + slot.offset;
    if (e[0] == dirent::kEnd) return Status::fail(err::kNoMoreFiles);
    if (e[0] == dirent::kDeleted || is_long_name(e)) continue;
    if ((e[dirent::kAttr] & attr::kVolume) && key != kRootDir) continue;
    shown_name(e, reinterpret_cast<uint8_t*>(out.name));
    out.attr = e[dirent::kAttr];
    out.time = load16(e + dirent::kTime);
    out.date = load16(e + dirent::kDate);
    out.size = load32(e + dirent::kSize);
    index = i;
    return Status::success();
  }
}

Status FatDrive::stat(const DosPath& path, DirEntry& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(path, f);
  if (!st.ok()) return st;
  shown_name(f.entry, reinterpret_cast<uint8_t*>(out.name));
  out.attr = f.entry[dirent::kAttr];
  out.time = load16(f.entry + dirent::kTime);
  out.date = load16(f.entry + dirent::kDate);
  out.size = load32(f.entry + dirent::kSize);
  return st;
}

Status FatDrive::open_file(const DosPath& path, uint8_t mode, std::unique_ptr<File>& out) {
  if ((mode & 3) == 3) return Status::fail(err::kInvalidAccess);
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(path, f);
  if (!st.ok()) return st;
  const uint8_t a = f.entry[dirent::kAttr];
  if (a & attr::kDirectory) return Status::fail(err::kAccessDenied);
  if ((mode & 3) != 0 && (a & attr::kReadOnly)) return Status::fail(err::kAccessDenied);
  const uint16_t start = load16(f.entry + dirent::kCluster);
  const uint32_t size = load32(f.entry + dirent::kSize);
  const uint64_t room = uint64_t(vol_->layout().cluster_count) * vol_->cluster_bytes();
  if ((start != 0 && !vol_->valid_cluster(start)) || (start == 0 && size != 0) || size > room)
    return damaged();
  out = std::make_unique<FatFile>(vol_, vol_->open_node(f.slot, start, size), mode, clock_);
  return st;
}

// An existing file given the new attributes and an empty body: the entry first, then its
// clusters are freed.
Status FatDrive::truncate_existing(Found& f, uint8_t attributes) {
  const uint16_t old_start = load16(f.entry + dirent::kCluster);
  uint16_t time = 0, date = 0;
  now(time, date);
  f.entry[dirent::kAttr] = attributes;
  store16(f.entry + dirent::kCluster, 0);
  store16(f.entry + dirent::kClusterHigh, 0);
  store32(f.entry + dirent::kSize, 0);
  store16(f.entry + dirent::kTime, time);
  store16(f.entry + dirent::kDate, date);
  Status st = put_entry(f.slot, f.entry);
  if (st.ok() && vol_->valid_cluster(old_start)) {
    st = vol_->free_chain(old_start);
    if (st.ok()) st = vol_->commit();
  }
  if (!st.ok()) {
    vol_->abort();
    return st;
  }
  if (auto node = vol_->find_node(f.slot)) {
    node->start = 0;
    node->size = 0;
    node->chain.clear();
    node->chain_valid = true;
  }
  return st;
}

Status FatDrive::create_file(const DosPath& path, uint8_t attributes, const std::string&,
                             std::unique_ptr<File>& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  if (attributes & (attr::kVolume | attr::kDirectory)) return Status::fail(err::kAccessDenied);
  const uint8_t a = uint8_t((attributes & kChangeableAttributes) | attr::kArchive);
  DirKey parent = kRootDir;
  uint8_t name[kNameBytes];
  st = locate_parent(path, parent, name);
  Found f;
  bool found = false;
  if (st.ok()) st = lookup(parent, name, f, found);
  if (!st.ok()) return st;
  if (found && (f.entry[dirent::kAttr] & (attr::kDirectory | attr::kReadOnly)))
    return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (!st.ok()) return st;
  if (found) {
    st = truncate_existing(f, a);
  } else {
    f.dir = parent;
    st = free_slot(parent, f.slot);
    if (st.ok()) {
      uint16_t time = 0, date = 0;
      now(time, date);
      fill_entry(f.entry, name, a, 0, time, date);
      st = put_entry(f.slot, f.entry);
    }
  }
  if (!st.ok()) {
    vol_->abort();
    return st;
  }
  out = std::make_unique<FatFile>(vol_, vol_->open_node(f.slot, 0, 0), 2, clock_);
  return st;
}

Status FatDrive::remove_file(const DosPath& path) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(path, f);
  if (!st.ok()) return st;
  if (f.entry[dirent::kAttr] & (attr::kDirectory | attr::kReadOnly))
    return Status::fail(err::kAccessDenied);
  // An open file keeps its clusters: its handles would write into freed ones.
  if (vol_->find_node(f.slot)) return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (st.ok()) st = remove_entry(f);
  const uint16_t start = load16(f.entry + dirent::kCluster);
  if (st.ok() && vol_->valid_cluster(start)) {
    st = vol_->free_chain(start);
    if (st.ok()) st = vol_->commit();
  }
  if (!st.ok()) vol_->abort();
  return st;
}

// Points the ".." entry of a directory at its new parent.
Status FatDrive::set_parent_link(uint16_t dir_cluster, DirKey parent) {
  DirSlot slot;
  bool past_end = false;
  Status st = vol_->dir_slot(dir_cluster, 1, slot, past_end);
  if (!st.ok() || past_end) return st;
  uint8_t* p = nullptr;
  st = vol_->sector(slot.sector, p);
  if (!st.ok()) return st;
  uint8_t* e = p + slot.offset;
  if (std::memcmp(e, kDotDotName, kNameBytes) != 0) return st;
  store16(e + dirent::kCluster, parent);
  vol_->mark_dirty(slot.sector);
  return vol_->commit();
}

Status FatDrive::rename(const DosPath& from, const DosPath& to) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(from, f);
  DirKey parent = kRootDir;
  uint8_t name[kNameBytes];
  if (st.ok()) st = locate_parent(to, parent, name);
  if (!st.ok()) return st;
  Found existing;
  bool found = false;
  st = lookup(parent, name, existing, found);
  if (!st.ok()) return st;
  if (found) return Status::fail(err::kAccessDenied);
  const bool is_dir = f.entry[dirent::kAttr] & attr::kDirectory;
  // A directory cannot move into itself or below itself.
  if (is_dir && to.size() > from.size() && std::equal(from.begin(), from.end(), to.begin()))
    return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (!st.ok()) return st;

  uint8_t moved[fat::kEntryBytes];
  std::memcpy(moved, f.entry, fat::kEntryBytes);
  store_name(moved, name);
  moved[dirent::kCase] = 0;
  if (parent == f.dir) {
    st = remove_long_names(f.dir, f.slot, f.entry);
    if (st.ok()) st = put_entry(f.slot, moved);
  } else {
    // The new entry is written before the old one goes, so that the file always has one.
    DirSlot slot;
    st = free_slot(parent, slot);
    if (st.ok()) st = put_entry(slot, moved);
    const uint16_t cluster = load16(f.entry + dirent::kCluster);
    if (st.ok() && is_dir && vol_->valid_cluster(cluster)) st = set_parent_link(cluster, parent);
    if (st.ok()) st = remove_entry(f);
    if (st.ok()) vol_->move_node(f.slot, slot);
  }
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::make_directory(const DosPath& path) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  DirKey parent = kRootDir;
  uint8_t name[kNameBytes];
  if (st.ok()) st = locate_parent(path, parent, name);
  Found f;
  bool found = false;
  if (st.ok()) st = lookup(parent, name, f, found);
  if (!st.ok()) return st;
  if (found) return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  DirSlot slot;
  if (st.ok()) st = free_slot(parent, slot);
  uint16_t cluster = 0;
  if (st.ok()) st = vol_->allocate(0, cluster, false);
  if (st.ok() && cluster == 0) st = Status::fail(err::kAccessDenied);
  if (st.ok()) {
    // The new cluster, "." and ".." in zeros, and its end mark before the parent's entry.
    uint16_t time = 0, date = 0;
    now(time, date);
    std::vector<uint8_t> body(vol_->cluster_bytes(), 0);
    fill_entry(body.data(), kDotName, attr::kDirectory, cluster, time, date);
    fill_entry(body.data() + fat::kEntryBytes, kDotDotName, attr::kDirectory, parent, time, date);
    st = vol_->write_sectors(vol_->cluster_sector(cluster), vol_->layout().sectors_per_cluster,
                             body.data());
    if (st.ok()) st = vol_->commit();
    uint8_t e[fat::kEntryBytes];
    fill_entry(e, name, attr::kDirectory, cluster, time, date);
    if (st.ok()) st = put_entry(slot, e);
  }
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::remove_directory(const DosPath& path) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Found f;
  st = locate(path, f);
  if (st.ok() && !(f.entry[dirent::kAttr] & attr::kDirectory))
    st = Status::fail(err::kAccessDenied);
  if (!st.ok()) return st;
  const uint16_t cluster = load16(f.entry + dirent::kCluster);
  if (!vol_->valid_cluster(cluster)) return damaged();
  for (uint32_t i = 0;; ++i) {
    vol_->trim();
    DirSlot slot;
    bool past_end = false;
    st = vol_->dir_slot(cluster, i, slot, past_end);
    if (!st.ok()) return st;
    if (past_end) break;
    uint8_t* p = nullptr;
    st = vol_->sector(slot.sector, p);
    if (!st.ok()) return st;
    const uint8_t* e = p + slot.offset;
    if (e[0] == dirent::kEnd) break;
    if (e[0] == dirent::kDeleted || is_long_name(e) || is_dot_entry(e)) continue;
    return Status::fail(err::kAccessDenied);
  }
  st = vol_->check_writable();
  if (!st.ok()) return st;
  // The entry goes first; then the clusters are cleared, so that a stale map finds no
  // directory there, and freed.
  std::vector<uint16_t> clusters;
  if (!vol_->chain(cluster, clusters).ok()) clusters = {cluster};
  st = remove_entry(f);
  for (size_t i = 0; st.ok() && i < clusters.size(); ++i) st = vol_->zero_cluster(clusters[i]);
  if (st.ok()) st = vol_->free_chain(cluster);
  if (st.ok()) st = vol_->commit();
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::set_attributes(const DosPath& path, uint8_t attributes) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(path, f);
  if (!st.ok()) return st;
  const uint8_t old = f.entry[dirent::kAttr];
  if ((attributes & attr::kVolume) ||
      ((attributes & attr::kDirectory) && !(old & attr::kDirectory)))
    return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (!st.ok()) return st;
  f.entry[dirent::kAttr] = uint8_t((attributes & kChangeableAttributes) | (old & attr::kDirectory));
  st = put_entry(f.slot, f.entry);
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::free_space(FreeSpace& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  uint32_t free = 0;
  if (st.ok()) st = vol_->free_clusters(free);
  if (!st.ok()) return st;
  const FatLayout& l = vol_->layout();
  out.sectors_per_cluster = l.sectors_per_cluster;
  out.free_clusters = uint16_t(free);
  out.bytes_per_sector = l.bytes_per_sector;
  out.total_clusters = uint16_t(l.cluster_count);
  return st;
}

Status FatDrive::geometry(DiskGeometry& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  const FatLayout& l = vol_->layout();
  out.bytes_per_sector = l.bytes_per_sector;
  out.sectors_per_cluster = l.sectors_per_cluster;
  out.reserved_sectors = l.reserved_sectors;
  out.fat_count = l.fat_count;
  out.root_entries = l.root_entries;
  out.total_sectors = l.total_sectors;
  out.sectors_per_fat = l.sectors_per_fat;
  out.media = l.media;
  out.first_data_sector = l.first_data_sector;
  out.first_root_sector = l.first_root_sector;
  out.cluster_count = l.cluster_count;
  return st;
}

Status FatDrive::read_sectors(uint32_t first, uint32_t count, uint8_t* buf) {
  Status st = medium();
  if (st.ok()) st = vol_->read_sectors(first, count, buf);
  return st;
}

}  // namespace pc

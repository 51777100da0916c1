#include "pc/drives/image/fat_file.h"

#include <algorithm>
#include <cstring>

#include "pc/base/bytes.h"

namespace pc {

namespace {

uint32_t div_up(uint64_t a, uint32_t b) {
  return uint32_t((a + b - 1) / b);
}

class FatFile : public File {
 public:
  FatFile(std::shared_ptr<FatVolume> vol, std::shared_ptr<OpenNode> node, uint8_t mode,
          Drive::Clock clock, std::string long_name)
      : vol_(std::move(vol)),
        node_(std::move(node)),
        mode_(mode),
        clock_(std::move(clock)),
        long_name_(std::move(long_name)) {}

  Status read(uint8_t* buf, uint32_t n, uint32_t& done) override;
  Status write(const uint8_t* buf, uint32_t n, uint32_t& done) override;
  bool write_host_bytes(const HostBytes& from, uint32_t n, uint32_t& done, Status& s) override;
  Status send_held() override;
  uint64_t position() const override { return pos_; }
  void set_position(uint64_t pos) override { pos_ = pos; }
  uint64_t size() const override { return node_ ? node_->size : 0; }
  Status get_time(uint16_t& time, uint16_t& date) override;
  Status set_time(uint16_t time, uint16_t date) override;
  Status close() override;
  std::string long_name() const override { return long_name_; }

 private:
  // Starts an operation on the file: the volume's begin(), error 6 once the file is gone.
  Status begin(bool run_goes_on = false);
  // The sectors of the file from the one byte `pos` lies in, as many as hold bytes of
  // [pos, end) that lie inside the file as the call found it: those keep their old bytes (the
  // rest of a write lies past the file's end, where nothing is lost).
  uint32_t sectors_to_keep(uint64_t pos, uint64_t end) const;
  // begin(), and whether the file may be written now (its mode, the medium), its chain read.
  Status begin_write(bool run_goes_on = false);
  Status load_chain();
  Status transfer(uint64_t pos, uint8_t* in, const uint8_t* out, uint32_t n);
  Status copy_host(uint64_t pos, uint32_t n, const HostBytes& host);
  // With `goes_on` (host bytes that go on with the file's run of writes) the write may be held
  // back with the run.
  Status write_range(const uint8_t* buf, uint32_t n, uint32_t& done,
                     const HostBytes* host = nullptr, bool goes_on = false);
  void write_run_again(const HostBytes& from);
  Status truncate_to(uint32_t size);
  // The entry's size, start cluster and archive bit (and with stamp the clock's date and
  // time) in the cached directory sector, for the call's commit.
  Status update_entry(uint32_t size, uint16_t start, bool stamp);

  std::shared_ptr<FatVolume> vol_;
  std::shared_ptr<OpenNode> node_;
  uint8_t mode_;
  Drive::Clock clock_;
  std::string long_name_;
  uint64_t pos_ = 0;
  bool modified_ = false;
  bool time_set_ = false;
};

Status FatFile::load_chain() {
  if (node_->chain_valid) return Status::success();
  node_->chain.clear();
  if (node_->start == 0) {
    if (node_->size != 0) return damaged_volume();
  } else {
    Status st = vol_->chain(node_->start, node_->chain);
    if (!st.ok()) return st;
    if (node_->chain.size() < div_up(node_->size, vol_->cluster_bytes())) return damaged_volume();
  }
  node_->chain_valid = true;
  return Status::success();
}

// Moves n bytes between the file's clusters at `pos` (inside the chain) and `in` (a read) or
// `out` (a write; null writes zeros). Whole sectors go in runs over contiguous clusters. A
// write changes a part of a sector in the cache, and goes to the medium as one transfer of its
// pieces where they lie one after the other: the sector it begins in, the run of whole
// sectors, the sector it ends in (cached too, where the next write, which goes on in it, finds
// it).
Status FatFile::transfer(uint64_t pos, uint8_t* in, const uint8_t* out, uint32_t n) {
  const FatLayout& l = vol_->layout();
  const uint32_t bps = l.bytes_per_sector, cb = vol_->cluster_bytes();
  const std::vector<uint16_t>& chain = node_->chain;
  std::vector<uint8_t> scratch;
  std::vector<uint8_t> zeros;
  // The write not yet sent: `count` sectors from `first`, in pieces.
  constexpr size_t kMaxPieces = 16;
  WritePiece pieces[kMaxPieces];
  size_t npieces = 0;
  uint32_t first = 0, count = 0;
  auto send = [&]() {
    Status st = vol_->write_pieces(first, count, pieces, npieces, false);
    npieces = 0;
    count = 0;
    return st;
  };
  auto add = [&](uint32_t sector, uint32_t sectors, const uint8_t* data) {
    Status st;
    if (npieces > 0 && (sector != first + count || npieces == kMaxPieces)) st = send();
    if (npieces == 0) first = sector;
    pieces[npieces++] = {data, size_t(sectors) * bps};
    count += sectors;
    return st;
  };
  uint32_t moved = 0;
  while (moved < n) {
    uint64_t p = pos + moved;
    size_t ci = size_t(p / cb);
    if (ci >= chain.size()) return damaged_volume();
    uint32_t in_cluster = uint32_t(p % cb);
    uint32_t sector = vol_->cluster_sector(chain[ci]) + in_cluster / bps;
    uint32_t in_sector = in_cluster % bps;
    uint32_t left = n - moved;
    Status st;
    if (in_sector != 0 || left < bps) {
      uint32_t part = std::min(left, bps - in_sector);
      if (in) {
        scratch.resize(bps);
        st = vol_->read_sectors(sector, 1, scratch.data());
        if (!st.ok()) return st;
        std::memcpy(in + moved, scratch.data() + in_sector, part);
      } else {
        // A sector wholly past the end of the file has nothing to keep: no need to read it.
        uint8_t* cached = nullptr;
        st = p - in_sector >= node_->size ? vol_->fresh_sector(sector, cached)
                                          : vol_->sector(sector, cached);
        if (!st.ok()) return st;
        // Dirty until it is written, so that a failing write drops it from the cache.
        vol_->mark_dirty(sector);
        if (out) {
          std::memcpy(cached + in_sector, out + moved, part);
        } else {
          std::memset(cached + in_sector, 0, part);
        }
        if (sectors_to_keep(p, p + part) > 0) st = vol_->keep_old(sector, 1, cached);
        if (st.ok()) st = add(sector, 1, cached);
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
    const uint32_t keep = in ? 0 : sectors_to_keep(p, p + bytes);
    if (in) {
      st = vol_->read_sectors(sector, run, in + moved);
    } else if (out) {
      if (keep > 0) st = vol_->keep_old(sector, keep, out + moved);
      if (st.ok()) st = add(sector, run, out + moved);
    } else {
      // The zeros go at once: the next run of zeros takes their buffer.
      zeros.assign(bytes, 0);
      if (keep > 0) st = vol_->keep_old(sector, keep, zeros.data());
      if (st.ok()) st = add(sector, run, zeros.data());
      if (st.ok()) st = send();
    }
    if (!st.ok()) return st;
    moved += bytes;
  }
  return npieces > 0 ? send() : Status::success();
}

// n bytes of a host file at `pos` (inside the chain): byte for byte, one copy on the host for
// each run of contiguous clusters, which the volume holds back while the writes go on from each
// other (fat_volume.h), so that a run of writes that follow each other in both files is one
// copy, whatever sector bounds they start and end on.
Status FatFile::copy_host(uint64_t pos, uint32_t n, const HostBytes& host) {
  const uint32_t bps = vol_->layout().bytes_per_sector, cb = vol_->cluster_bytes();
  const std::vector<uint16_t>& chain = node_->chain;
  for (uint32_t moved = 0; moved < n;) {
    const uint64_t p = pos + moved;
    const size_t ci = size_t(p / cb);
    if (ci >= chain.size()) return damaged_volume();
    const uint32_t in_cluster = uint32_t(p % cb);
    uint64_t run = cb - in_cluster;
    for (size_t next = ci + 1;
         run < n - moved && next < chain.size() && chain[next] == chain[next - 1] + 1; ++next)
      run += cb;
    const uint32_t bytes = uint32_t(std::min<uint64_t>(run, n - moved));
    // A last sector that begins past the end of the file keeps nothing past the bytes: zeros,
    // as a write from memory leaves there.
    const uint64_t end = p + bytes;
    const bool ends_file = end % bps != 0 && end - end % bps >= node_->size;
    const uint32_t first = vol_->cluster_sector(chain[ci]) + in_cluster / bps;
    const uint32_t keep = sectors_to_keep(p, end);
    Status st = keep > 0 ? vol_->keep_old(first, keep, nullptr) : Status::success();
    if (st.ok())
      st = vol_->hold_copy(first, in_cluster % bps, bytes, host, host.offset + moved, ends_file);
    if (!st.ok()) return st;
    moved += bytes;
  }
  return Status::success();
}

Status FatFile::begin(bool run_goes_on) {
  Status st = node_ ? vol_->begin(run_goes_on) : Status::fail(err::kInvalidHandle);
  if (st.ok() && node_->gone) st = Status::fail(err::kInvalidHandle);
  return st;
}

uint32_t FatFile::sectors_to_keep(uint64_t pos, uint64_t end) const {
  const uint32_t bps = vol_->layout().bytes_per_sector;
  const uint64_t inside = std::min<uint64_t>(end, node_->size);
  return inside > pos ? uint32_t((inside + bps - 1) / bps - pos / bps) : 0;
}

Status FatFile::read(uint8_t* buf, uint32_t n, uint32_t& done) {
  done = 0;
  Status st = begin();
  if (!st.ok()) return st;
  if ((mode_ & 3) == 1) return Status::fail(err::kAccessDenied);
  st = vol_->check_ready();
  if (!st.ok()) return st;
  if (pos_ >= node_->size) return Status::success();
  uint32_t m = uint32_t(std::min<uint64_t>(n, node_->size - pos_));
  st = load_chain();
  // A chain that cannot be followed fails the read as a sector that cannot be found would: a
  // critical error, so that the reader is told and stops.
  if (!st.ok() && !st.is_critical()) st = Status::medium(crit::kSectorNotFound, false);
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
  uint8_t e[fat::kEntryBytes];
  std::memcpy(e, p + node_->slot.offset, sizeof e);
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
  // An entry that already holds all this is not written again.
  if (std::memcmp(e, p + node_->slot.offset, sizeof e) != 0) {
    std::memcpy(p + node_->slot.offset, e, sizeof e);
    vol_->mark_dirty(node_->slot.sector);
  }
  return st;
}

// Writes buf (null: zeros) at the position, extending the file with zeros when the position
// lies past its end, as one call: the data goes to the medium first, into the file's clusters
// or into clusters taken for it (free on the medium until the commit); the commit then writes
// the new clusters' FAT entries, their link to the file's last cluster and the entry's new size
// (see fat_volume.h for its order). A failure anywhere gives the medium back as the call found
// it, the clusters taken free again.
Status FatFile::write_range(const uint8_t* buf, uint32_t n, uint32_t& done, const HostBytes* host,
                            bool goes_on) {
  const uint32_t cb = vol_->cluster_bytes();
  const uint64_t end = std::min<uint64_t>(pos_ + n, 0xFFFFFFFFu);
  std::vector<uint16_t>& chain = node_->chain;
  const size_t old_clusters = chain.size();
  uint32_t need = div_up(end, cb);
  Status st;
  if (chain.size() < need)
    st = vol_->allocate_chain(chain.empty() ? 0 : chain.back(), uint32_t(need - chain.size()),
                              chain);
  const uint64_t capacity = uint64_t(chain.size()) * cb;
  const uint64_t stop = std::min(end, capacity);
  const uint32_t size = node_->size;
  if (st.ok() && size < pos_ && size < stop)
    st = transfer(size, nullptr, nullptr, uint32_t(std::min<uint64_t>(pos_, stop) - size));
  if (st.ok() && stop > pos_ && n > 0)
    st = host ? copy_host(pos_, uint32_t(stop - pos_), *host)
              : transfer(pos_, nullptr, buf, uint32_t(stop - pos_));
  if (st.ok() && chain.size() > old_clusters && old_clusters > 0)
    st = vol_->link(chain[old_clusters - 1], chain[old_clusters]);
  const uint32_t new_size = uint32_t(std::max<uint64_t>(size, stop));
  const uint16_t start = chain.empty() ? 0 : chain[0];
  if (st.ok()) st = update_entry(new_size, start, false);
  // The abort (the commit's own when it fails) gives the node its start and size from the
  // medium again, its chain to be read anew.
  if (!st.ok()) vol_->abort();
  // Host bytes that go on with the file's run, all past its end in clusters taken for them, may
  // be held back with the run (fat_volume.h).
  const bool held =
      st.ok() && goes_on && stop == end && vol_->hold_run(node_.get(), uint32_t(stop - pos_));
  if (st.ok() && !held) st = vol_->commit_last();
  if (!st.ok()) return st;
  node_->size = new_size;
  node_->start = start;
  done = stop > pos_ ? uint32_t(stop - pos_) : 0;
  if (host && stop == end && new_size == stop) vol_->note_run(node_.get(), *host, done);
  pos_ += done;
  modified_ = true;
  vol_->trim();
  return st;
}

// The entry takes the shorter size before the clusters past it are cut off and freed.
Status FatFile::truncate_to(uint32_t size) {
  std::vector<uint16_t>& chain = node_->chain;
  const uint32_t keep = div_up(size, vol_->cluster_bytes());
  const uint16_t start = keep == 0 ? 0 : chain[0];
  Status st = update_entry(size, start, false);
  if (st.ok()) st = vol_->commit();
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

Status FatFile::begin_write(bool run_goes_on) {
  Status st = begin(run_goes_on);
  if (!st.ok()) return st;
  if ((mode_ & 3) == 0) return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (st.ok()) st = load_chain();
  return st;
}

Status FatFile::write(const uint8_t* buf, uint32_t n, uint32_t& done) {
  done = 0;
  FatVolume::Call call(vol_.get());
  // Only a held create (nothing written yet) or a write that changes nothing goes on with what
  // the file's calls hold: a failing write drops what is held with it.
  const bool created = node_ && node_->size == 0 && node_->start == 0;
  const bool goes_on = vol_->holds_for(node_.get()) && (created || (n == 0 && pos_ == size()));
  Status st = begin_write(goes_on);
  if (!st.ok()) return st;
  uint8_t entry[fat::kEntryBytes];
  uint8_t* p = nullptr;
  if (goes_on && created && vol_->sector(node_->slot.sector, p).ok())
    std::memcpy(entry, p + node_->slot.offset, sizeof entry);
  if (n == 0 && pos_ < node_->size) return truncate_to(uint32_t(pos_));
  if (n == 0 && pos_ == node_->size) return st;
  st = write_range(buf, n, done);
  // The held create went with the failing write: it is made again, on its own.
  if (!st.ok() && p && node_->gone && vol_->sector(node_->slot.sector, p).ok()) {
    std::memcpy(p + node_->slot.offset, entry, sizeof entry);
    vol_->mark_dirty(node_->slot.sector);
    if (vol_->commit_last().ok()) node_->gone = false;
  }
  return st;
}

// The bytes go as write() would write them from memory, into the same clusters with the same
// commit; only the data comes from the host file, copied there on the host (copy_host()). Not
// from the image file itself, whose sectors the volume may hold changed in its cache.
bool FatFile::write_host_bytes(const HostBytes& from, uint32_t n, uint32_t& done, Status& s) {
  done = 0;
  if (n == 0 || !node_ || !vol_->copies_from(from)) return false;
  FatVolume::Call call(vol_.get());
  const bool goes_on = vol_->goes_on_with_run(node_.get(), from, pos_, n);
  s = begin_write(goes_on);
  if (s.ok()) s = write_range(nullptr, n, done, &from, goes_on);
  // A write that went on with the run and failed took the held run with it (the abort): the
  // writes of the run, which returned done, go again.
  if (!s.ok() && goes_on && !vol_->holds_run()) write_run_again(from);
  return true;
}

// The held writes of the run that a failing write dropped (the abort gave the node its size on
// the medium again), from the end of the file there to the failing write's position: one
// write of the bytes before `from` in its source, committed on its own. When that fails too,
// the file is as the run found it.
void FatFile::write_run_again(const HostBytes& from) {
  const uint64_t at = pos_;
  if (node_->gone || node_->size >= at || at - node_->size > from.offset) return;
  const uint32_t n = uint32_t(at - node_->size);
  HostBytes again = from;
  again.offset = from.offset - n;
  pos_ = node_->size;
  uint32_t done = 0;
  if (load_chain().ok()) write_range(nullptr, n, done, &again);
  pos_ = at;
}

// The volume's pending copy goes (it may be another file's: the volume holds one).
Status FatFile::send_held() {
  if (!node_ || !vol_->holds_copy()) return Status::success();
  const Status st = vol_->begin();
  return st.ok() ? vol_->send_copy() : st;
}

Status FatFile::get_time(uint16_t& time, uint16_t& date) {
  Status st = begin();
  uint8_t* p = nullptr;
  if (st.ok()) st = vol_->sector(node_->slot.sector, p);
  if (!st.ok()) return st;
  time = load16(p + node_->slot.offset + dirent::kTime);
  date = load16(p + node_->slot.offset + dirent::kDate);
  return st;
}

// The date and time go into the entry, held back with what the file's calls before held, for
// the close (or the next call) to commit; the close then leaves them.
Status FatFile::set_time(uint16_t time, uint16_t date) {
  FatVolume::Call call(node_ ? vol_.get() : nullptr);
  Status st = begin(vol_->holds_for(node_.get()));
  if (st.ok()) st = vol_->check_writable();
  uint8_t* p = nullptr;
  if (st.ok()) st = vol_->sector(node_->slot.sector, p);
  if (!st.ok()) return st;
  store16(p + node_->slot.offset + dirent::kTime, time);
  store16(p + node_->slot.offset + dirent::kDate, date);
  vol_->mark_dirty(node_->slot.sector);
  if (!vol_->hold_for(node_.get())) st = vol_->commit_last();
  if (st.ok()) time_set_ = true;
  return st;
}

// The close stamps a file it wrote with the clock's date and time (unless one was set); a
// failure there is the close's critical error.
Status FatFile::close() {
  if (!node_) return Status::fail(err::kInvalidHandle);
  FatVolume::Call call(vol_.get());
  Status st = vol_->begin(vol_->holds_for(node_.get()));
  // A file whose disk was changed under it is closed with nothing written.
  if (node_->gone) st = Status::success();
  if (st.ok() && modified_ && !time_set_ && !node_->gone) {
    st = vol_->check_writable();
    if (st.ok()) st = update_entry(node_->size, node_->start, true);
  }
  if (st.ok() && !node_->gone) st = vol_->commit_last();
  if (!st.ok()) return st;
  node_.reset();
  return st;
}

}  // namespace

std::unique_ptr<File> make_fat_file(std::shared_ptr<FatVolume> volume,
                                    std::shared_ptr<OpenNode> node, uint8_t mode,
                                    Drive::Clock clock, std::string long_name) {
  return std::make_unique<FatFile>(std::move(volume), std::move(node), mode, std::move(clock),
                                   std::move(long_name));
}

}  // namespace pc

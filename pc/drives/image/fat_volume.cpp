#include "pc/drives/image/fat_volume.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "pc/base/bytes.h"

namespace pc {

namespace {
// Clean sectors kept between operations; past this the cache starts afresh.
constexpr size_t kCacheLimitSectors = 4096;
}  // namespace

FatVolume::FatVolume(std::unique_ptr<ImageStore> store, const FatLayout& layout,
                     MediumFaults faults)
    : store_(std::move(store)), journal_(*store_), l_(layout), faults_(std::move(faults)) {
  if (!store_->writable()) faults_.read_only = true;
}

FatVolume::~FatVolume() {
  forget_pending_copy(this);
}

// True when the request touches a bad range; both ends of a range are inclusive. Sectors 10 to 13
// (first 10, count 4) meet the range 13 to 20 at 13. The count must be at least 1.
bool FatVolume::is_bad(uint32_t first, uint32_t count) const {
  uint64_t last = uint64_t(first) + count - 1;
  for (const auto& [lo, hi] : faults_.bad_sectors)
    if (first <= hi && last >= lo) return true;
  return false;
}

Status FatVolume::check_ready() const {
  if (faults_.not_ready) return Status::medium(crit::kNotReady, false);
  if (unknown_media_) return Status::medium(crit::kUnknownMedia, false);
  return Status::success();
}

Status FatVolume::check_writable() const {
  if (faults_.not_ready) return Status::medium(crit::kNotReady, true);
  if (unknown_media_) return Status::medium(crit::kUnknownMedia, true);
  if (faults_.read_only) return Status::medium(crit::kWriteProtect, true);
  // A failed call whose old bytes could not be written back: nothing is written over it.
  if (journal_.stuck()) return Status::medium(crit::kWriteFault, true);
  return Status::success();
}

Status FatVolume::io_check(uint32_t first, uint32_t count, bool write) const {
  Status s = write ? check_writable() : check_ready();
  if (!s.ok()) return s;
  uint64_t end = uint64_t(first) + count;
  // The layout may promise more sectors than a truncated image holds, so the end is checked
  // against both. The sum is in 64 bits and cannot wrap.
  if (end > l_.total_sectors || l_.offset + end * l_.bytes_per_sector > store_->size())
    return Status::medium(crit::kSectorNotFound, write);
  // A bad range gives a CRC error on reading and a write fault on writing.
  if (is_bad(first, count))
    return Status::medium(write ? crit::kWriteFault : crit::kCrcError, write);
  return Status::success();
}

Status FatVolume::read_sectors(uint32_t first, uint32_t count, uint8_t* buf) {
  if (count == 0) return Status::success();
  // A held copy that overlaps the request goes onto the image first, or the read would return the
  // bytes from before it.
  Status s = send_copy_before(first, count);
  if (s.ok()) s = io_check(first, count, false);
  if (!s.ok()) return s;
  const uint32_t bps = l_.bytes_per_sector;
  if (!store_->read(l_.offset + uint64_t(first) * bps, buf, size_t(count) * bps))
    return Status::medium(crit::kGeneralFailure, false);
  // The cache is never older than the medium.
  for (auto it = cache_.lower_bound(first); it != cache_.end() && it->first < first + count; ++it)
    std::memcpy(buf + size_t(it->first - first) * bps, it->second.data.data(), bps);
  return Status::success();
}

Status FatVolume::write_sectors(uint32_t first, uint32_t count, const uint8_t* buf) {
  const WritePiece piece{buf, size_t(count) * l_.bytes_per_sector};
  return write_pieces(first, count, &piece, 1);
}

Status FatVolume::write_pieces(uint32_t first, uint32_t count, const WritePiece* pieces, size_t n,
                               bool keep) {
  if (count == 0) return Status::success();
  Status s = send_copy_before(first, count);
  if (s.ok()) s = io_check(first, count, true);
  const uint32_t bps = l_.bytes_per_sector;
  for (size_t i = 0, at = first; keep && s.ok() && i < n; at += pieces[i++].size / bps)
    s = keep_old(uint32_t(at), uint32_t(pieces[i].size / bps), pieces[i].data);
  if (!s.ok()) return s;
  journal_.put_staged();
  forget_on_medium(first, first + count);
  if (!store_->write_pieces(l_.offset + uint64_t(first) * bps, pieces, n))
    return Status::medium(crit::kWriteFault, true);
  // The cached copies take what was written (a piece may be the cached sector itself) and are
  // then clean, except a FAT sector, whose other copies of the FAT are still to be written.
  size_t piece = 0, piece_start = 0;  // the piece holding the sector, its first byte's place
  for (auto it = cache_.lower_bound(first); it != cache_.end() && it->first < first + count; ++it) {
    const size_t at = size_t(it->first - first) * bps;
    while (at >= piece_start + pieces[piece].size) piece_start += pieces[piece++].size;
    const uint8_t* src = pieces[piece].data + (at - piece_start);
    Cached& c = it->second;
    if (src != c.data.data()) std::memcpy(c.data.data(), src, bps);
    c.on_medium(bps);
    if (c.dirty && !in_fat(it->first)) {
      c.dirty = false;
      std::erase(dirty_, it->first);
    }
  }
  return Status::success();
}

Status FatVolume::keep_old(uint32_t first, uint32_t count, const uint8_t* after) {
  Status s = send_copy_before(first, count);
  if (!s.ok()) return s;
  const uint32_t bps = l_.bytes_per_sector;
  for (uint32_t k = 0; k < count;) {
    if (taken_by_call(first + k)) {
      ++k;
      continue;
    }
    // A sector whose bytes the volume knows, or neighbours whose bytes are read in one transfer.
    const uint8_t* known = known_on_medium(first + k);
    uint32_t end = k + 1;
    while (!known && end < count && !taken_by_call(first + end) && !known_on_medium(first + end))
      ++end;
    if (!journal_.stage(l_.offset + uint64_t(first + k) * bps, bps, end - k,
                        after ? after + size_t(k) * bps : nullptr, known))
      return Status::medium(crit::kWriteFault, true);
    k = end;
  }
  return Status::success();
}

void FatVolume::note_taken(uint32_t c) {
  if (call_marks_.size() < l_.cluster_count + 2) call_marks_.resize(l_.cluster_count + 2, 0);
  if (c < call_marks_.size() && call_marks_[c] != (call_ | kFreedInCall)) call_marks_[c] = call_;
}

void FatVolume::note_freed(uint32_t c) {
  if (call_marks_.size() < l_.cluster_count + 2) call_marks_.resize(l_.cluster_count + 2, 0);
  if (c < call_marks_.size() && call_marks_[c] != call_) call_marks_[c] = call_ | kFreedInCall;
}

bool FatVolume::taken_by_call(uint32_t sector) const {
  if (sector < l_.first_data_sector) return false;
  const uint32_t c = (sector - l_.first_data_sector) / l_.sectors_per_cluster + 2;
  return c < call_marks_.size() && call_marks_[c] == call_;
}

void FatVolume::leave_call() {
  if (--call_depth_ == 0) end_call();
}

void FatVolume::end_call() {
  journal_.end_call();
  // The call's own writes moved the file's times on the host: that is no change from outside.
  store_->settle();
  if (++call_ == kFreedInCall) {
    call_marks_.clear();
    call_ = 1;
  }
}

// Whether bytes of this host file can be copied straight onto the image. A source that is the
// image file itself is refused, as is an image whose identity is unknown, since the two could not
// be told apart.
bool FatVolume::copies_from(const HostBytes& from) const {
  const auto id = store_->identity();
  return from.fd >= 0 && store_->copies_on_host() && id &&
         !(id->first == from.device && id->second == from.inode);
}

const uint8_t* FatVolume::known_on_medium(uint32_t s) const {
  // A sector of another copy of the FAT is known from the first copy's, once a commit wrote it
  // to every copy.
  const uint32_t fat = l_.first_fat_sector, per_fat = l_.sectors_per_fat;
  const bool other_copy = s >= fat + per_fat && s < fat + uint32_t(l_.fat_count) * per_fat;
  const auto it = cache_.find(other_copy ? fat + (s - fat) % per_fat : s);
  if (it == cache_.end() || !it->second.known || (other_copy && !it->second.copies_known))
    return nullptr;
  return it->second.data.data() + l_.bytes_per_sector;
}

void FatVolume::forget_on_medium(uint32_t first, uint32_t end) {
  for (auto it = cache_.lower_bound(first); it != cache_.end() && it->first < end; ++it) {
    it->second.known = false;
    it->second.copies_known = false;
  }
  // A write over another copy of the FAT (an absolute write): the first copy's sectors no
  // longer tell what it holds.
  const uint32_t fat = l_.first_fat_sector, per_fat = l_.sectors_per_fat;
  if (first < fat + uint32_t(l_.fat_count) * per_fat && end > fat + per_fat)
    for (auto& [sector, c] : cache_) c.copies_known = false;
}

// Drops the sectors from `first` up to but not including `end`, changed ones too. The dirty list
// has to lose them as well, since write_dirty() looks up each listed sector without testing that
// it is there.
void FatVolume::drop_cached(uint32_t first, uint32_t end) {
  bool dropped = false;
  for (auto it = cache_.lower_bound(first); it != cache_.end() && it->first < end;) {
    if (it->second.dirty) std::erase(dirty_, it->first);
    it = cache_.erase(it);
    dropped = true;
  }
  if (dropped) forget_pointers();
}

// The sectors the held copy touches, rounded outwards. A copy of 1000 bytes at 700 with 512-byte
// sectors gives first 1 and end (1700 + 511) / 512 = 4, so sectors 1 to 3.
void FatVolume::copy_sectors(uint32_t& first, uint32_t& end) const {
  const uint32_t bps = l_.bytes_per_sector;
  first = uint32_t(copy_->at / bps);
  end = uint32_t((copy_->at + copy_->length + bps - 1) / bps);
}

Status FatVolume::send_copy_before(uint32_t first, uint32_t count) {
  if (!copy_) return Status::success();
  uint32_t from = 0, end = 0;
  copy_sectors(from, end);
  // Both ranges exclude their end, so ranges that only adjoin do not force the copy out.
  return first < end && from < first + count ? send_copy() : Status::success();
}

void FatVolume::drop_copy() {
  copy_.reset();
  forget_pending_copy(this);
}

Status FatVolume::hold_copy(uint32_t first, uint32_t in_sector, uint32_t n, const HostBytes& from,
                            uint64_t offset, bool ends_file) {
  if (n == 0) return Status::success();
  const uint32_t bps = l_.bytes_per_sector;
  const uint64_t at = uint64_t(first) * bps + in_sector;
  const uint32_t end = uint32_t((at + n + bps - 1) / bps);
  Status s = io_check(first, end - first, true);
  if (!s.ok()) return s;
  const bool goes_on = copy_ && copy_->key == from.key && copy_->device == from.device &&
                       copy_->inode == from.inode && copy_->from + copy_->length == offset &&
                       copy_->at + copy_->length == at && copy_->length + n <= kLargestPendingCopy;
  if (!goes_on) {
    s = send_copy();
    if (!s.ok()) return s;
    UniqueFd source(fcntl(from.fd, F_DUPFD_CLOEXEC, 0));
    if (!source) {
      // Without a descriptor of its own to hold the copy goes now.
      drop_cached(first, end);
      return put_copy(from.fd, offset, at, n, ends_file);
    }
    copy_ = PendingCopy{std::move(source), from.key, from.device, from.inode, offset, at, 0, false};
    note_pending_copy(this);
  }
  copy_->length += n;
  copy_->ends_file = ends_file;
  // What the cache holds of these sectors is older than the copy.
  drop_cached(first, end);
  return Status::success();
}

// The bytes of a copy onto the image, with zeros after them to the end of a last sector that
// begins past the end of the file (as a write from memory leaves there).
Status FatVolume::put_copy(int fd, uint64_t from, uint64_t at, uint64_t length, bool ends_file) {
  const uint32_t bps = l_.bytes_per_sector;
  journal_.put_staged();
  forget_on_medium(uint32_t(at / bps), uint32_t((at + length + bps - 1) / bps));
  ImageStore::Copy copied = store_->copy_from_host(l_.offset + at, fd, from, size_t(length));
  const uint64_t end = at + length;
  if (copied == ImageStore::Copy::kDone && ends_file && end % bps != 0) {
    const std::vector<uint8_t> zeros(bps - end % bps, 0);
    if (!store_->write(l_.offset + end, zeros.data(), zeros.size()))
      copied = ImageStore::Copy::kWriteFailed;
  }
  switch (copied) {
    case ImageStore::Copy::kDone:
      return Status::success();
    case ImageStore::Copy::kSourceFailed:
      return Status::medium(crit::kReadFault, true);
    case ImageStore::Copy::kWriteFailed:
      break;
  }
  return Status::medium(crit::kWriteFault, true);
}

Status FatVolume::send_copy() {
  if (!copy_) return Status::success();
  const PendingCopy& c = *copy_;
  const Status st = put_copy(c.source.get(), c.from, c.at, c.length, c.ends_file);
  // Nothing loads the copy's sectors into the cache before it is sent (hold_copy() dropped
  // them); should one be there, it takes what the medium holds now, in place, since a caller
  // may hold a pointer to it.
  const uint32_t bps = l_.bytes_per_sector;
  uint32_t first = 0, stop = 0;
  copy_sectors(first, stop);
  for (auto it = cache_.lower_bound(first); it != cache_.end() && it->first < stop; ++it)
    store_->read(l_.offset + uint64_t(it->first) * bps, it->second.data.data(), bps);
  if (st.ok()) drop_copy();
  return st;
}

// A source about to change on the host: its copy goes now, unless the medium has changed
// meanwhile (begin() then drops it with the rest of what was held).
Status FatVolume::send_copy_from(uint64_t device, uint64_t inode) {
  if (!copy_ || copy_->device != device || copy_->inode != inode) return Status::success();
  const Status s = begin();
  return s.ok() ? send_copy() : s;
}

// last_ and fat_slots_ point into entries of cache_. Adding entries leaves these pointers valid,
// but erasing does not, so this has to follow every removal.
void FatVolume::forget_pointers() {
  last_ = nullptr;
  fat_slots_.clear();
}

Status FatVolume::sector(uint32_t s, uint8_t*& p) {
  if (last_ && last_sector_ == s) {
    p = last_->data.data();
    return Status::success();
  }
  const uint32_t fat_index = s - l_.first_fat_sector;  // wraps for a sector before the FAT
  if (fat_index < fat_slots_.size() && fat_slots_[fat_index]) {
    last_sector_ = s;
    last_ = fat_slots_[fat_index];
    p = last_->data.data();
    return Status::success();
  }
  auto it = cache_.find(s);
  if (it == cache_.end()) {
    std::vector<uint8_t> data(2 * size_t(l_.bytes_per_sector));
    Status st = read_sectors(s, 1, data.data());
    if (!st.ok()) return st;
    it = cache_.emplace(s, Cached{std::move(data)}).first;
    it->second.on_medium(l_.bytes_per_sector);
  }
  if (in_fat(s)) {
    if (fat_slots_.empty()) fat_slots_.assign(l_.sectors_per_fat, nullptr);
    fat_slots_[fat_index] = &it->second;
  }
  last_sector_ = s;
  last_ = &it->second;
  p = it->second.data.data();
  return Status::success();
}

Status FatVolume::fresh_sector(uint32_t s, uint8_t*& p) {
  if (cache_.count(s)) return sector(s, p);
  if (uint64_t(s) >= l_.total_sectors) return Status::medium(crit::kSectorNotFound, true);
  const Status sent = send_copy_before(s, 1);
  if (!sent.ok()) return sent;
  auto it =
      cache_.emplace(s, Cached{std::vector<uint8_t>(2 * size_t(l_.bytes_per_sector), 0)}).first;
  last_sector_ = s;
  last_ = &it->second;
  p = it->second.data.data();
  return Status::success();
}

// The sector must already be cached, since cache_[s] would otherwise add an entry with no bytes.
// The flag keeps a sector from being listed twice in dirty_.
void FatVolume::mark_dirty(uint32_t s) {
  Cached& c = last_ && last_sector_ == s ? *last_ : cache_[s];
  if (c.dirty) return;
  c.dirty = true;
  dirty_.push_back(s);
}

void FatVolume::clear_cache() {
  cache_.clear();
  dirty_.clear();
  forget_pointers();
}

// Forgets the changed sectors but keeps the clean ones, which still match the medium.
void FatVolume::drop_dirty() {
  for (const uint32_t s : dirty_) cache_.erase(s);
  dirty_.clear();
  forget_pointers();
}

// A FAT sector counts as kFatLinks when link() changed an entry in it that belongs to a chain
// already on the medium; such sectors are written after the other FAT sectors.
FatVolume::Group FatVolume::group_of(uint32_t s) const {
  if (!in_fat(s)) return Group::kOther;
  return std::find(link_sectors_.begin(), link_sectors_.end(), s) != link_sectors_.end()
             ? Group::kFatLinks
             : Group::kFat;
}

// The writes of a commit, in their order: the dirty sectors of each group (FAT sectors to each
// copy of the FAT), ascending (write_back() sorts them), neighbours in one write.
void FatVolume::plan_group(Group group, uint32_t copy, std::vector<PlannedWrite>& out) {
  const uint32_t bps = l_.bytes_per_sector;
  for (size_t i = 0; i < dirty_.size();) {
    const uint32_t first = dirty_[i];
    if (group_of(first) != group) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < dirty_.size() && dirty_[end] == dirty_[end - 1] + 1 &&
           group_of(dirty_[end]) == group)
      ++end;
    PlannedWrite w;
    w.target = first + (group == Group::kOther ? 0 : copy * l_.sectors_per_fat);
    w.count = uint32_t(end - i);
    w.data = cache_.find(first)->second.data.data();
    if (w.count > 1) {
      w.run.resize(size_t(w.count) * bps);
      for (uint32_t k = 0; k < w.count; ++k)
        std::memcpy(w.run.data() + size_t(k) * bps, cache_.find(first + k)->second.data.data(),
                    bps);
      w.data = w.run.data();
    }
    out.push_back(std::move(w));
    i = end;
  }
}

// Every sector is checked against the medium's faults and keeps its old bytes before the first
// is written.
Status FatVolume::write_back(bool last) {
  std::sort(dirty_.begin(), dirty_.end());
  // The pending copy's data first: what a commit writes may point at it.
  Status st = send_copy();
  if (!st.ok() || dirty_.empty()) return st;
  std::vector<PlannedWrite> plan;
  for (const Group g : {Group::kFat, Group::kFatLinks})
    for (uint32_t copy = 0; copy < l_.fat_count; ++copy) plan_group(g, copy, plan);
  plan_group(Group::kOther, 0, plan);
  for (const PlannedWrite& w : plan) {
    st = io_check(w.target, w.count, true);
    if (!st.ok()) return st;
  }
  const uint32_t bps = l_.bytes_per_sector;
  constexpr uint64_t kPage = 4096;
  const uint64_t at = l_.offset + uint64_t(plan[0].target) * bps;
  const bool alone = last && plan.size() == 1 && !journal_.holds_records() &&
                     at / kPage == (at + uint64_t(plan[0].count) * bps - 1) / kPage;
  for (size_t i = 0; !alone && i < plan.size(); ++i) {
    st = keep_old(plan[i].target, plan[i].count, plan[i].data);
    if (!st.ok()) return st;
  }
  journal_.put_staged();
  // What the medium holds of the sectors is not known while they are written, and is their
  // bytes once every write is done (the FAT's sectors in each copy).
  for (const uint32_t s : dirty_) {
    Cached& c = cache_.find(s)->second;
    c.known = false;
    c.copies_known = false;
  }
  for (const PlannedWrite& w : plan)
    if (!store_->write(l_.offset + uint64_t(w.target) * bps, w.data, size_t(w.count) * bps))
      return Status::medium(crit::kWriteFault, true);
  for (const uint32_t s : dirty_) {
    Cached& c = cache_.find(s)->second;
    c.on_medium(bps);
    c.copies_known = in_fat(s);
  }
  return Status::success();
}

// After a write-back, or when what the cache holds is dropped: nothing is held back, and
// clusters taken from now on are fresh.
void FatVolume::mark_clean() {
  for (const uint32_t s : dirty_) cache_.find(s)->second.dirty = false;
  dirty_.clear();
  link_sectors_.clear();
  ++generation_;
  end_run();
}

Status FatVolume::commit() {
  return commit_with(false);
}

Status FatVolume::commit_last() {
  return commit_with(true);
}

Status FatVolume::commit_with(bool last) {
  ++call_depth_;
  const Status st = write_back(last);
  if (st.ok()) {
    mark_clean();
    if (cache_.size() > kCacheLimitSectors) clear_cache();
  } else {
    abort();
  }
  leave_call();
  return st;
}

Status FatVolume::flush() {
  ++call_depth_;
  Status st = write_back();
  if (st.ok()) {
    mark_clean();
    if (cache_.size() > kCacheLimitSectors) clear_cache();
  } else if (journal_.holds_records()) {
    // What it wrote goes back; the dirty sectors (a write-back leaves them dirty) stay.
    journal_.roll_back();
    forget_on_medium(0, l_.total_sectors);
  }
  leave_call();
  return st;
}

// Shrinks an overfull cache without writing, so the dirty sectors have to stay.
void FatVolume::trim() {
  if (cache_.size() > kCacheLimitSectors) {
    std::erase_if(cache_, [](const auto& kv) { return !kv.second.dirty; });
    forget_pointers();
  }
}

void FatVolume::abort() {
  ++call_depth_;
  const bool wrote = journal_.holds_records();
  if (wrote) journal_.roll_back();
  drop_dirty();
  drop_copy();
  end_run();
  run_next_ = {};
  dir_indexes_.clear();
  link_sectors_.clear();
  ++generation_;
  // A sector written before the failure is cached with what the medium no longer holds.
  if (wrote || cache_.size() > kCacheLimitSectors) clear_cache();
  dir_chains_.clear();
  free_known_ = false;
  // Handles take their file's start and size from the medium again.
  for (auto& [slot, weak] : nodes_) {
    auto node = weak.lock();
    if (!node) continue;
    node->chain_valid = false;
    uint8_t* p = nullptr;
    if (sector(slot.sector, p).ok()) {
      node->start = load16(p + slot.offset + dirent::kCluster);
      node->size = load32(p + slot.offset + dirent::kSize);
      // A held create undone with the call: the file is no more.
      if (std::memcmp(p + slot.offset, node->name, sizeof node->name) != 0) node->gone = true;
    }
  }
  leave_call();
}

Status FatVolume::begin(bool run_goes_on) {
  if (!run_goes_on) run_next_ = {};
  if (check_host_) {
    check_host_ = false;
    if (store_->changed_on_host()) suspect_ = true;
  }
  if (suspect_) {
    suspect_ = false;
    revalidate();
  }
  // The medium took the old bytes back: nothing cached is sure, and the call is undone.
  if (journal_.stuck() && journal_.roll_back()) {
    clear_cache();
    abort();
  }
  if (unknown_media_) return Status::medium(crit::kUnknownMedia, false);
  if (run_goes_on && run_node_) return Status::success();
  if (dirty_.empty() && !copy_) {
    end_run();
    return Status::success();
  }
  // What was held from before the call goes as a call of its own: the call keeps none of its
  // records, and a failure of the call does not undo it.
  const bool own_call = call_depth_ > 0 && held_from_before_;
  held_from_before_ = false;
  const Status st = commit();
  if (st.ok() && own_call) end_call();
  return st;
}

bool FatVolume::hold_run(const OpenNode* node, uint32_t n) {
  if (!copy_ || journal_.holds_records() || (run_node_ && run_node_ != node) ||
      run_bytes_ + n > kLargestPendingCopy)
    return false;
  for (const uint32_t s : dirty_)
    if (!in_fat(s) && s != node->slot.sector) return false;
  run_node_ = node;
  run_bytes_ += n;
  return true;
}

bool FatVolume::hold_for(const OpenNode* node) {
  if (copy_ || journal_.holds_records() || (run_node_ && run_node_ != node)) return false;
  for (const uint32_t s : dirty_)
    if (s != node->slot.sector) return false;
  run_node_ = node;
  return true;
}

// The medium as DOS finds a disk that may have been changed: nothing cached is trusted, the
// boot sector is read again. An open file keeps working when its entry still holds its name
// (with the start and size now found there); on another layout, or with the entry gone, its
// handles fail.
void FatVolume::revalidate() {
  // What an open file held back belongs to the disk that was in the drive: it goes (a flush
  // before the program or the key wait wrote it).
  clear_cache();
  drop_copy();
  end_run();
  run_next_ = {};
  link_sectors_.clear();
  ++generation_;
  dir_indexes_.clear();
  dir_chains_.clear();
  free_known_ = false;
  store_->changed_on_host();  // takes the file's present size
  // A program run meanwhile may have been killed in the middle of a call on this image.
  recover_image(*store_);
  FatLayout fresh;
  std::string why;
  unknown_media_ = !locate_volume(*store_, fresh, why);
  const bool same_layout = !unknown_media_ && fresh == l_;
  if (!unknown_media_ && !same_layout) {
    l_ = fresh;
    hint_ = 2;
  }
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    auto node = it->second.lock();
    if (!node) {
      it = nodes_.erase(it);
      continue;
    }
    node->chain_valid = false;
    uint8_t* p = nullptr;
    const uint8_t* e = nullptr;
    if (same_layout && sector(it->first.sector, p).ok()) e = p + it->first.offset;
    if (e && std::memcmp(e + dirent::kName, node->name, sizeof node->name) == 0 &&
        !(e[dirent::kAttr] & (attr::kDirectory | attr::kVolume))) {
      node->start = load16(e + dirent::kCluster);
      node->size = load32(e + dirent::kSize);
      ++it;
    } else {
      node->gone = true;
      it = nodes_.erase(it);
    }
  }
}

// Reads the FAT entry of cluster n. Entries 0 and 1 can be read too; a number past the last
// cluster is reported as damage.
Status FatVolume::fat_get(uint32_t n, uint32_t& v) {
  if (n >= l_.cluster_count + 2) return damaged_volume();
  const uint32_t bps = l_.bytes_per_sector;
  // FAT12 entries are 12 bits long, so two share three bytes. Entry 5 starts at byte 5 + 2 = 7 and
  // takes its upper bits, while entry 4 starts at byte 6 and takes the lower 12.
  uint32_t off = l_.fat16 ? n * 2 : n + n / 2;
  uint32_t s = l_.first_fat_sector + off / bps, o = off % bps;
  uint8_t *p = nullptr, *q = nullptr;
  Status st = sector(s, p);
  if (!st.ok()) return st;
  // A FAT12 entry may straddle two sectors: with 512-byte sectors entry 341 starts at 341 + 170 =
  // 511, so its second byte is the first of the next sector.
  if (o + 1 < bps) {
    q = p + o + 1;
  } else {
    st = sector(s + 1, q);
    if (!st.ok()) return st;
  }
  uint32_t w = uint32_t(p[o]) | (uint32_t(*q) << 8);
  v = l_.fat16 ? w : (n & 1) ? w >> 4 : w & 0xFFF;
  return Status::success();
}

Status FatVolume::fat_set(uint32_t n, uint32_t v) {
  uint32_t old = 0;
  Status st = fat_get(n, old);
  if (!st.ok()) return st;
  const uint32_t bps = l_.bytes_per_sector;
  uint32_t off = l_.fat16 ? n * 2 : n + n / 2;
  uint32_t s = l_.first_fat_sector + off / bps, o = off % bps;
  uint32_t s2 = o + 1 < bps ? s : s + 1;
  uint8_t *p = nullptr, *q = nullptr;
  sector(s, p);  // both are cached by fat_get
  sector(s2, q);
  q = (s2 == s) ? p + o + 1 : q;
  uint8_t& lo = p[o];
  uint8_t& hi = *q;
  if (l_.fat16) {
    lo = uint8_t(v);
    hi = uint8_t(v >> 8);
  } else if (n & 1) {
    lo = uint8_t((lo & 0x0F) | ((v & 0x0F) << 4));
    hi = uint8_t(v >> 4);
  } else {
    lo = uint8_t(v);
    hi = uint8_t((hi & 0xF0) | ((v >> 8) & 0x0F));
  }
  mark_dirty(s);
  mark_dirty(s2);
  if (!dir_chains_.empty()) dir_chains_.clear();
  if (old != 0 && v == 0) note_freed(n);
  if (free_known_) {
    if (old == 0 && v != 0) --free_count_;
    if (old != 0 && v == 0) ++free_count_;
  }
  return Status::success();
}

// Lists the clusters of a chain, ending with the one that holds an end mark. A start of 0 is
// reported as damage, so empty files have to be handled by the caller.
Status FatVolume::chain(uint16_t start, std::vector<uint16_t>& out) {
  out.clear();
  uint32_t c = start;
  for (;;) {
    // A chain cannot be longer than the volume has clusters, so reaching that length means that it
    // loops.
    if (!valid_cluster(c) || out.size() >= l_.cluster_count) return damaged_volume();
    out.push_back(uint16_t(c));
    uint32_t v = 0;
    Status st = fat_get(c, v);
    if (!st.ok()) return st;
    if (is_end(v)) return Status::success();
    c = v;  // 0 (free), 1, bad and reserved values are no valid cluster
  }
}

// The FAT's sectors not yet cached, read in one transfer where the medium gives them (else
// each is read when it is needed, and a bad one fails there).
void FatVolume::cache_fat() {
  const uint32_t bps = l_.bytes_per_sector, first = l_.first_fat_sector;
  std::vector<uint8_t> all(size_t(l_.sectors_per_fat) * bps);
  if (!read_sectors(first, l_.sectors_per_fat, all.data()).ok()) return;
  for (uint32_t k = 0; k < l_.sectors_per_fat; ++k) {
    const uint8_t* from = all.data() + size_t(k) * bps;
    std::vector<uint8_t> bytes(from, from + bps);
    bytes.resize(2 * size_t(bps));
    const auto [it, added] = cache_.try_emplace(first + k, Cached{std::move(bytes)});
    if (added) it->second.on_medium(bps);
  }
}

Status FatVolume::count_free() {
  uint32_t n = 0;
  cache_fat();
  if (l_.fat16) {
    // Two bytes an entry, none straddling two sectors: the FAT a sector at a time.
    const uint32_t per_sector = l_.bytes_per_sector / 2, end = l_.cluster_count + 2;
    for (uint32_t c = 2; c < end;) {
      uint8_t* p = nullptr;
      Status st = sector(l_.first_fat_sector + c / per_sector, p);
      if (!st.ok()) return st;
      // With 512-byte sectors there are 256 entries to a sector: the first pass covers clusters 2
      // to 255, the next 256 to 511, and the last stops at the final cluster.
      for (const uint32_t stop = std::min(end, (c / per_sector + 1) * per_sector); c < stop; ++c)
        if (load16(p + (c % per_sector) * 2) == 0) ++n;
    }
    free_count_ = n;
    free_known_ = true;
    return Status::success();
  }
  for (uint32_t c = 2; c < l_.cluster_count + 2; ++c) {
    uint32_t v = 0;
    Status st = fat_get(c, v);
    if (!st.ok()) return st;
    if (v == 0) ++n;
  }
  free_count_ = n;
  free_known_ = true;
  return Status::success();
}

// Counted once, then kept current by fat_set() and allocate_chain() until abort() or revalidate()
// discards the count.
Status FatVolume::free_clusters(uint32_t& n) {
  if (!free_known_) {
    Status st = count_free();
    if (!st.ok()) return st;
  }
  n = free_count_;
  return Status::success();
}

Status FatVolume::allocate(uint16_t prev, uint16_t& out, bool link) {
  out = 0;
  uint32_t free = 0;
  Status st = free_clusters(free);
  if (!st.ok() || free == 0) return st;
  uint32_t found = 0, v = 0;
  if (valid_cluster(prev) && valid_cluster(prev + 1u)) {
    st = fat_get(prev + 1u, v);
    if (!st.ok()) return st;
    if (v == 0) found = prev + 1u;
  }
  uint32_t c = valid_cluster(hint_) ? hint_ : 2;
  const uint32_t end = l_.cluster_count + 2;
  if (l_.fat16) {
    // Two bytes an entry, none straddling two sectors: a FAT sector's entries at a time.
    const uint32_t per_sector = l_.bytes_per_sector / 2;
    for (uint32_t i = 0; !found && i < l_.cluster_count;) {
      uint8_t* p = nullptr;
      st = sector(l_.first_fat_sector + c / per_sector, p);
      if (!st.ok()) return st;
      const uint32_t stop = std::min(end, (c / per_sector + 1) * per_sector);
      for (; c < stop && i < l_.cluster_count; ++c, ++i) {
        if (load16(p + (c % per_sector) * 2) == 0) {
          found = c;
          break;
        }
      }
      if (c >= end) c = 2;
    }
  }
  for (uint32_t i = 0; !l_.fat16 && !found && i < l_.cluster_count; ++i) {
    st = fat_get(c, v);
    if (!st.ok()) return st;
    if (v == 0) found = c;
    if (++c >= end) c = 2;
  }
  if (!found) return Status::success();
  st = fat_set(found, end_mark());
  if (st.ok() && link && prev) st = this->link(prev, uint16_t(found));
  if (!st.ok()) return st;
  if (taken_at_.size() < l_.cluster_count + 2) taken_at_.resize(l_.cluster_count + 2, 0);
  taken_at_[found] = generation_;
  note_taken(found);
  hint_ = uint16_t(found);
  out = uint16_t(found);
  return Status::success();
}

Status FatVolume::allocate_chain(uint16_t prev, uint32_t want, std::vector<uint16_t>& out) {
  uint32_t free = 0;
  Status st = free_clusters(free);
  if (!st.ok()) return st;
  want = std::min(want, free);
  if (!l_.fat16) {
    for (uint16_t last = prev; want > 0 && st.ok(); --want) {
      uint16_t c = 0;
      st = allocate(last, c, last != prev);
      if (c == 0) break;
      if (st.ok()) out.push_back(last = c);
    }
    return st;
  }
  // FAT16: the free entries of each FAT sector taken in one pass over its words, from the
  // cluster after `prev` when that is free, else from the last one taken.
  if (taken_at_.size() < l_.cluster_count + 2) taken_at_.resize(l_.cluster_count + 2, 0);
  const uint32_t per_sector = l_.bytes_per_sector / 2, end = l_.cluster_count + 2;
  uint32_t c = valid_cluster(hint_) ? hint_ : 2;
  if (valid_cluster(prev) && valid_cluster(prev + 1u)) {
    uint32_t v = 0;
    st = fat_get(prev + 1u, v);
    if (!st.ok()) return st;
    if (v == 0) c = prev + 1u;
  }
  uint32_t last = 0;  // the cluster taken last, whose entry gets the next one
  for (uint32_t scanned = 0; want > 0 && scanned < l_.cluster_count;) {
    const uint32_t s = l_.first_fat_sector + c / per_sector;
    uint8_t* p = nullptr;
    st = sector(s, p);
    if (!st.ok()) return st;
    bool changed = false;
    for (const uint32_t stop = std::min(end, (c / per_sector + 1) * per_sector);
         c < stop && want > 0; ++c, ++scanned) {
      uint8_t* e = p + (c % per_sector) * 2;
      if (load16(e) != 0) continue;
      store16(e, uint16_t(end_mark()));
      if (last && last / per_sector == c / per_sector) {
        store16(p + (last % per_sector) * 2, uint16_t(c));
      } else if (last) {
        st = fat_set(last, c);  // the entry before lies in an earlier sector
        if (st.ok()) st = sector(s, p);
        if (!st.ok()) return st;
      }
      changed = true;
      --free_count_;
      taken_at_[c] = generation_;
      note_taken(c);
      out.push_back(uint16_t(c));
      last = c;
      --want;
    }
    if (changed) {
      mark_dirty(s);
      if (!dir_chains_.empty()) dir_chains_.clear();
    }
    if (c >= end) c = 2;
  }
  if (last) hint_ = uint16_t(last);
  return Status::success();
}

// Makes prev's entry point at next. If prev was itself taken since the last write-back, nothing on
// the medium leads to it yet and the order does not matter. Otherwise its FAT sectors are noted,
// to be written after those that hold the new clusters.
Status FatVolume::link(uint16_t prev, uint16_t next) {
  Status st = fat_set(prev, next);
  if (!st.ok() || fresh(prev)) return st;
  const uint32_t bps = l_.bytes_per_sector;
  const uint32_t off = l_.fat16 ? prev * 2u : prev + prev / 2u;
  // A straddling FAT12 entry gives two different sectors; otherwise both are the same and the
  // search adds it just once.
  for (const uint32_t s : {l_.first_fat_sector + off / bps, l_.first_fat_sector + (off + 1) / bps})
    if (std::find(link_sectors_.begin(), link_sectors_.end(), s) == link_sectors_.end())
      link_sectors_.push_back(s);
  return st;
}

// Frees a chain from `start`; a start of 0, as for an empty file, frees nothing and succeeds. The
// next cluster is read before the entry is cleared. A looping chain ends at an entry already zero,
// and a cluster marked bad keeps its mark.
Status FatVolume::free_chain(uint16_t start) {
  uint32_t c = start;
  const uint32_t bad = l_.fat16 ? fat::kBadCluster16 : fat::kBadCluster12;
  for (uint32_t steps = 0; valid_cluster(c) && steps <= l_.cluster_count; ++steps) {
    uint32_t v = 0;
    Status st = fat_get(c, v);
    if (!st.ok()) return st;
    if (v == 0 || v == bad) break;  // not part of a chain: leave it
    st = fat_set(c, 0);
    if (!st.ok()) return st;
    if (is_end(v)) break;
    c = v;
  }
  return Status::success();
}

// Finds the sector and byte offset of a directory's entry by number. With 512-byte sectors, entry
// 37 is the sixth in the third sector, at offset 5 * 32 = 160. past_end is no error, but
// out.sector is not set then.
Status FatVolume::dir_slot(DirKey dir, uint32_t index, DirSlot& out, bool& past_end) {
  const uint32_t per_sector = l_.bytes_per_sector / fat::kEntryBytes;
  past_end = false;
  out.index = index;
  out.offset = uint16_t((index % per_sector) * fat::kEntryBytes);
  if (dir == kRootDir) {
    if (index >= l_.root_entries) {
      past_end = true;
      return Status::success();
    }
    out.sector = l_.first_root_sector + index / per_sector;
    return Status::success();
  }
  // The chain is kept so that going through a directory does not follow the FAT for each entry;
  // any change to the FAT drops it.
  auto it = dir_chains_.find(dir);
  if (it == dir_chains_.end()) {
    std::vector<uint16_t> c;
    Status st = chain(dir, c);
    if (!st.ok()) return st;
    it = dir_chains_.emplace(dir, std::move(c)).first;
  }
  const uint32_t per_cluster = cluster_bytes() / fat::kEntryBytes;
  uint32_t ci = index / per_cluster;
  if (ci >= it->second.size()) {
    past_end = true;
    return Status::success();
  }
  out.sector = cluster_sector(it->second[ci]) + (index % per_cluster) / per_sector;
  return Status::success();
}

// Goes straight to the medium and not into the dirty list, so the zeros are there before any later
// commit.
Status FatVolume::zero_cluster(uint16_t cluster) {
  if (!valid_cluster(cluster)) return damaged_volume();
  std::vector<uint8_t> zeros(cluster_bytes(), 0);
  return write_sectors(cluster_sector(cluster), l_.sectors_per_cluster, zeros.data());
}

// Adds one zeroed cluster to a subdirectory. The root has a fixed size and a full volume has
// nothing to give; both return success with `added` false.
Status FatVolume::grow_directory(DirKey dir, bool& added) {
  added = false;
  if (dir == kRootDir) return Status::success();
  std::vector<uint16_t> c;
  Status st = chain(dir, c);
  if (!st.ok()) return st;
  uint16_t fresh = 0;
  st = allocate(c.back(), fresh, false);
  if (!st.ok() || fresh == 0) return st;
  // The zeros and the cluster's end mark reach the medium before the directory's last cluster
  // is linked to it.
  st = zero_cluster(fresh);
  // Two commits keep the order: stopped between them, the medium has a taken cluster that nothing
  // uses, not a directory that runs on into old data.
  if (st.ok()) st = commit();
  if (st.ok()) st = fat_set(c.back(), fresh);
  if (st.ok()) st = commit();
  if (!st.ok()) {
    abort();
    return st;
  }
  added = true;
  return Status::success();
}

// The table holds weak references, so an entry may outlive its file's last handle; it is removed
// when found.
std::shared_ptr<OpenNode> FatVolume::find_node(const DirSlot& slot) {
  auto it = nodes_.find(slot);
  if (it == nodes_.end()) return nullptr;
  auto node = it->second.lock();
  if (!node) nodes_.erase(it);
  return node;
}

// Handles to the same directory entry share one node and so see each other's changes of size. When
// the file is already open its node wins, and the given start and size are ignored.
std::shared_ptr<OpenNode> FatVolume::open_node(const DirSlot& slot, const uint8_t* name,
                                               uint16_t start, uint32_t size) {
  if (auto node = find_node(slot)) return node;
  auto node = std::make_shared<OpenNode>();
  node->slot = slot;
  std::memcpy(node->name, name, sizeof node->name);
  node->start = start;
  node->size = size;
  nodes_[slot] = node;
  return node;
}

// Keeps an open file attached when its entry moves or is renamed. The name is updated too, because
// revalidate() compares it with the entry on the disk.
void FatVolume::move_node(const DirSlot& from, const DirSlot& to, const uint8_t* name) {
  auto node = find_node(from);
  if (!node) return;
  nodes_.erase(from);
  node->slot = to;
  std::memcpy(node->name, name, sizeof node->name);
  nodes_[to] = node;
}

std::shared_ptr<FatVolume> mount_store(std::unique_ptr<ImageStore> store,
                                       const MediumFaults& faults, std::string& error) {
  if (faults.kill_at_write) store = killed_at_write(std::move(store), faults.kill_at_write);
  // Before anything reads the volume: what a call killed in the middle left goes back.
  recover_image(*store);
  FatLayout layout;
  if (!locate_volume(*store, layout, error)) return nullptr;
  return std::make_shared<FatVolume>(std::move(store), layout, faults);
}

std::shared_ptr<FatVolume> mount_image(const std::string& path, const MediumFaults& faults,
                                       std::string& error) {
  auto store = open_host_image(path, error);
  if (!store) return nullptr;
  auto vol = mount_store(std::move(store), faults, error);
  if (!vol) error = path + ": " + error;
  return vol;
}

// Mounts an image, or hands out the volume that already serves it. Drives on the same image have
// to share one volume, since two caches would overwrite each other's changes.
std::shared_ptr<FatVolume> MountedImages::mount(const std::string& path, const MediumFaults& faults,
                                                std::string& error) {
  auto store = open_host_image(path, error);
  if (!store) return nullptr;
  const std::pair<uint64_t, uint64_t> id = store->identity().value_or(std::pair{0, 0});
  std::erase_if(mounted_, [](const Mounted& m) { return m.volume.expired(); });
  for (const Mounted& m : mounted_) {
    if (m.id != id) continue;
    // The faults belong to the shared volume, so one image cannot have different faults on two
    // drives.
    if (m.faults != faults) {
      error = path + ": the image is mounted on another drive with other faults";
      return nullptr;
    }
    // The store just opened is let go; the existing volume goes on with its own.
    return m.volume.lock();
  }
  auto vol = mount_store(std::move(store), faults, error);
  if (!vol) {
    error = path + ": " + error;
    return nullptr;
  }
  // Only a weak reference is kept, so the volume lives as long as its users hold it.
  mounted_.push_back(Mounted{id, faults, vol});
  return vol;
}

}  // namespace pc

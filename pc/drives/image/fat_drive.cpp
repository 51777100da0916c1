#include "pc/drives/image/fat_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pc/base/bytes.h"
#include "pc/base/dos_time.h"
#include "pc/drives/image/fat_file.h"
#include "pc/drives/image/fat_long_names.h"

namespace pc {

namespace {

constexpr uint8_t kChangeableAttributes =
    attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
const uint8_t kDotName[kFcbNameSize] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t kDotDotName[kFcbNameSize] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The name of an entry as a search returns it: the stored bytes, 05h standing for E5h.
void found_name(const uint8_t* e, uint8_t out[kFcbNameSize]) {
  std::memcpy(out, e + dirent::kName, kFcbNameSize);
  if (out[0] == dirent::kE5Stand) out[0] = dirent::kDeleted;
}

// Whether an entry's name is `name` as a path gives it: the found name in upper case, so that a
// name stored in lower case by another system can still be opened (compared a byte at a time:
// a byte stored as it is shown needs no folding).
bool shows_as(const uint8_t* e, const uint8_t name[kFcbNameSize]) {
  for (int i = 0; i < kFcbNameSize; ++i) {
    const uint8_t c = e[dirent::kName + i];
    const uint8_t shown = i == 0 && c == dirent::kE5Stand ? dirent::kDeleted : c;
    if (shown != name[i] && ascii_upper(shown) != name[i]) return false;
  }
  return true;
}

// The name index's key of an entry: its shown name upper-cased, as shows_as() compares it.
std::string index_key(const uint8_t* e) {
  std::string key(kFcbNameSize, ' ');
  for (int i = 0; i < kFcbNameSize; ++i) {
    const uint8_t c = e[dirent::kName + i];
    key[size_t(i)] = char(ascii_upper(i == 0 && c == dirent::kE5Stand ? dirent::kDeleted : c));
  }
  return key;
}

void store_name(uint8_t* e, const uint8_t name[kFcbNameSize]) {
  std::memcpy(e + dirent::kName, name, kFcbNameSize);
  if (e[dirent::kName] == dirent::kDeleted) e[dirent::kName] = dirent::kE5Stand;
}

bool is_long_name(const uint8_t* e) {
  return (e[dirent::kAttr] & dirent::kLongNameMask) == dirent::kLongName;
}

// Whether a lookup by name passes over the entry: deleted, a piece of a long name or the label.
bool passed_by_lookups(const uint8_t* e) {
  return e[0] == dirent::kDeleted || is_long_name(e) || (e[dirent::kAttr] & attr::kVolume);
}

// Calls visit(slot, entry) for the slots of a directory in order from the first, a sector at a
// time, until visit returns false; `end` is then that slot's index, or the count of slots when
// the directory ran out first.
template <class Visit>
Status each_slot(FatVolume& vol, DirKey dir, uint32_t& end, Visit&& visit) {
  const uint32_t per_sector = vol.layout().bytes_per_sector / fat::kEntryBytes;
  for (uint32_t i = 0;;) {
    vol.trim();
    DirSlot slot;
    bool past_end = false;
    Status st = vol.dir_slot(dir, i, slot, past_end);
    if (!st.ok()) return st;
    if (past_end) {
      end = i;
      return st;
    }
    uint8_t* p = nullptr;
    st = vol.sector(slot.sector, p);
    if (!st.ok()) return st;
    for (uint32_t k = i % per_sector; k < per_sector; ++k, ++i) {
      slot.index = i;
      slot.offset = uint16_t(k * fat::kEntryBytes);
      if (!visit(slot, p + slot.offset)) {
        end = i;
        return st;
      }
    }
  }
}

bool is_dot_entry(const uint8_t* e) {
  return std::memcmp(e, kDotName, kFcbNameSize) == 0 ||
         std::memcmp(e, kDotDotName, kFcbNameSize) == 0;
}

void host_clock(uint16_t& time, uint16_t& date) {
  local_to_dos(host_local_seconds(std::time(nullptr)), date, time);
}

void fill_entry(uint8_t* e, const uint8_t name[kFcbNameSize], uint8_t attributes, uint16_t cluster,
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

}  // namespace

FatDrive::FatDrive(std::shared_ptr<FatVolume> volume, std::vector<std::string> images,
                   MediumFaults faults, std::string start_dir,
                   std::shared_ptr<MountedImages> mounted)
    : vol_(std::move(volume)),
      images_(std::move(images)),
      faults_(std::move(faults)),
      mounted_(mounted ? std::move(mounted) : std::make_shared<MountedImages>()),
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
  return vol_->begin();
}

Status FatDrive::flush() {
  return vol_ ? vol_->flush() : Status::success();
}

void FatDrive::medium_may_have_changed() {
  if (vol_) vol_->suspect_change();
}

void FatDrive::note_key_wait() {
  if (vol_) vol_->note_key_wait();
}

bool FatDrive::change_medium() {
  if (images_.size() < 2) return false;
  medium_ = (medium_ + 1) % images_.size();
  std::string error;
  if (vol_) vol_->flush();
  vol_ = mounted_->mount(images_[medium_], faults_, error);
  // A medium put in is a disk DOS has not seen: read it afresh, even when it is also another
  // drive's and that drive had it cached.
  if (vol_) vol_->suspect_change();
  return true;
}

// Finds a file or directory entry by its shown name (long names, deleted entries and volume
// labels are passed over): through the directory's name index, built by one walk when there is
// none. A directory the index cannot be built for (a sector that cannot be read, a damaged
// chain) is walked as far as the name, as before an index existed.
Status FatDrive::lookup(DirKey dir, const uint8_t name[11], Found& f, bool& found,
                        std::optional<DirSlot>* free_seen) {
  found = false;
  if (free_seen) free_seen->reset();
  DirIndex* ix = vol_->dir_index(dir);
  if (!ix && !build_index(dir).ok()) return walk(dir, name, f, found, free_seen);
  ix = vol_->dir_index(dir);
  const auto it = ix->names.find(std::string(reinterpret_cast<const char*>(name), kFcbNameSize));
  if (it != ix->names.end()) {
    DirSlot slot;
    bool past_end = false;
    Status st = vol_->dir_slot(dir, it->second, slot, past_end);
    uint8_t* p = nullptr;
    if (st.ok() && !past_end) st = vol_->sector(slot.sector, p);
    if (!st.ok() || past_end || !shows_as(p + slot.offset, name)) {
      // The index no longer says what the directory holds: walk it.
      vol_->drop_dir_index(dir);
      return walk(dir, name, f, found, free_seen);
    }
    f.dir = dir;
    f.slot = slot;
    std::memcpy(f.entry, p + slot.offset, fat::kEntryBytes);
    found = true;
    return st;
  }
  if (!free_seen) return Status::success();
  if (!ix->free_known) {
    Status st = find_free(dir, *ix);
    if (!st.ok()) return st;
  }
  if (ix->first_free) {
    bool past_end = false;
    Status st = vol_->dir_slot(dir, *ix->first_free, free_seen->emplace(), past_end);
    if (!st.ok() || past_end) {
      free_seen->reset();
      vol_->drop_dir_index(dir);
      return st;
    }
  }
  return Status::success();
}

// The walk a lookup makes without an index: to the name, or to the end mark.
Status FatDrive::walk(DirKey dir, const uint8_t name[11], Found& f, bool& found,
                      std::optional<DirSlot>* free_seen) {
  found = false;
  if (free_seen) free_seen->reset();
  uint32_t end = 0;
  return each_slot(*vol_, dir, end, [&](const DirSlot& slot, const uint8_t* e) {
    if (free_seen && !*free_seen && (e[0] == dirent::kEnd || e[0] == dirent::kDeleted))
      *free_seen = slot;
    if (e[0] == dirent::kEnd) return false;
    if (passed_by_lookups(e) || !shows_as(e, name)) return true;
    f.dir = dir;
    f.slot = slot;
    std::memcpy(f.entry, e, fat::kEntryBytes);
    found = true;
    return false;
  });
}

// One walk to the end mark (or the directory's end): the names a lookup would find, and the
// first free slot. Nothing is kept when the walk fails.
Status FatDrive::build_index(DirKey dir) {
  DirIndex ix;
  const Status st = each_slot(*vol_, dir, ix.end, [&](const DirSlot& slot, const uint8_t* e) {
    if (!ix.first_free && (e[0] == dirent::kEnd || e[0] == dirent::kDeleted))
      ix.first_free = slot.index;
    if (e[0] == dirent::kEnd) return false;
    if (!passed_by_lookups(e) && !ix.names.try_emplace(index_key(e), slot.index).second)
      ix.duplicates = true;
    return true;
  });
  if (!st.ok()) return st;
  ix.free_known = true;
  vol_->new_dir_index(dir) = std::move(ix);
  return Status::success();
}

// The first free slot from where none lies before, to the end mark (or the directory's end).
Status FatDrive::find_free(DirKey dir, DirIndex& ix) {
  ix.first_free.reset();
  for (uint32_t i = ix.free_from; i <= ix.end; ++i) {
    DirSlot slot;
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, slot, past_end);
    if (!st.ok()) return st;
    if (past_end) break;
    uint8_t* p = nullptr;
    st = vol_->sector(slot.sector, p);
    if (!st.ok()) return st;
    const uint8_t first = p[slot.offset];
    if (first == dirent::kEnd || first == dirent::kDeleted) {
      ix.first_free = i;
      break;
    }
  }
  ix.free_known = true;
  return Status::success();
}

// An entry written into the free slot `slot` of `dir`: a file's or directory's, or (entry null)
// a part of a long name.
void FatDrive::index_added(DirKey dir, const DirSlot& slot, const uint8_t* entry) {
  DirIndex* ix = vol_->dir_index(dir);
  if (!ix) return;
  if (slot.index == ix->end) {
    // The end mark was taken: the next slot must be the new one, or the directory's end.
    DirSlot next;
    bool past_end = false;
    uint8_t* p = nullptr;
    Status st = vol_->dir_slot(dir, slot.index + 1, next, past_end);
    if (st.ok() && !past_end) st = vol_->sector(next.sector, p);
    if (!st.ok() || (!past_end && p[next.offset] != dirent::kEnd)) {
      vol_->drop_dir_index(dir);
      return;
    }
    ix->end = slot.index + 1;
  } else if (slot.index > ix->end) {
    vol_->drop_dir_index(dir);
    return;
  }
  if (entry) {
    const auto [it, added] = ix->names.try_emplace(index_key(entry), slot.index);
    if (!added) {
      ix->duplicates = true;
      it->second = std::min(it->second, slot.index);
    }
  }
  if (ix->free_known ? ix->first_free == slot.index : ix->free_from == slot.index) {
    ix->free_known = false;
    ix->free_from = slot.index + 1;
  }
}

// A slot of `dir` deleted: a long name's, or (with entry) the entry that held a name.
void FatDrive::index_freed(DirKey dir, uint32_t index, const uint8_t* entry) {
  DirIndex* ix = vol_->dir_index(dir);
  if (!ix) return;
  if (entry) {
    if (ix->duplicates) {
      vol_->drop_dir_index(dir);
      return;
    }
    const auto it = ix->names.find(index_key(entry));
    if (it != ix->names.end() && it->second == index) ix->names.erase(it);
  }
  if (ix->free_known) {
    if (!ix->first_free || index < *ix->first_free) ix->first_free = index;
  } else {
    ix->free_from = std::min(ix->free_from, index);
  }
}

Status FatDrive::resolve_dir(const DosPath& path, size_t count, DirKey& out) {
  DirKey dir = kRootDir;
  for (size_t i = 0; i < count; ++i) {
    uint8_t name[kFcbNameSize];
    if (!to_entry_name(path[i], name, false)) return Status::fail(err::kPathNotFound);
    Found f;
    bool found = false;
    Status st = lookup(dir, name, f, found);
    if (!st.ok()) return st;
    if (!found || !(f.entry[dirent::kAttr] & attr::kDirectory))
      return Status::fail(err::kPathNotFound);
    uint16_t cluster = load16(f.entry + dirent::kCluster);
    if (!vol_->valid_cluster(cluster)) return damaged_volume();
    dir = cluster;
  }
  out = dir;
  return Status::success();
}

Status FatDrive::locate_parent(const DosPath& path, DirKey& parent, uint8_t name[11]) {
  if (path.empty()) return Status::fail(err::kAccessDenied);
  Status st = resolve_dir(path, path.size() - 1, parent);
  if (!st.ok()) return st;
  if (!to_entry_name(path.back(), name, true)) return Status::fail(err::kPathNotFound);
  return st;
}

Status FatDrive::locate(const DosPath& path, Found& f) {
  if (path.empty()) return Status::fail(err::kFileNotFound);
  DirKey parent = kRootDir;
  Status st = resolve_dir(path, path.size() - 1, parent);
  if (!st.ok()) return st;
  uint8_t name[kFcbNameSize];
  if (!to_entry_name(path.back(), name, false)) return Status::fail(err::kFileNotFound);
  bool found = false;
  st = lookup(parent, name, f, found);
  if (st.ok() && !found) st = Status::fail(err::kFileNotFound);
  return st;
}

// A free slot of a directory: a deleted or never used one; a subdirectory grows by a zeroed
// cluster. Error 5 when the root is full or the disk has no cluster left.
Status FatDrive::free_slot(DirKey dir, DirSlot& out) {
  if (DirIndex* ix = vol_->dir_index(dir)) {
    Status st = ix->free_known ? Status::success() : find_free(dir, *ix);
    if (!st.ok()) return st;
    bool past_end = false;
    if (ix->first_free) st = vol_->dir_slot(dir, *ix->first_free, out, past_end);
    if (!st.ok() || (ix->first_free && !past_end)) return st;
  }
  const uint32_t per_sector = vol_->layout().bytes_per_sector / fat::kEntryBytes;
  for (uint32_t i = 0;;) {
    vol_->trim();
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, out, past_end);
    if (!st.ok()) return st;
    if (past_end) {
      bool added = false;
      vol_->drop_dir_index(dir);
      st = vol_->grow_directory(dir, added);
      if (!st.ok()) return st;
      if (!added) return Status::fail(err::kAccessDenied);
      st = vol_->dir_slot(dir, i, out, past_end);
      if (!st.ok()) return st;
      if (past_end) return damaged_volume();
    }
    uint8_t* p = nullptr;
    st = vol_->sector(out.sector, p);
    if (!st.ok()) return st;
    // The entries of this sector.
    for (uint32_t k = i % per_sector; k < per_sector; ++k, ++i) {
      const uint8_t first = p[k * fat::kEntryBytes];
      if (first != dirent::kEnd && first != dirent::kDeleted) continue;
      out.index = i;
      out.offset = uint16_t(k * fat::kEntryBytes);
      return st;
    }
  }
}

Status FatDrive::put_entry(const DirSlot& slot, const uint8_t entry[fat::kEntryBytes], bool last) {
  uint8_t* p = nullptr;
  Status st = vol_->sector(slot.sector, p);
  if (!st.ok()) return st;
  std::memcpy(p + slot.offset, entry, fat::kEntryBytes);
  vol_->mark_dirty(slot.sector);
  return last ? vol_->commit_last() : vol_->commit();
}

// `count` free slots one after the other in `dir`, the first of them in `first`; a subdirectory
// grows by zeroed clusters where its end comes first. found = false when the root has no such
// run, or the disk no cluster to grow by.
Status FatDrive::free_run(DirKey dir, uint32_t count, DirSlot& first, bool& found) {
  found = false;
  uint32_t from = 0;
  if (const DirIndex* ix = vol_->dir_index(dir); ix && ix->free_known) {
    from = ix->first_free ? *ix->first_free : ix->end;
  }
  uint32_t run = 0, run_start = 0;
  for (uint32_t i = from;; ++i) {
    vol_->trim();
    DirSlot slot;
    bool past_end = false;
    Status st = vol_->dir_slot(dir, i, slot, past_end);
    if (!st.ok()) return st;
    if (past_end) {
      if (dir == kRootDir) return st;
      bool added = false;
      vol_->drop_dir_index(dir);
      st = vol_->grow_directory(dir, added);
      if (!st.ok() || !added) return st;
      st = vol_->dir_slot(dir, i, slot, past_end);
      if (!st.ok()) return st;
      if (past_end) return damaged_volume();
    }
    uint8_t* p = nullptr;
    st = vol_->sector(slot.sector, p);
    if (!st.ok()) return st;
    const uint8_t state = p[slot.offset];
    if (state != dirent::kEnd && state != dirent::kDeleted) {
      run = 0;
      continue;
    }
    if (run++ == 0) run_start = i;
    if (run == count) {
      bool beyond = false;
      st = vol_->dir_slot(dir, run_start, first, beyond);
      if (st.ok() && beyond) return damaged_volume();
      found = st.ok();
      return st;
    }
  }
}

// Writes the new entry `entry` into a free slot of `dir` (given back in `slot`), with the
// long-name entries `parts` in the slots before it where the directory has a run of free slots
// for them all (else the entry goes alone). The entry reaches the medium first and the long
// name after it, so that no long-name entry is ever there without the entry it belongs to.
Status FatDrive::place_entry(DirKey dir, const uint8_t entry[fat::kEntryBytes],
                             const std::vector<LongEntry>& parts, DirSlot& slot) {
  bool run = false;
  DirSlot first;
  Status st =
      parts.empty() ? Status::success() : free_run(dir, uint32_t(parts.size() + 1), first, run);
  if (st.ok() && !run) st = free_slot(dir, slot);
  if (!st.ok()) return st;
  if (!run) {
    index_added(dir, slot, entry);
    return put_entry(slot, entry);
  }
  std::vector<DirSlot> slots(parts.size() + 1);
  for (size_t k = 0; k < slots.size(); ++k) {
    bool past_end = false;
    st = vol_->dir_slot(dir, uint32_t(first.index + k), slots[k], past_end);
    if (!st.ok()) return st;
    if (past_end) return damaged_volume();
    index_added(dir, slots[k], k == parts.size() ? entry : nullptr);
  }
  slot = slots.back();
  st = put_entry(slot, entry);
  for (size_t k = 0; st.ok() && k < parts.size(); ++k) {
    uint8_t* p = nullptr;
    st = vol_->sector(slots[k].sector, p);
    if (!st.ok()) break;
    std::memcpy(p + slots[k].offset, parts[k].data(), fat::kEntryBytes);
    vol_->mark_dirty(slots[k].sector);
  }
  return st.ok() ? vol_->commit() : st;
}

// The long-name entries of the entry found (in stored order) and the name they give; both empty
// when it has no whole long name.
Status FatDrive::long_parts(const Found& f, std::vector<LongEntry>& parts, std::u16string& units) {
  parts.clear();
  units.clear();
  for (uint32_t i = f.slot.index; i-- > 0 && parts.size() < size_t(long_entry::kMaxParts);) {
    DirSlot s;
    bool past_end = false;
    Status st = vol_->dir_slot(f.dir, i, s, past_end);
    if (!st.ok() || past_end) return st;
    uint8_t* p = nullptr;
    st = vol_->sector(s.sector, p);
    if (!st.ok()) return st;
    const uint8_t* e = p + s.offset;
    if (e[0] == dirent::kDeleted || !is_long_name(e)) break;
    std::memcpy(parts.emplace_back().data(), e, fat::kEntryBytes);
    if (e[0] & dirent::kLongLast) break;
  }
  std::reverse(parts.begin(), parts.end());
  units = read_long_name(parts, f.entry);
  if (units.empty()) parts.clear();
  return Status::success();
}

// Whether some entry of `dir` has the long name `units`, or a short name that spells it.
Status FatDrive::long_name_taken(DirKey dir, const std::u16string& units, bool& taken) {
  taken = false;
  std::vector<LongEntry> pending;
  uint32_t end = 0;
  return each_slot(*vol_, dir, end, [&](const DirSlot&, const uint8_t* e) {
    if (e[0] == dirent::kEnd) return false;
    if (e[0] != dirent::kDeleted && is_long_name(e)) {
      if (e[0] & dirent::kLongLast) pending.clear();
      if (pending.size() < size_t(long_entry::kMaxParts))
        std::memcpy(pending.emplace_back().data(), e, fat::kEntryBytes);
      return true;
    }
    if (e[0] != dirent::kDeleted && !(e[dirent::kAttr] & attr::kVolume)) {
      taken = same_long_name(short_name_units(e), units) ||
              (!pending.empty() && same_long_name(read_long_name(pending, e), units));
    }
    pending.clear();
    return !taken;
  });
}

// The long-name entries a new entry of `dir` with the short name of `entry` is to get for the
// name `long_name` (none when the short name says it, or another entry there has that name),
// and the case flags into the entry where they say it.
Status FatDrive::long_name_for(DirKey dir, const std::string& long_name, uint8_t* entry,
                               std::vector<LongEntry>& parts) {
  parts.clear();
  if (long_name.empty()) return Status::success();
  const LongNameForm form = long_name_form(long_name, entry + dirent::kName);
  if (form.kind == LongNameForm::kCaseFlags) entry[dirent::kCase] = form.case_flags;
  if (form.kind != LongNameForm::kEntries) return Status::success();
  bool taken = false;
  const Status st = long_name_taken(dir, form.units, taken);
  if (st.ok() && !taken) parts = form.entries(entry + dirent::kName);
  return st;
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
    index_freed(dir, i);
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
  index_freed(f.dir, f.slot.index, f.entry);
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
    found_name(e, reinterpret_cast<uint8_t*>(out.name));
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
  found_name(f.entry, reinterpret_cast<uint8_t*>(out.name));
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
    return damaged_volume();
  // The name a copy is to keep: a long name that cannot be read is none.
  std::vector<LongEntry> parts;
  std::u16string units;
  std::string long_name;
  if (long_parts(f, parts, units).ok()) long_name = carried_name(units, f.entry);
  out = make_fat_file(vol_, vol_->open_node(f.slot, f.entry, start, size), mode, clock_,
                      std::move(long_name));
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

Status FatDrive::create_file(const DosPath& path, uint8_t attributes, const CreateHint& hint,
                             std::unique_ptr<File>& out) {
  FatVolume::Call call(vol_.get());
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  if (attributes & (attr::kVolume | attr::kDirectory)) return Status::fail(err::kAccessDenied);
  const uint8_t a = uint8_t((attributes & kChangeableAttributes) | attr::kArchive);
  DirKey parent = kRootDir;
  uint8_t name[kFcbNameSize];
  st = locate_parent(path, parent, name);
  Found f;
  bool found = false;
  std::optional<DirSlot> free_seen;
  if (st.ok()) st = lookup(parent, name, f, found, &free_seen);
  if (!st.ok()) return st;
  if (found && (f.entry[dirent::kAttr] & (attr::kDirectory | attr::kReadOnly)))
    return Status::fail(err::kAccessDenied);
  st = vol_->check_writable();
  if (!st.ok()) return st;
  std::vector<LongEntry> parts;
  if (found) {
    // An existing file keeps its own long name.
    st = truncate_existing(f, a);
  } else {
    f.dir = parent;
    uint16_t time = 0, date = 0;
    now(time, date);
    fill_entry(f.entry, name, a, 0, time, date);
    st = long_name_for(parent, hint.long_name, f.entry, parts);
  }
  if (st.ok() && !found && !parts.empty()) {
    // A long name is written at once, after the entry (see place_entry).
    st = place_entry(parent, f.entry, parts, f.slot);
  } else if (st.ok() && !found) {
    // The walk that did not find the name passed the directory's free slots already.
    if (free_seen)
      f.slot = *free_seen;
    else
      st = free_slot(parent, f.slot);
    uint8_t* p = nullptr;
    if (st.ok()) st = vol_->sector(f.slot.sector, p);
    if (st.ok()) {
      index_added(parent, f.slot, f.entry);
      std::memcpy(p + f.slot.offset, f.entry, fat::kEntryBytes);
      vol_->mark_dirty(f.slot.sector);
    }
  }
  std::shared_ptr<OpenNode> node;
  if (st.ok()) node = vol_->open_node(f.slot, f.entry, 0, 0);
  // A new entry alone is held back for the file's next call (fat_volume.h).
  if (st.ok() && !vol_->hold_for(node.get())) st = vol_->commit_last();
  if (!st.ok()) {
    vol_->abort();
    return st;
  }
  out = make_fat_file(vol_, std::move(node), 2, clock_);
  return st;
}

Status FatDrive::remove_file(const DosPath& path) {
  FatVolume::Call call(vol_.get());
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
  if (std::memcmp(e, kDotDotName, kFcbNameSize) != 0) return st;
  store16(e + dirent::kCluster, parent);
  vol_->mark_dirty(slot.sector);
  return vol_->commit();
}

Status FatDrive::rename(const DosPath& from, const DosPath& to) {
  FatVolume::Call call(vol_.get());
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  Found f;
  if (st.ok()) st = locate(from, f);
  DirKey parent = kRootDir;
  uint8_t name[kFcbNameSize];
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

  // A move that keeps the name keeps its stored bytes, its case flags and its long name; a new
  // name has neither.
  const bool same_name = shows_as(f.entry, name);
  uint8_t moved[fat::kEntryBytes];
  std::memcpy(moved, f.entry, fat::kEntryBytes);
  if (!same_name) {
    store_name(moved, name);
    moved[dirent::kCase] = 0;
  }
  if (parent == f.dir) {
    st = remove_long_names(f.dir, f.slot, f.entry);
    if (st.ok()) {
      index_freed(f.dir, f.slot.index, f.entry);
      index_added(f.dir, f.slot, moved);
      st = put_entry(f.slot, moved);
    }
    if (st.ok()) vol_->move_node(f.slot, f.slot, moved);
  } else {
    // The new entry is written before the old one goes, so that the file always has one.
    std::vector<LongEntry> parts;
    std::u16string units;
    if (same_name) st = long_parts(f, parts, units);
    bool taken = false;
    if (st.ok() && !parts.empty()) st = long_name_taken(parent, units, taken);
    if (taken) parts.clear();
    DirSlot slot;
    if (st.ok()) st = place_entry(parent, moved, parts, slot);
    const uint16_t cluster = load16(f.entry + dirent::kCluster);
    if (st.ok() && is_dir && vol_->valid_cluster(cluster)) st = set_parent_link(cluster, parent);
    if (st.ok()) st = remove_entry(f);
    if (st.ok()) vol_->move_node(f.slot, slot, moved);
  }
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::make_directory(const DosPath& path) {
  FatVolume::Call call(vol_.get());
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  DirKey parent = kRootDir;
  uint8_t name[kFcbNameSize];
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
    // A cluster once another directory's has nothing of its index.
    vol_->drop_dir_index(cluster);
    if (st.ok()) {
      index_added(parent, slot, e);
      st = put_entry(slot, e);
    }
  }
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::remove_directory(const DosPath& path) {
  FatVolume::Call call(vol_.get());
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
  if (!vol_->valid_cluster(cluster)) return damaged_volume();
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
  vol_->drop_dir_index(cluster);
  for (size_t i = 0; st.ok() && i < clusters.size(); ++i) st = vol_->zero_cluster(clusters[i]);
  if (st.ok()) st = vol_->free_chain(cluster);
  if (st.ok()) st = vol_->commit();
  if (!st.ok()) vol_->abort();
  return st;
}

Status FatDrive::set_attributes(const DosPath& path, uint8_t attributes) {
  FatVolume::Call call(vol_.get());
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
  st = put_entry(f.slot, f.entry, true);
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

// A directory is its start cluster (the root 0) on the volume; a file is the place of its entry.
Status FatDrive::identify(const DosPath& path, FileIdentity& out) {
  constexpr uint64_t kFileMark = uint64_t(1) << 32;
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  out = FileIdentity{};
  out.volume = uint64_t(reinterpret_cast<uintptr_t>(vol_.get()));
  if (path.empty()) return st;
  Found f;
  st = locate(path, f);
  if (!st.ok()) return st;
  if (f.entry[dirent::kAttr] & attr::kDirectory) {
    out.object = load16(f.entry + dirent::kCluster);
  } else {
    out.object = kFileMark | f.dir;
    out.slot = (uint64_t(f.slot.sector) << 16) | f.slot.offset;
  }
  return st;
}

std::string FatDrive::root_key() {
  if (!vol_) return std::string();
  const std::optional<std::pair<uint64_t, uint64_t>> id = vol_->image_identity();
  if (!id) return std::string();
  char key[64];
  snprintf(key, sizeof key, "image-%llx-%llx-%llx", static_cast<unsigned long long>(id->first),
           static_cast<unsigned long long>(id->second),
           static_cast<unsigned long long>(vol_->layout().offset));
  return key;
}

Status FatDrive::geometry(DiskGeometry& out) {
  Status st = medium();
  if (st.ok()) st = vol_->check_ready();
  if (!st.ok()) return st;
  out = vol_->layout();  // the geometry part of the layout
  return st;
}

Status FatDrive::read_sectors(uint32_t first, uint32_t count, uint8_t* buf) {
  Status st = medium();
  if (st.ok()) st = vol_->read_sectors(first, count, buf);
  return st;
}

}  // namespace pc

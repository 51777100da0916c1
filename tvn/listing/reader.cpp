// Reading one directory: drive geometry from the drive parameter block, the FAT window, absolute
// sector reads, the cluster chain, the read cursor in both modes, the walk of a path from the
// root directory, and the reading of a whole listing into the entry pool.
#include "tvn/listing/reader.h"

#include <algorithm>
#include <cstring>

#include "pc/base/dos_errors.h"
#include "tvn/app/core.h"

namespace tvn {

namespace {

constexpr uint8_t kFirstDriveLetter = 'A';
constexpr uint8_t kLastDriveLetter = 'Z';
constexpr char kPathSeparator = '\\';
constexpr int kMaxClusterMask = 0x7F;  // at most 128 sectors per cluster
constexpr int kMaxNameLength = 12;     // NAME.EXT

bool is_drive_letter(char letter) {
  return uint8_t(letter) >= kFirstDriveLetter && uint8_t(letter) <= kLastDriveLetter;
}

uint8_t& drive_table_entry(Core& c, char letter) {
  return c.start.drive_table[size_t(letter - kFirstDriveLetter)];
}

const DriveGeometry& geometry(Core& c) {
  return c.reader.geometry;
}

// The reader takes the drive of the listing it is about to read.
void take_drive(Core& c, const Listing& where) {
  c.reader.drive = where.drive_letter();
  c.reader.geometry = where.geometry;
}

uint16_t sectors_per_read_unit(const DriveGeometry& g) {
  return uint16_t(g.read_unit / g.bytes_per_sector);
}

// The copied block, normalised, into drive geometry. False for a block that describes no volume
// this program can read sector by sector.
bool take_geometry(Core& c, pc::FarPtr block, DriveGeometry& g) {
  uint8_t* b = sector_buffer(c);
  // The fields are taken from a copy in the sector buffer, so the shift below leaves DOS's own
  // block as it is.
  std::memcpy(b, c.m.memory().at(block), dpb::kCopiedBytes);
  // The older layout is one byte shorter at the split. Moving the tail up by one and putting 0 in
  // the gap lets the offsets below serve both layouts. The ranges overlap, hence memmove, and the
  // tail then ends one byte past kCopiedBytes.
  if (c.start.dos_major < dpb::kFirstLongLayoutDos) {
    std::memmove(b + dpb::kShortLayoutSplit + 1, b + dpb::kShortLayoutSplit,
                 dpb::kCopiedBytes - dpb::kShortLayoutSplit);
    b[dpb::kShortLayoutSplit] = 0;
  }
  g.bytes_per_sector = pc::load16(b + dpb::kBytesPerSector);
  const uint8_t cluster_mask = b[dpb::kHighestSectorInCluster];
  // The block holds the highest sector number within a cluster: 3 means 4 sectors. A value of 255
  // wraps to 0 here and is refused by the cluster_mask test below.
  g.sectors_per_cluster = uint8_t(cluster_mask + 1);
  g.first_fat_sector = pc::load16(b + dpb::kFirstFatSector);
  g.first_data_sector = pc::load16(b + dpb::kFirstDataSector);
  g.highest_cluster = pc::load16(b + dpb::kHighestCluster);
  g.sectors_per_fat = pc::load16(b + dpb::kSectorsPerFat);
  g.first_root_sector = pc::load16(b + dpb::kFirstRootSector);
  // DOS decides the FAT's width by the count of clusters, the highest cluster number less one.
  g.fat16 = g.highest_cluster >= fat::kFirstCluster &&
            uint32_t(g.highest_cluster - 1) > fat::kMaxFat12Clusters;
  g.end_of_chain = g.fat16 ? fat::kEndOfChain16 : fat::kEndOfChain12;
  const uint8_t media = b[dpb::kMedia];
  g.read_unit = (media == read_unit::kSingleSidedMedia || media == read_unit::kDoubleSidedMedia)
                    ? read_unit::kDiskette
                    : g.bytes_per_sector;
  if (g.read_unit < g.bytes_per_sector) g.read_unit = read_unit::kLarge;
  // A sector must hold whole 32-byte records and fit the buffer, since the cursor steps record by
  // record through one read. FAT, root directory and data area must lie in that order, as the
  // direct reading tells root from data by sector number alone.
  return g.bytes_per_sector >= record::kBytes && g.bytes_per_sector % record::kBytes == 0 &&
         g.bytes_per_sector <= kSectorBufferSize && cluster_mask <= kMaxClusterMask &&
         g.sectors_per_fat > 0 && g.highest_cluster >= fat::kFirstCluster &&
         g.first_root_sector > g.first_fat_sector && g.first_data_sector > g.first_root_sector;
}

// Reads sectors into the sector buffer and puts the read cursor on their first record.
bool read_into_buffer(Core& c, uint32_t first, uint16_t count) {
  ReadCursor& cursor = c.reader.cursor;
  const DriveGeometry& g = geometry(c);
  cursor.record = 0;
  cursor.consumed = 0;
  // A failed read leaves no records and sets the end state, so the reading loops stop although
  // their callers ignore the return value.
  if (!dos_absolute_read(c, c.reader.drive, first, count, sector_buffer_address(c))) {
    cursor.sectors_read = 0;
    cursor.last_sector = 0;
    cursor.records = 0;
    cursor.end_state = end_state::kEnd;
    return false;
  }
  cursor.sectors_read = count;
  cursor.last_sector = first + count - 1;
  cursor.records = uint16_t(g.bytes_per_sector / record::kBytes * count);
  return true;
}

bool read_fat_sectors(Core& c, uint32_t first, uint16_t count) {
  FatWindow& w = c.reader.fat_window;
  // Marked empty before the read and given its size after it, so a failed read cannot leave an old
  // window that looks valid. The bytes go to the start of the work segment; code that overwrites
  // them must have the window loaded again, because fat_word takes what lies there.
  w.bytes = 0;
  if (count == 0) return false;
  if (!dos_absolute_read(c, c.reader.drive, first, count, pc::FarPtr{c.start.work_segment, 0})) {
    return false;
  }
  w.first_sector = first;
  w.last_sector = first + count - 1;
  w.bytes = uint32_t(count) * geometry(c).bytes_per_sector;
  return true;
}

uint16_t fat_word(Core& c, uint32_t offset) {
  return pc::load16(c.m.memory().at(pc::FarPtr{c.start.work_segment, uint16_t(offset)}));
}

// The FAT entry of cluster n, or 0 (a free cluster, which ends a chain) when it cannot be had.
uint16_t fat_entry(Core& c, uint32_t n) {
  const DriveGeometry& g = geometry(c);
  FatWindow& w = c.reader.fat_window;
  if (!g.fat16) {
    // Two 12-bit entries share three bytes. Cluster 4 starts at byte 6 and takes the low 12 bits
    // of the word there; cluster 5 starts at byte 7 and takes the high 12.
    const uint32_t offset = n + n / 2;
    if (offset + 1 >= w.bytes) return 0;
    const uint16_t word = fat_word(c, offset);
    return (n & 1) ? uint16_t(word >> fat::kHighNibbleShift) : uint16_t(word & fat::kMask12);
  }
  const uint32_t offset = 2 * n;
  const uint32_t sector = offset / g.bytes_per_sector + g.first_fat_sector;
  // A sector outside the window moves the window to begin with that sector, keeping its length in
  // sectors; an empty window is read as one sector. For a 12-bit FAT the window is not moved, so
  // entries beyond it count as free.
  if (w.bytes == 0 || sector < w.first_sector || sector > w.last_sector) {
    const uint32_t held = w.bytes == 0 ? 1 : w.last_sector - w.first_sector + 1;
    if (!read_fat_sectors(c, sector, uint16_t(held))) return 0;
  }
  // With 512-byte sectors and the FAT at sector 1, cluster 1000 has its entry at byte 2000, in
  // sector 4. A window that begins at sector 1 holds it at 2000, one that begins at sector 4 at
  // 464.
  const uint32_t in_window = offset - (w.first_sector - g.first_fat_sector) * g.bytes_per_sector;
  if (in_window + 1 >= w.bytes) return 0;
  return fat_word(c, in_window);
}

bool is_data_cluster(const DriveGeometry& g, uint32_t n) {
  return n >= fat::kFirstCluster && n <= g.highest_cluster;
}

void end_directory(Core& c) {
  c.reader.cursor.end_state = end_state::kEnd;
}

// --- Direct mode -----------------------------------------------------------------------------

void begin_direct_read(Core& c, uint32_t start) {
  DirectoryReader& r = c.reader;
  const DriveGeometry& g = geometry(c);
  ReadCursor& cursor = r.cursor;
  // The marks belong to one chain: those left from the last directory could end this one early.
  r.clusters_read.reset();
  if (start == kNoSector || g.bytes_per_sector == 0) return end_directory(c);
  const uint16_t unit = sectors_per_read_unit(g);
  uint16_t count = 0;
  if (start < g.first_data_sector) {
    if (start < g.first_root_sector) return end_directory(c);
    count = uint16_t(std::min<uint32_t>(unit, g.first_data_sector - start));
  } else {
    // A start in the data area must be the first sector of a cluster. With 4 sectors per cluster
    // and data from sector 100, sector 108 begins cluster 4, while 109 lies inside it and is
    // refused.
    const uint32_t cluster = cluster_of_sector(g, start);
    if (!is_data_cluster(g, cluster) || first_sector_of_cluster(g, cluster) != start) {
      return end_directory(c);
    }
    r.clusters_read.set(cluster);
    count = std::min<uint16_t>(unit, g.sectors_per_cluster);
  }
  cursor.sectors_per_read = count;
  cursor.cluster_first_sector = start;
  cursor.sectors_from_cluster = count;
  read_into_buffer(c, start, count);
}

void next_direct_record(Core& c) {
  ReadCursor& cursor = c.reader.cursor;
  const DriveGeometry& g = geometry(c);
  cursor.record = uint16_t(cursor.record + record::kBytes);
  ++cursor.consumed;
  if (cursor.consumed < cursor.records) return;
  // The buffer is used up. The place of the last sector read decides what to load: more of the
  // root area, the rest of the cluster, or the next cluster of the chain.
  if (cursor.last_sector < g.first_data_sector) {
    if (cursor.last_sector + 1 >= g.first_data_sector) return end_directory(c);
    const uint16_t count = uint16_t(
        std::min<uint32_t>(sectors_per_read_unit(g), g.first_data_sector - cursor.last_sector - 1));
    read_into_buffer(c, cursor.last_sector + 1, count);
  } else if (cursor.sectors_from_cluster < g.sectors_per_cluster) {
    const uint16_t count = std::min<uint16_t>(
        cursor.sectors_per_read, uint16_t(g.sectors_per_cluster - cursor.sectors_from_cluster));
    cursor.sectors_from_cluster = uint16_t(cursor.sectors_from_cluster + count);
    read_into_buffer(c, cursor.last_sector + 1, count);
  } else {
    const uint32_t next = next_cluster(c, cursor.cluster_first_sector);
    if (next == kNoSector) return end_directory(c);
    const uint16_t count = std::min<uint16_t>(cursor.sectors_per_read, g.sectors_per_cluster);
    cursor.cluster_first_sector = next;
    cursor.sectors_from_cluster = count;
    read_into_buffer(c, next, count);
  }
}

// --- DOS mode --------------------------------------------------------------------------------

// The entry that find first or next left in the search buffer, as a directory record at the
// start of the sector buffer.
void convert_found_entry(Core& c) {
  const uint8_t* found = c.m.memory().at(c.dos_error.search_buffer);
  uint8_t* rec = sector_buffer(c);
  // Fields that are not filled below stay 0, the cluster among them; DOS mode finds a directory by
  // its path, not by its sector.
  std::memset(rec, 0, record::kBytes);
  std::memset(rec + record::kName, ' ', entry::kNameAndExtensionSize);
  const char* name = reinterpret_cast<const char*>(found + pc::dta::kName);
  const size_t length = strnlen(name, kMaxNameLength);
  size_t i = 0;
  // The names "." and ".." are copied as they are. Split at the dot they would leave a blank name,
  // and match_record could not tell them by their first byte.
  if (name[0] == char(record::kDot)) {
    for (; i < length && i < size_t(entry::kNameAndExtensionSize); ++i) rec[i] = uint8_t(name[i]);
  } else {
    for (size_t k = 0; i < length && name[i] != '.'; ++i, ++k) {
      if (k < size_t(entry::kNameSize)) rec[k] = uint8_t(name[i]);
    }
    if (i < length) ++i;  // the dot
    for (size_t k = 0; i < length && k < size_t(entry::kExtensionSize); ++i, ++k) {
      rec[entry::kExtension + k] = uint8_t(name[i]);
    }
  }
  // A name that begins with E5h is stored as 05h in a record, where E5h marks a deleted one.
  if (rec[record::kName] == record::kDeleted) rec[record::kName] = record::kDeletedStandIn;
  rec[record::kAttribute] = found[pc::dta::kAttribute];
  pc::store16(rec + record::kTime, pc::load16(found + pc::dta::kTime));
  pc::store16(rec + record::kDate, pc::load16(found + pc::dta::kDate));
  pc::store32(rec + record::kSize, pc::load32(found + pc::dta::kSize));
  ReadCursor& cursor = c.reader.cursor;
  cursor.record = 0;
  cursor.records = 1;
  cursor.consumed = 0;
}

void begin_dos_read(Core& c, const char* specification, const char* directory) {
  char search[kPathSize + 1 + kMaxNameLength + 1] = {};
  const size_t length = strnlen(directory, kPathSize);
  std::memcpy(search, directory, length);
  size_t at = length;
  if (at == 0 || search[at - 1] != kPathSeparator) search[at++] = kPathSeparator;
  std::memcpy(search + at, specification, strnlen(specification, kMaxNameLength));
  // Find first leaves its result and its search state in this area and find next goes on from it,
  // so the buffer must stay untouched, and still be the DTA, until the directory ends.
  dos_set_dta(c, c.dos_error.search_buffer);
  if (!dos_find_first(c, search, kDosSearchAttributes)) return end_directory(c);
  convert_found_entry(c);
}

void next_dos_record(Core& c) {
  if (!dos_find_next(c)) return end_directory(c);
  convert_found_entry(c);
}

// --- A whole listing ---------------------------------------------------------------------------

void store_entry(EntryPool& pool, Listing& listing, const uint8_t* rec, int index) {
  FileEntry& e = pool.entries[size_t(index)];
  std::memcpy(e.bytes.data() + entry::kName, rec + record::kName, entry::kNameAndExtensionSize);
  // A first byte 05h stands for E5h, which marks deleted records.
  if (e.bytes[entry::kName] == record::kDeletedStandIn) e.bytes[entry::kName] = record::kDeleted;
  e.bytes[entry::kAttribute] = rec[record::kAttribute];
  pc::store16(e.bytes.data() + entry::kTime, pc::load16(rec + record::kTime));
  pc::store16(e.bytes.data() + entry::kDate, pc::load16(rec + record::kDate));
  pc::store32(e.bytes.data() + entry::kSize, pc::load32(rec + record::kSize));
  e.set_tag(tag::kUntagged);
  pool.order[size_t(index)] = int16_t(index);
  // Counts and size are added to what the listing holds. The reading does not clear them, so the
  // caller must have zeroed them.
  if (e.is_directory()) {
    ++listing.directory_count;
  } else {
    ++listing.file_count;
    listing.total_size += e.size();
  }
}

// Every accepted record into the pool. Returns the index of the next entry to store; `full`
// tells that the pool ran out.
int read_records(Core& c, EntryPool& pool, Listing& listing, const ListingFilter& filter,
                 bool& full) {
  DirectoryReader& r = c.reader;
  begin_directory_read(c, listing, filter.specification, listing.start_sector);
  // Must be a valid pool index: an entry is stored before the limit is tested.
  int next = listing.first_index;
  full = false;
  while (!directory_ended(c) && dos_error_none(c)) {
    if (match_record(c, r.pattern.data(), filter.attributes)) {
      store_entry(pool, listing, current_record(c), next++);
      if (next >= kPoolEntries) {
        full = true;
        break;
      }
    }
    if (r.cursor.end_state == end_state::kEnd) break;
    next_directory_record(c);
  }
  return next;
}

// The state a reading ended in, for the caller.
ReadOutcome outcome_of_state(const Core& c) {
  if (c.dos_error.state == kDosCritical) return ReadOutcome::kCritical;
  // The end of a search is no failure: a directory, or a search, can hold nothing.
  const bool failed = c.dos_error.state != kDosNone && c.dos_error.code != pc::err::kNoMoreFiles &&
                      c.dos_error.code != pc::err::kFileNotFound;
  return failed ? ReadOutcome::kFailed : ReadOutcome::kRead;
}

}  // namespace

pc::FarPtr sector_buffer_address(const Core& c) {
  return pc::FarPtr{c.m.data_segment(), kSectorBufferPlace};
}

uint8_t* sector_buffer(Core& c) {
  return c.m.memory().at(sector_buffer_address(c));
}

// Cluster 5 with 4 sectors per cluster and data from sector 100 gives 112. The cluster must not be
// below the first data cluster, or the unsigned subtraction wraps.
uint32_t first_sector_of_cluster(const DriveGeometry& g, uint32_t cluster) {
  return (cluster - fat::kFirstCluster) * g.sectors_per_cluster + g.first_data_sector;
}

// Takes any sector of a cluster: with the same numbers 112 to 115 all give 5. The result 0 stands
// for no cluster, and is_data_cluster refuses it.
uint32_t cluster_of_sector(const DriveGeometry& g, uint32_t sector) {
  if (g.sectors_per_cluster == 0 || sector < g.first_data_sector) return 0;
  return (sector - g.first_data_sector) / g.sectors_per_cluster + fat::kFirstCluster;
}

// True also for a drive that goes through DOS, and listing.geometry is then left as it was. False
// comes from a drive whose parameter block cannot be used; the drive is marked in the table, so
// the next call takes the DOS path at once and returns true.
bool read_drive_geometry(Core& c, Listing& listing) {
  DirectoryReader& r = c.reader;
  const char letter = listing.drive_letter();
  if (!is_drive_letter(letter) || drive_table_entry(c, letter) == kNetworkDrive) {
    r.dos_mode = true;
    return true;
  }
  r.dos_mode = false;
  pc::FarPtr block{};
  DriveGeometry g;
  if (!dos_drive_parameter_block(c, uint8_t(letter - kFirstDriveLetter + 1), block) ||
      !take_geometry(c, block, g)) {
    r.dos_mode = true;
    drive_table_entry(c, letter) = kNetworkDrive;
    return false;
  }
  listing.geometry = g;
  return true;
}

// Has to run before a direct reading of another drive: begin_directory_read switches drive and
// geometry but leaves the FAT window alone, and next_cluster would look up the former drive's
// entries.
void load_fat_window(Core& c, const Listing& listing) {
  DirectoryReader& r = c.reader;
  const char letter = listing.drive_letter();
  take_drive(c, listing);
  if (!is_drive_letter(letter) || drive_table_entry(c, letter) == kNetworkDrive) {
    r.dos_mode = true;
    return;
  }
  r.dos_mode = false;
  const DriveGeometry& g = geometry(c);
  // A FAT longer than the window is loaded from its start as far as whole sectors fit. A geometry
  // that was not filled in has sector size 0 and gives count 0, which read_fat_sectors refuses, so
  // the drive falls back to DOS.
  const uint16_t count =
      g.bytes_per_sector == 0
          ? 0
          : std::min<uint16_t>(g.sectors_per_fat, uint16_t(kFatWindowSize / g.bytes_per_sector));
  if (!read_fat_sectors(c, g.first_fat_sector, count)) {
    // A drive whose FAT cannot be read is read through DOS from then on.
    drive_table_entry(c, letter) = kNetworkDrive;
    r.dos_mode = true;
  }
}

uint32_t next_cluster(Core& c, uint32_t sector) {
  const DriveGeometry& g = geometry(c);
  const uint32_t n = cluster_of_sector(g, sector);
  if (!is_data_cluster(g, n)) return kNoSector;
  const uint16_t next = fat_entry(c, n);
  // The end mark, and every value that names no data cluster (free, reserved, bad), end the
  // chain; so does a cluster that this reading has been through already.
  if (next >= g.end_of_chain || !is_data_cluster(g, next)) return kNoSector;
  if (c.reader.clusters_read.test(next)) return kNoSector;
  // The mark makes this call change the reading: asked twice about the same sector, it gives the
  // next cluster once and then kNoSector.
  c.reader.clusters_read.set(next);
  return first_sector_of_cluster(g, next);
}

void begin_directory_read(Core& c, const Listing& where, const char* specification,
                          uint32_t start_sector, const char* directory_path) {
  DirectoryReader& r = c.reader;
  take_drive(c, where);
  r.cursor = ReadCursor{};
  if (r.dos_mode) {
    begin_dos_read(c, specification, directory_path ? directory_path : where.path);
  } else {
    begin_direct_read(c, start_sector);
  }
  // During a scan in direct mode the pattern compiled earlier stays in force and the specification
  // is ignored.
  if (r.dos_mode || !r.scan_in_progress) compile_pattern(c, specification);
}

void next_directory_record(Core& c) {
  if (directory_ended(c)) return;
  if (c.reader.dos_mode) {
    next_dos_record(c);
  } else {
    next_direct_record(c);
  }
}

const uint8_t* current_record(Core& c) {
  return sector_buffer(c) + c.reader.cursor.record;
}

bool directory_ended(const Core& c) {
  return c.reader.cursor.end_state == end_state::kEnd;
}

bool match_record(Core& c, const uint8_t* pattern, uint8_t mask) {
  ReadCursor& cursor = c.reader.cursor;
  // Having no unread record, as after a failed read, counts as the end. Otherwise the record's
  // state goes straight into the cursor, so a zero first byte ends the directory too.
  if (directory_ended(c) || cursor.consumed >= cursor.records) {
    cursor.end_state = end_state::kEnd;
    return false;
  }
  return match_record(current_record(c), pattern, mask, cursor.end_state);
}

void compile_pattern(Core& c, const char* specification) {
  compile_pattern(specification, c.reader.pattern.data());
}

uint32_t resolve_path(Core& c, Listing& listing, uint8_t search_attributes) {
  DirectoryReader& r = c.reader;
  char* path = listing.path;
  uint32_t sector = listing.geometry.first_root_sector;
  const uint8_t mask = uint8_t(attribute::kDirectory | (search_attributes & attribute::kHidden));
  size_t at = kRootPathLength;
  while (at < size_t(kPathSize) && path[at] != 0) {
    char name[kMaxNameLength + 1] = {};
    size_t length = 0;
    size_t end = at;
    for (; end < size_t(kPathSize) && path[end] != 0 && path[end] != kPathSeparator; ++end) {
      if (length < size_t(kMaxNameLength)) name[length++] = path[end];
    }
    if (end == at) break;
    begin_directory_read(c, listing, name, sector);
    bool found = false;
    while (!directory_ended(c) && dos_error_none(c)) {
      // With the hidden bit in the mask, match_record lets hidden files through as well, so the
      // directory bit is tested again.
      if (match_record(c, r.pattern.data(), mask) &&
          (current_record(c)[record::kAttribute] & attribute::kDirectory)) {
        found = true;
        break;
      }
      if (r.cursor.end_state == end_state::kEnd) break;
      next_directory_record(c);
    }
    if (!found) {
      if (c.dos_error.state != kDosCritical) {
        c.dos_error.state = kDosFailed;
        c.dos_error.code = pc::err::kPathNotFound;
      }
      path[at] = 0;
      return sector;
    }
    const uint16_t cluster = pc::load16(current_record(c) + record::kCluster);
    // A cluster number outside the data area gives kNoSector, with which the next reading ends at
    // once instead of reading stray sectors.
    sector = is_data_cluster(listing.geometry, cluster)
                 ? first_sector_of_cluster(listing.geometry, cluster)
                 : kNoSector;
    at = end < size_t(kPathSize) && path[end] == kPathSeparator ? end + 1 : end;
  }
  return sector;
}

ReadOutcome read_listing(Core& c, EntryPool& pool, Listing& listing, const ListingFilter& filter,
                         StartAt start) {
  if (!dos_error_none(c)) return outcome_of_state(c);
  if (!c.reader.dos_mode && start == StartAt::kPath) {
    listing.start_sector = resolve_path(c, listing, filter.attributes);
  }
  bool full = false;
  const int next = read_records(c, pool, listing, filter, full);
  if (c.dos_error.state == kDosCritical) return ReadOutcome::kCritical;
  // Three entries from index 100 give 102, and an empty directory gives first_index - 1. After a
  // critical error last_index keeps its old value.
  listing.last_index = next - 1;
  return full ? ReadOutcome::kPoolFull : outcome_of_state(c);
}

}  // namespace tvn

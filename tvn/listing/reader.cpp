// Reading one directory: drive geometry from the drive parameter block, the FAT window, absolute
// sector reads, the cluster chain, the read cursor in both modes, the filter and the compiled
// pattern, and the walk of a path from the root directory.
#include <algorithm>
#include <cstring>

#include "config/config_block.h"
#include "pc/base/dos_errors.h"
#include "tvn/app/program.h"
#include "tvn/listing/listing.h"

namespace tvn {

namespace {

constexpr uint8_t kFirstDriveLetter = 'A';
constexpr uint8_t kLastDriveLetter = 'Z';
constexpr char kPathSeparator = '\\';
constexpr uint16_t kLargestClassicSector = 0xFFFF;
constexpr int kMaxClusterMask = 0x7F;  // at most 128 sectors per cluster
constexpr int kMaxNameLength = 12;     // NAME.EXT

bool is_drive_letter(char c) {
  return uint8_t(c) >= kFirstDriveLetter && uint8_t(c) <= kLastDriveLetter;
}

uint8_t& drive_table_entry(Program& p, char letter) {
  return p.start.drive_table[size_t(letter - kFirstDriveLetter)];
}

const DriveGeometry& geometry(Program& p) {
  return p.windows.slot().geometry;
}

uint16_t sectors_per_read_unit(const DriveGeometry& g) {
  return uint16_t(g.read_unit / g.bytes_per_sector);
}

// The copied block, normalised, into drive geometry. False for a block that describes no volume
// this program can read sector by sector.
bool take_geometry(Program& p, pc::FarPtr block, DriveGeometry& g) {
  uint8_t* b = sector_buffer(p);
  std::memcpy(b, p.m.memory().at(block), dpb::kCopiedBytes);
  if (p.start.dos_major < dpb::kFirstLongLayoutDos) {
    std::memmove(b + dpb::kShortLayoutSplit + 1, b + dpb::kShortLayoutSplit,
                 dpb::kCopiedBytes - dpb::kShortLayoutSplit);
    b[dpb::kShortLayoutSplit] = 0;
  }
  g.bytes_per_sector = pc::load16(b + dpb::kBytesPerSector);
  const uint8_t cluster_mask = b[dpb::kHighestSectorInCluster];
  g.sectors_per_cluster = uint8_t(cluster_mask + 1);
  g.first_fat_sector = pc::load16(b + dpb::kFirstFatSector);
  g.first_data_sector = pc::load16(b + dpb::kFirstDataSector);
  g.highest_cluster = pc::load16(b + dpb::kHighestCluster);
  g.sectors_per_fat = pc::load16(b + dpb::kSectorsPerFat);
  g.first_root_sector = pc::load16(b + dpb::kFirstRootSector);
  // DOS decides the FAT's width by the count of clusters, the highest cluster number less one.
  g.fat16 = g.highest_cluster >= fat::kFirstCluster &&
            uint32_t(g.highest_cluster - 1) >= fat::kFirstFat16ClusterCount;
  g.end_of_chain = g.fat16 ? fat::kEndOfChain16 : fat::kEndOfChain12;
  const uint8_t media = b[dpb::kMedia];
  g.read_unit = (media == read_unit::kSingleSidedMedia || media == read_unit::kDoubleSidedMedia)
                    ? read_unit::kDiskette
                    : g.bytes_per_sector;
  if (g.read_unit < g.bytes_per_sector) g.read_unit = read_unit::kLarge;
  return g.bytes_per_sector >= record::kBytes && g.bytes_per_sector % record::kBytes == 0 &&
         g.bytes_per_sector <= kSectorBufferSize && cluster_mask <= kMaxClusterMask &&
         g.sectors_per_fat > 0 && g.highest_cluster >= fat::kFirstCluster &&
         g.first_root_sector > g.first_fat_sector && g.first_data_sector > g.first_root_sector;
}

// Reads sectors into the sector buffer and puts the read cursor on their first record.
bool read_into_buffer(Program& p, uint32_t first, uint16_t count) {
  ReadCursor& c = p.windows.cursor;
  const DriveGeometry& g = geometry(p);
  c.record = 0;
  c.consumed = 0;
  if (!absolute_read(p, p.windows.slot().drive_letter(), first, count, sector_buffer_address(p))) {
    c.sectors_read = 0;
    c.last_sector = 0;
    c.records = 0;
    c.end_state = end_state::kEnd;
    return false;
  }
  c.sectors_read = count;
  c.last_sector = first + count - 1;
  c.records = uint16_t(g.bytes_per_sector / record::kBytes * count);
  return true;
}

bool read_fat_sectors(Program& p, uint32_t first, uint16_t count) {
  FatWindow& w = p.windows.fat_window;
  w.bytes = 0;
  if (count == 0) return false;
  if (!absolute_read(p, p.windows.slot().drive_letter(), first, count,
                     pc::FarPtr{p.start.work_segment, 0})) {
    return false;
  }
  w.first_sector = first;
  w.last_sector = first + count - 1;
  w.bytes = uint32_t(count) * geometry(p).bytes_per_sector;
  return true;
}

uint16_t fat_word(Program& p, uint32_t offset) {
  return pc::load16(p.m.memory().at(pc::FarPtr{p.start.work_segment, uint16_t(offset)}));
}

// The FAT entry of cluster n, or 0 (a free cluster, which ends a chain) when it cannot be had.
uint16_t fat_entry(Program& p, uint32_t n) {
  const DriveGeometry& g = geometry(p);
  FatWindow& w = p.windows.fat_window;
  if (!g.fat16) {
    const uint32_t offset = n + n / 2;
    if (offset + 1 >= w.bytes) return 0;
    const uint16_t word = fat_word(p, offset);
    return (n & 1) ? uint16_t(word >> fat::kHighNibbleShift) : uint16_t(word & fat::kMask12);
  }
  const uint32_t offset = 2 * n;
  const uint32_t sector = offset / g.bytes_per_sector + g.first_fat_sector;
  if (w.bytes == 0 || sector < w.first_sector || sector > w.last_sector) {
    const uint32_t held = w.bytes == 0 ? 1 : w.last_sector - w.first_sector + 1;
    if (!read_fat_sectors(p, sector, uint16_t(held))) return 0;
  }
  const uint32_t in_window = offset - (w.first_sector - g.first_fat_sector) * g.bytes_per_sector;
  if (in_window + 1 >= w.bytes) return 0;
  return fat_word(p, in_window);
}

bool is_data_cluster(const DriveGeometry& g, uint32_t n) {
  return n >= fat::kFirstCluster && n <= g.highest_cluster;
}

void end_directory(Program& p) {
  p.windows.cursor.end_state = end_state::kEnd;
}

// --- Direct mode -----------------------------------------------------------------------------

void begin_direct_read(Program& p, uint32_t start) {
  DirectoryWindows& d = p.windows;
  const DriveGeometry& g = geometry(p);
  ReadCursor& c = d.cursor;
  d.clusters_read.reset();
  if (start == kNoSector || g.bytes_per_sector == 0) return end_directory(p);
  const uint16_t unit = sectors_per_read_unit(g);
  uint16_t count = 0;
  if (start < g.first_data_sector) {
    if (start < g.first_root_sector) return end_directory(p);
    count = uint16_t(std::min<uint32_t>(unit, g.first_data_sector - start));
  } else {
    const uint32_t cluster = cluster_of_sector(g, start);
    if (!is_data_cluster(g, cluster) || first_sector_of_cluster(g, cluster) != start) {
      return end_directory(p);
    }
    d.clusters_read.set(cluster);
    count = std::min<uint16_t>(unit, g.sectors_per_cluster);
  }
  c.sectors_per_read = count;
  c.cluster_first_sector = start;
  c.sectors_from_cluster = count;
  read_into_buffer(p, start, count);
}

void next_direct_record(Program& p) {
  ReadCursor& c = p.windows.cursor;
  const DriveGeometry& g = geometry(p);
  c.record = uint16_t(c.record + record::kBytes);
  ++c.consumed;
  if (c.consumed < c.records) return;
  if (c.last_sector < g.first_data_sector) {
    if (c.last_sector + 1 >= g.first_data_sector) return end_directory(p);
    const uint16_t count = uint16_t(
        std::min<uint32_t>(sectors_per_read_unit(g), g.first_data_sector - c.last_sector - 1));
    read_into_buffer(p, c.last_sector + 1, count);
  } else if (c.sectors_from_cluster < g.sectors_per_cluster) {
    const uint16_t count = std::min<uint16_t>(
        c.sectors_per_read, uint16_t(g.sectors_per_cluster - c.sectors_from_cluster));
    c.sectors_from_cluster = uint16_t(c.sectors_from_cluster + count);
    read_into_buffer(p, c.last_sector + 1, count);
  } else {
    const uint32_t next = next_cluster(p, c.cluster_first_sector);
    if (next == kNoSector) return end_directory(p);
    const uint16_t count = std::min<uint16_t>(c.sectors_per_read, g.sectors_per_cluster);
    c.cluster_first_sector = next;
    c.sectors_from_cluster = count;
    read_into_buffer(p, next, count);
  }
}

// --- DOS mode --------------------------------------------------------------------------------

// The entry that find first or next left in the search buffer, as a directory record at the
// start of the sector buffer.
void convert_found_entry(Program& p) {
  const uint8_t* found = p.m.memory().at(p.dos_error.search_buffer);
  uint8_t* rec = sector_buffer(p);
  std::memset(rec, 0, record::kBytes);
  std::memset(rec + record::kName, ' ', entry::kNameAndExtensionSize);
  const char* name = reinterpret_cast<const char*>(found + pc::dta::kName);
  const size_t length = strnlen(name, kMaxNameLength);
  size_t i = 0;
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
  rec[record::kAttribute] = found[pc::dta::kAttribute];
  pc::store16(rec + record::kTime, pc::load16(found + pc::dta::kTime));
  pc::store16(rec + record::kDate, pc::load16(found + pc::dta::kDate));
  pc::store32(rec + record::kSize, pc::load32(found + pc::dta::kSize));
  ReadCursor& c = p.windows.cursor;
  c.record = 0;
  c.records = 1;
  c.consumed = 0;
}

void begin_dos_read(Program& p, const char* specification, const char* directory) {
  char search[kSlotPathSize + 1 + kMaxNameLength + 1] = {};
  const size_t length = strnlen(directory, kSlotPathSize);
  std::memcpy(search, directory, length);
  size_t at = length;
  if (at == 0 || search[at - 1] != kPathSeparator) search[at++] = kPathSeparator;
  std::memcpy(search + at, specification, strnlen(specification, kMaxNameLength));
  p.m.dos().set_dta(p.dos_error.search_buffer);
  if (!dos_find_first(p, search, kDosSearchAttributes)) return end_directory(p);
  convert_found_entry(p);
}

void next_dos_record(Program& p) {
  if (!dos_find_next(p)) return end_directory(p);
  convert_found_entry(p);
}

}  // namespace

pc::FarPtr sector_buffer_address(const Program& p) {
  return pc::FarPtr{p.m.data_segment(), data_place::kSectorBuffer};
}

uint8_t* sector_buffer(Program& p) {
  return p.m.memory().at(sector_buffer_address(p));
}

uint32_t first_sector_of_cluster(const DriveGeometry& g, uint32_t cluster) {
  return (cluster - fat::kFirstCluster) * g.sectors_per_cluster + g.first_data_sector;
}

uint32_t cluster_of_sector(const DriveGeometry& g, uint32_t sector) {
  if (g.sectors_per_cluster == 0 || sector < g.first_data_sector) return 0;
  return (sector - g.first_data_sector) / g.sectors_per_cluster + fat::kFirstCluster;
}

bool read_drive_geometry(Program& p) {
  DirectoryWindows& d = p.windows;
  Slot& s = d.slot();
  const char letter = s.drive_letter();
  if (!is_drive_letter(letter) || drive_table_entry(p, letter) == kNetworkDrive) {
    d.dos_mode = true;
    return true;
  }
  d.dos_mode = false;
  pc::FarPtr block{};
  DriveGeometry g;
  const uint16_t result =
      p.m.dos().drive_parameter_block(uint8_t(letter - kFirstDriveLetter + 1), block);
  if (result != pc::err::kNone || !take_geometry(p, block, g)) {
    d.dos_mode = true;
    drive_table_entry(p, letter) = kNetworkDrive;
    return false;
  }
  s.geometry = g;
  return true;
}

void load_fat_window(Program& p) {
  DirectoryWindows& d = p.windows;
  const char letter = d.slot().drive_letter();
  if (!is_drive_letter(letter) || drive_table_entry(p, letter) == kNetworkDrive) {
    d.dos_mode = true;
    return;
  }
  d.dos_mode = false;
  const DriveGeometry& g = geometry(p);
  const uint16_t count =
      g.bytes_per_sector == 0
          ? 0
          : std::min<uint16_t>(g.sectors_per_fat, uint16_t(kFatWindowSize / g.bytes_per_sector));
  if (!read_fat_sectors(p, g.first_fat_sector, count)) {
    // A drive whose FAT cannot be read is read through DOS from then on.
    drive_table_entry(p, letter) = kNetworkDrive;
    d.dos_mode = true;
  }
}

bool absolute_read(Program& p, char drive_letter, uint32_t first, uint16_t count,
                   pc::FarPtr destination) {
  pc::Dos& dos = p.m.dos();
  const uint8_t drive = uint8_t(drive_letter - kFirstDriveLetter);
  begin_dos_call(p);
  uint16_t result = read_packet::kRetryInLargeForm;
  if (first <= kLargestClassicSector) {
    result = dos.absolute_read(drive, count, uint16_t(first), destination);
  }
  if ((result & 0xFF) == read_packet::kRetryInLargeForm && result != pc::err::kNone) {
    const pc::FarPtr packet{p.m.data_segment(), data_place::kReadPacket};
    uint8_t* b = p.m.memory().at(packet);
    pc::store32(b + read_packet::kFirstSector, first);
    pc::store16(b + read_packet::kCount, count);
    pc::store16(b + read_packet::kBufferOffset, destination.off);
    pc::store16(b + read_packet::kBufferSegment, destination.seg);
    result = dos.absolute_read_large(drive, packet);
  }
  if (result == pc::err::kNone) return true;
  report_disk_error(p, uint8_t(result & 0xFF));
  return false;
}

uint32_t next_cluster(Program& p, uint32_t sector) {
  const DriveGeometry& g = geometry(p);
  const uint32_t n = cluster_of_sector(g, sector);
  if (!is_data_cluster(g, n)) return kNoSector;
  const uint16_t next = fat_entry(p, n);
  // The end mark, and every value that names no data cluster (free, reserved, bad), end the
  // chain; so does a cluster that this reading has been through already.
  if (next >= g.end_of_chain || !is_data_cluster(g, next)) return kNoSector;
  if (p.windows.clusters_read.test(next)) return kNoSector;
  p.windows.clusters_read.set(next);
  return first_sector_of_cluster(g, next);
}

void begin_directory_read(Program& p, const char* specification, uint32_t start_sector,
                          const char* directory_path) {
  DirectoryWindows& d = p.windows;
  d.cursor = ReadCursor{};
  if (d.dos_mode) {
    begin_dos_read(p, specification, directory_path ? directory_path : d.slot().path);
  } else {
    begin_direct_read(p, start_sector);
  }
  if (d.dos_mode || !d.scan_in_progress) compile_pattern(p, specification);
}

void next_directory_record(Program& p) {
  if (directory_ended(p)) return;
  if (p.windows.dos_mode) {
    next_dos_record(p);
  } else {
    next_direct_record(p);
  }
}

const uint8_t* current_record(Program& p) {
  return sector_buffer(p) + p.windows.cursor.record;
}

bool directory_ended(const Program& p) {
  return p.windows.cursor.end_state == end_state::kEnd;
}

bool match_record(const uint8_t* rec, const uint8_t* pattern, uint8_t mask, uint8_t& state) {
  using namespace attribute;
  const uint8_t first = rec[record::kName];
  const uint8_t attributes = rec[record::kAttribute];
  state = end_state::kRefused;
  if (first == record::kEndOfDirectory) {
    state = end_state::kEnd;
    return false;
  }
  if (first == record::kDeleted) {
    state = end_state::kDeleted;
    return false;
  }
  if (first == record::kDot) {
    state = end_state::kDotRecord;
    return false;
  }
  if (attributes & kVolumeLabel) {
    state = end_state::kVolumeLabel;
    return false;
  }
  if (attributes & kHidden) {
    if (!(mask & kHidden)) return false;
  } else if (mask == kHidden) {
    return false;
  } else if (attributes & kDirectory) {
    if (!(mask & kDirectory)) return false;
  } else {
    const uint8_t k = uint8_t(mask & ~kDirectory);
    if (!(k & (kNormalFiles | kReadOnly | kSystem | kArchive))) return false;
    if (k == kSystem && !(attributes & kSystem)) return false;
    if (k == kReadOnly && !(attributes & kReadOnly)) return false;
    if (k == kArchive && !(attributes & kArchive)) return false;
  }
  for (int i = 0; i < kPatternSize; ++i) {
    if (pattern[i] != kPatternAny && pattern[i] != rec[record::kName + i]) return false;
  }
  state = end_state::kAccepted;
  return true;
}

bool match_record(Program& p, const uint8_t* pattern, uint8_t mask) {
  DirectoryWindows& d = p.windows;
  if (directory_ended(p) || d.cursor.consumed >= d.cursor.records) {
    d.cursor.end_state = end_state::kEnd;
    return false;
  }
  return match_record(current_record(p), pattern, mask, d.cursor.end_state);
}

void compile_pattern(const char* specification, uint8_t out[kPatternSize + 1]) {
  constexpr int kLastNamePosition = entry::kNameSize - 1;
  std::memset(out, ' ', kPatternSize);
  out[kPatternSize] = 0;
  const char* c = specification;
  for (int position = 0; position < kPatternSize;) {
    if (*c == 0) break;
    if (*c == '.') {
      position = entry::kExtension;
      ++c;
    } else if (*c == '*') {
      out[position] = kPatternAny;
      if (position == kLastNamePosition) ++c;
      ++position;
    } else {
      const char ch = *c++;
      out[position++] = uint8_t(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
  }
}

void compile_pattern(Program& p, const char* specification) {
  compile_pattern(specification, p.windows.pattern.data());
}

uint32_t resolve_path(Program& p) {
  DirectoryWindows& d = p.windows;
  Slot& s = d.slot();
  uint32_t sector = s.geometry.first_root_sector;
  const uint8_t mask =
      uint8_t(attribute::kDirectory | (tvn_configuration.search_attributes & attribute::kHidden));
  size_t at = kRootPathLength;
  while (at < size_t(kSlotPathSize) && s.path[at] != 0) {
    char name[kMaxNameLength + 1] = {};
    size_t length = 0;
    size_t end = at;
    for (; end < size_t(kSlotPathSize) && s.path[end] != 0 && s.path[end] != kPathSeparator;
         ++end) {
      if (length < size_t(kMaxNameLength)) name[length++] = s.path[end];
    }
    if (end == at) break;
    begin_directory_read(p, name, sector);
    bool found = false;
    while (!directory_ended(p) && dos_error_none(p)) {
      if (match_record(p, d.pattern.data(), mask) &&
          (current_record(p)[record::kAttribute] & attribute::kDirectory)) {
        found = true;
        break;
      }
      if (d.cursor.end_state == end_state::kEnd) break;
      next_directory_record(p);
    }
    if (!found) {
      if (p.dos_error.state != kDosCritical) {
        p.dos_error.state = kDosFailed;
        p.dos_error.code = pc::err::kPathNotFound;
      }
      s.path[at] = 0;
      return sector;
    }
    const uint16_t cluster = pc::load16(current_record(p) + record::kCluster);
    sector = is_data_cluster(s.geometry, cluster) ? first_sector_of_cluster(s.geometry, cluster)
                                                  : kNoSector;
    at = end < size_t(kSlotPathSize) && s.path[end] == kPathSeparator ? end + 1 : end;
  }
  return sector;
}

}  // namespace tvn

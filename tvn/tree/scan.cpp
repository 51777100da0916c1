// The drive scan, Find's walk and the load of a map from its log file.
//
// During a scan the node array holds two things: the map being built, growing from node 0, and
// the stack of directories still to be read, growing down from node 549. The directory being
// read stands at the write slot; its subdirectories are gathered behind it in name order, then
// moved onto the stack (the first on top), and the top of the stack is popped into the write
// slot to be read next. The map is thus built in pre-order. When the write slot meets the stack
// the array is full; the stack then continues the map exactly where it stands, so the nodes 0
// to 549 are still a map in pre-order (its last directories without their subdirectories).
#include "tvn/tree/scan.h"

#include <cstring>

#include "config/config_block.h"
#include "tvn/dos/file_calls.h"
#include "tvn/tree/directory_records.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/map.h"

namespace tvn {

namespace {

constexpr char kEveryName[] = "*.*";
constexpr char kSeparator = '\\';

int drive_index(char letter) {
  return letter - 'A';
}

bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

// The directory mask: directories, and hidden ones when the search attribute set has hidden.
uint8_t directory_mask() {
  return uint8_t(attribute::kDirectory |
                 (tvn_configuration.search_attributes & attribute::kHidden));
}

// Find's path of the node in slot 2: the parent's path there, cut back to the node's depth, and
// the node's name. False when it would not fit (the scan never gathers such a node).
bool build_find_path(Listing& where, const DirectoryNode& node) {
  char* path = where.path;
  if (node.depth == 0) {
    path[kRootPathLength] = 0;
    return true;
  }
  size_t at = kRootPathLength;
  for (int level = 1; level < node.depth; ++level) {
    while (at < size_t(kPathSize) && path[at] != 0 && path[at] != kSeparator) ++at;
    if (path[at] == kSeparator) ++at;
  }
  if (node.depth > 1 && at > size_t(kRootPathLength) && path[at - 1] == kSeparator) --at;
  char name[entry::kNameAndExtensionSize + 2];
  const size_t length = dotted_node_name(node.name.data(), name);
  const size_t separator = node.depth > 1 ? 1 : 0;
  if (at + separator + length > size_t(kPathSize)) return false;
  if (separator) path[at++] = kSeparator;
  std::memcpy(path + at, name, length);
  path[at + length] = 0;
  return true;
}

class Scan {
 public:
  Scan(DirectoryRecords& records, DirectoryMap& map, Listing& where, const uint8_t* find_pattern,
       WalkTalk* walk)
      : records_(records), map_(map), where_(where), find_pattern_(find_pattern), walk_(walk) {}

  ScanOutcome run() {
    compile_pattern(kEveryName, any_.data());
    mask_ = directory_mask();
    DirectoryNode& root = map_.nodes[0];
    root = DirectoryNode{};
    root.name = kRootNodeName;
    root.start_sector = records_.dos_mode() ? 0 : where_.geometry.first_root_sector;
    map_.last_node = 0;
    write_ = 0;
    top_ = kMapNodes;
    directory_number_ = 0;
    records_.scan_started();
    ScanOutcome end;
    for (;;) {
      end = read_one_directory();
      if (end.kind != ScanOutcome::kDone) break;
      if (top_ == kMapNodes) break;
      map_.nodes[size_t(write_)] = map_.nodes[size_t(top_++)];
    }
    records_.scan_ended();
    if (end.kind == ScanOutcome::kCritical && !walk_) close_gap();
    return end;
  }

 private:
  // Reads the directory at the write slot and gathers its subdirectories behind it.
  ScanOutcome read_one_directory() {
    const DirectoryNode node = map_.nodes[size_t(write_)];
    char path[kNodePathSize + 1];
    const char* dos_path = path;
    if (walk_) {
      build_find_path(where_, node);
      dos_path = where_.path;
      if (!walk_->entering(dos_path)) return {ScanOutcome::kStopped, 0};
    } else {
      node_path(map_, write_, path);
    }
    const size_t path_length = strnlen(dos_path, kPathSize);
    records_.begin(where_, dos_path, node.start_sector);
    ++map_.directories_read;
    const int number = directory_number_++;
    ++write_;
    const int first_child = write_;
    const uint8_t child_depth = uint8_t(node.depth + 1);
    const size_t separator = node.depth == 0 ? 0 : 1;
    bool directory = false;
    while (const uint8_t* rec = records_.record(any_.data(), mask_, directory)) {
      if (directory && (rec[record::kAttribute] & attribute::kDirectory) &&
          path_length + separator + dotted_name_length(rec + record::kName) <=
              size_t(kNodePathSize)) {
        gather(rec, first_child, child_depth);
      }
      if (walk_ && matches_file(rec, find_pattern_) && !walk_->matched(rec)) {
        return {ScanOutcome::kStopped, 0};
      }
      if (map_.mode == ScanMode::kDirectoryCopy && matches_file(rec, map_.copy_pattern.data())) {
        map_.directory_sizes[size_t(number)] += pc::load32(rec + record::kSize);
      }
      if (write_ == top_) return {ScanOutcome::kTooManyDirectories, 0};
      records_.advance();
    }
    const DosResult read = records_.end();
    if (read.critical) return {ScanOutcome::kCritical, read.code};
    const int children = write_ - first_child;
    if (children > 0) {
      top_ -= children;
      std::memmove(&map_.nodes[size_t(top_)], &map_.nodes[size_t(first_child)],
                   size_t(children) * sizeof(DirectoryNode));
    }
    write_ = walk_ ? 0 : first_child;
    return {};
  }

  // A subdirectory into its place among the ones gathered so far, by its 11-byte name.
  void gather(const uint8_t* rec, int first_child, uint8_t depth) {
    DirectoryNode child;
    std::memcpy(child.name.data(), rec + record::kName, node_layout::kNameSize);
    child.depth = depth;
    child.mark = node_mark::kNormal;
    const uint16_t cluster = pc::load16(rec + record::kCluster);
    const DriveGeometry& g = where_.geometry;
    child.start_sector =
        records_.dos_mode() || cluster < fat::kFirstCluster || cluster > g.highest_cluster
            ? 0
            : first_sector_of_cluster(g, cluster);
    int at = first_child;
    while (at < write_ && std::memcmp(map_.nodes[size_t(at)].name.data(), child.name.data(),
                                      node_layout::kNameSize) <= 0) {
      ++at;
    }
    std::memmove(&map_.nodes[size_t(at + 1)], &map_.nodes[size_t(at)],
                 size_t(write_ - at) * sizeof(DirectoryNode));
    map_.nodes[size_t(at)] = child;
    ++write_;
    if (!walk_) ++map_.last_node;
  }

  bool matches_file(const uint8_t* rec, const uint8_t* pattern) const {
    uint8_t state = 0;
    return !(rec[record::kAttribute] & attribute::kDirectory) &&
           match_record(rec, pattern, tvn_configuration.search_attributes, state);
  }

  // After a failing medium: the directories still on the stack join the map behind the write
  // slot, so that the nodes 0 to last are the map with nothing between.
  void close_gap() {
    const int waiting = kMapNodes - top_;
    if (write_ < top_ && waiting > 0) {
      std::memmove(&map_.nodes[size_t(write_)], &map_.nodes[size_t(top_)],
                   size_t(waiting) * sizeof(DirectoryNode));
    }
    map_.last_node = uint16_t(write_ + waiting - 1);
  }

  DirectoryRecords& records_;
  DirectoryMap& map_;
  Listing& where_;
  const uint8_t* const find_pattern_;
  WalkTalk* const walk_;
  std::array<uint8_t, kPatternSize + 1> any_{};
  uint8_t mask_ = 0;
  int write_ = 0;
  int top_ = kMapNodes;
  int directory_number_ = 0;
};

// The drive of `where` as the map's drive, made ready for reading.
ScanOutcome open_drive(DirectoryRecords& records, DirectoryMap& map, Listing& where) {
  map.drive = where.drive_letter();
  if (!is_letter(map.drive)) return {ScanOutcome::kFailed, 0};
  map.view_aside = map.views[size_t(drive_index(map.drive))];
  const DosResult r = records.open_drive(where);
  if (r.critical) return {ScanOutcome::kCritical, r.code};
  return {};
}

}  // namespace

Outcome ScanOutcome::outcome() const {
  switch (kind) {
    case kDone:
      return Outcome::done();
    case kStopped:
      return Outcome::stopped();
    case kCritical:
      return {Outcome::kCritical, code};
    case kTooManyDirectories:
    case kFailed:
      break;
  }
  return Outcome::refused();
}

bool load_map(Core& c, DirectoryMap& map, Listing& where) {
  DirectoryRecords records(c);
  records.clear_failure();
  map.directory_sizes.fill(0);
  map.tagged_size = 0;
  map.horizontal_scroll = 0;
  map.vertical_scroll = 0;
  map.last_node = 0;
  map.selected_node = 0;
  char drive = map.drive_to_load;
  if (is_letter(drive) && uint8_t(drive) < uint8_t(tvn_configuration.first_logged_drive)) drive = 0;
  if (!is_letter(drive) || tvn_configuration.log_files == 0 ||
      map.log_stale[size_t(drive_index(drive))]) {
    return false;
  }
  bool geometry = records.read_geometry(where);
  // The first look at a drive that has no parameter block (a host directory) finds that it is
  // read through DOS and says so by failing; from then on its geometry is that of a network
  // drive, which is a geometry all the same, and its log file is the DOS-mode one.
  if (!geometry && records.dos_mode()) geometry = records.read_geometry(where);
  bool read = false;
  {
    FileCalls dos(c);
    read = read_log_file(dos, records.dos_mode(), map, drive);
  }
  if (!read || !geometry) {
    records.clear_failure();
    map.last_node = 0;
    return false;
  }
  map.needs_saving = false;
  map.drive = drive;
  map.view_aside = map.views[size_t(drive_index(drive))];
  return true;
}

ScanOutcome scan_map(Core& c, DirectoryMap& map, Listing& where) {
  map.needs_saving = true;
  DirectoryRecords records(c);
  const ScanOutcome opened = open_drive(records, map, where);
  if (opened.kind != ScanOutcome::kDone) return opened;
  return Scan(records, map, where, nullptr, nullptr).run();
}

ScanOutcome walk_drive(Core& c, DirectoryMap& scratch, Listing& where, const uint8_t* pattern,
                       WalkTalk& talk) {
  const char letter = where.drive_letter();
  std::memset(where.path, 0, sizeof where.path);
  where.path[0] = letter;
  where.path[1] = ':';
  where.path[2] = kSeparator;
  scratch.mode = ScanMode::kNormal;
  DirectoryRecords records(c);
  records.clear_failure();
  const ScanOutcome opened = open_drive(records, scratch, where);
  if (opened.kind != ScanOutcome::kDone) return opened;
  return Scan(records, scratch, where, pattern, &talk).run();
}

void settle_map(Core& c, DirectoryMap& map, const ScanOutcome& outcome) {
  map.selected_node = 0;
  set_display_lines(map);
  for (int i = 0; i <= map.last_node; ++i) map.nodes[size_t(i)].mark = node_mark::kNormal;
  if (!map.needs_saving) return;
  // A scan cut short by a failing medium is not saved: the next load scans again.
  if (!drive_is_logged(map.drive) || outcome.kind == ScanOutcome::kFailed ||
      outcome.kind == ScanOutcome::kCritical) {
    map.needs_saving = false;
    return;
  }
  const DirectoryRecords records(c);
  FileCalls dos(c);
  if (write_log_file(dos, records.dos_mode(), map, map.drive)) {
    map.log_stale[size_t(drive_index(map.drive))] = false;
  }
}

void choose_view(Core& c, DirectoryMap& map, Listing& where) {
  if (map.last_node > 0) {
    save_view(map, map.drive, map_checksum(map));
    restore_view(c, map, where);
  }
}

}  // namespace tvn

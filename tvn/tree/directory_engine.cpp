// Make directory, remove directory and the place of a node, on the disk and on the map.
#include "tvn/tree/directory_engine.h"

#include <cctype>
#include <cstring>

#include "config/config_block.h"
#include "pc/base/dos_errors.h"
#include "pc/base/dos_names.h"
#include "tvn/app/core.h"
#include "tvn/dos/file_calls.h"
#include "tvn/listing/reader.h"
#include "tvn/tree/directory_records.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/map.h"

namespace tvn {

namespace {

constexpr char kSeparator = '\\';
constexpr uint8_t kDelete = 0x7F;
constexpr int kNameLength = entry::kNameSize;
constexpr int kExtensionLength = entry::kExtensionSize;
constexpr int kVisibleDepthBeyondScroll = map_line::kLevels - 1;

// After a change on the map: display lines, the log file and the view record.
void map_changed(Core& c, DirectoryMap& map, Listing& where) {
  set_display_lines(map);
  if (!drive_is_logged(map.drive)) return;
  DirectoryRecords records(c);
  records.read_geometry(where);
  {
    FileCalls dos(c);
    write_log_file(dos, records.dos_mode(), map, map.drive);
  }
  save_view(map, map.drive, map_checksum(map));
}

// Where a new subdirectory of `parent` goes among its sisters, by its 11-byte name.
int place_for_new_node(const DirectoryMap& map, int parent, const uint8_t* name) {
  const uint8_t depth = uint8_t(map.nodes[size_t(parent)].depth + 1);
  const int end = end_of_subtree(map, parent);
  for (int i = parent + 1; i < end; ++i) {
    const DirectoryNode& n = map.nodes[size_t(i)];
    if (n.depth == depth && std::memcmp(n.name.data(), name, node_layout::kNameSize) > 0) return i;
  }
  return end;
}

// Why DOS refused to make the directory.
MakeResult refusal(FileCalls& dos, const DirectoryMap& map, const DosResult& made) {
  if (made.code == pc::err::kPathNotFound) return MakeResult::kNotAvailable;
  pc::FreeSpace space;
  const DosResult known = dos.free_space(uint8_t(map.drive - 'A' + 1), space);
  if (known.critical) return MakeResult::kCritical;
  return known.ok() && space.free_clusters == 0 ? MakeResult::kDiskFull : MakeResult::kExists;
}

}  // namespace

void shorten_directory_name(char* name) {
  char* dot = std::strchr(name, '.');
  if (dot == nullptr) {
    if (std::strlen(name) > size_t(kNameLength)) name[kNameLength] = 0;
    return;
  }
  if (dot - name > kNameLength) std::memmove(name + kNameLength, dot, std::strlen(dot) + 1);
}

bool is_one_directory_name(const char* name) {
  const char* dot = std::strchr(name, '.');
  const size_t base = dot ? size_t(dot - name) : std::strlen(name);
  if (base == 0 || base > size_t(kNameLength)) return false;
  if (dot &&
      (std::strchr(dot + 1, '.') != nullptr || std::strlen(dot + 1) > size_t(kExtensionLength))) {
    return false;
  }
  for (const char* c = name; *c; ++c) {
    const uint8_t b = uint8_t(*c);
    if (*c != '.' && (!pc::is_dos_name_char(b) || b == kDelete)) return false;
  }
  return true;
}

bool map_is_full(const DirectoryMap& map) {
  return map.last_node >= kLastMapSlot;
}

MakeResult make_directory_node(Core& c, DirectoryMap& map, Listing& where, char* name) {
  if (map_is_full(map)) return MakeResult::kMapFull;
  shorten_directory_name(name);
  char path[kNodePathSize + 1];
  node_path(map, map.selected_node, path);
  size_t length = std::strlen(path);
  if (!is_one_directory_name(name) || length + 1 + std::strlen(name) > size_t(kNodePathSize)) {
    return MakeResult::kNotAvailable;
  }
  if (path[length - 1] != kSeparator) path[length++] = kSeparator;
  std::strcpy(path + length, name);
  {
    FileCalls dos(c);
    const DosResult made = dos.make_directory(path);
    if (made.critical) return MakeResult::kCritical;
    if (!made.ok()) return refusal(dos, map, made);
  }
  DirectoryNode node;
  std::array<uint8_t, kPatternSize + 1> pattern{};
  compile_pattern(name, pattern.data());
  std::memcpy(node.name.data(), pattern.data(), node_layout::kNameSize);
  const int parent = map.selected_node;
  node.depth = uint8_t(map.nodes[size_t(parent)].depth + 1);
  std::memset(where.path, 0, sizeof where.path);
  std::memcpy(where.path, path, std::strlen(path));
  DirectoryRecords records(c);
  const DosResult located = records.locate(where, node.start_sector);
  if (located.critical) return MakeResult::kCritical;
  const int at = place_for_new_node(map, parent, node.name.data());
  std::memmove(&map.nodes[size_t(at + 1)], &map.nodes[size_t(at)],
               size_t(map.last_node + 1 - at) * sizeof(DirectoryNode));
  map.nodes[size_t(at)] = node;
  ++map.last_node;
  map_changed(c, map, where);
  return MakeResult::kMade;
}

RemoveResult remove_directory_node(Core& c, DirectoryMap& map, Listing& where) {
  if (map.selected_node == 0) return RemoveResult::kRoot;
  char path[kNodePathSize + 1];
  node_path(map, map.selected_node, path);
  {
    FileCalls dos(c);
    DosResult removed = dos.remove_directory(path);
    bool critical = removed.critical;
    if (!removed.ok() && !critical && removed.code == pc::err::kCurrentDirectory) {
      const char root[] = {map.drive, ':', kSeparator, 0};
      critical = dos.change_directory(root).critical;
      removed = dos.remove_directory(path);
      critical = critical || removed.critical;
    }
    if (critical) return RemoveResult::kCritical;
    if (!removed.ok()) {
      // A directory that is not there at all: DOS answers "path not found" (or "file not
      // found").
      const bool missing =
          removed.code == pc::err::kPathNotFound || removed.code == pc::err::kFileNotFound;
      if (dos.change_directory(path).critical) return RemoveResult::kCritical;
      return missing ? RemoveResult::kNotAvailable : RemoveResult::kNotEmpty;
    }
  }
  for (char* ch = path; *ch; ++ch) *ch = char(std::toupper(static_cast<unsigned char>(*ch)));
  char* original = c.start.original_directory;
  if (std::strcmp(path, original) == 0) original[kRootPathLength] = 0;
  // The node goes with its whole subtree: a map loaded from an old log file may still hold
  // directories below it that the disk no longer has.
  const int s = map.selected_node;
  const uint8_t depth = map.nodes[size_t(s)].depth;
  const int end = end_of_subtree(map, s);
  const int gone = end - s;
  std::memmove(&map.nodes[size_t(s)], &map.nodes[size_t(end)],
               size_t(map.last_node + 1 - end) * sizeof(DirectoryNode));
  map.last_node = uint16_t(map.last_node - gone);
  if (s > map.last_node || map.nodes[size_t(s)].depth < depth) {
    map.selected_node = uint16_t(s - 1);
    const DirectoryNode& n = map.selected();
    if (n.line < map.vertical_scroll) --map.vertical_scroll;
    if (n.depth > map.horizontal_scroll + kVisibleDepthBeyondScroll) {
      map.horizontal_scroll = uint8_t(n.depth - kVisibleDepthBeyondScroll);
    } else if (n.depth < map.horizontal_scroll) {
      map.horizontal_scroll = n.depth;
    }
  }
  map_changed(c, map, where);
  return RemoveResult::kRemoved;
}

NodePlace selected_node_place(Core& c, const DirectoryMap& map, Listing& where) {
  DirectoryRecords records(c);
  records.read_geometry(where);
  if (records.dos_mode()) return NodePlace::kThere;
  const DriveGeometry& g = where.geometry;
  const uint32_t start = map.selected().start_sector;
  if (map.selected_node == 0)
    return start == g.first_root_sector ? NodePlace::kThere : NodePlace::kMoved;
  if (start < g.first_data_sector) return NodePlace::kMoved;
  const uint32_t cluster = cluster_of_sector(g, start);
  if (first_sector_of_cluster(g, cluster) != start || cluster > g.highest_cluster) {
    return NodePlace::kMoved;
  }
  const uint8_t* rec = nullptr;
  if (!records.read_sector(where.drive_letter(), start, rec).ok()) return NodePlace::kCritical;
  return rec[record::kName] == record::kDot && pc::load16(rec + record::kCluster) == cluster
             ? NodePlace::kThere
             : NodePlace::kMoved;
}

}  // namespace tvn

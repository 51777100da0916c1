// The map store: node paths, display lines, the checksum and the per-drive view records.
#include "tvn/tree/map.h"

#include <strings.h>

#include <cstring>

#include "config/config_block.h"
#include "tvn/app/core.h"
#include "tvn/tree/log_file.h"

namespace tvn {

namespace {

constexpr char kSeparator = '\\';
constexpr int kVisibleLevelsBeforeSelection = 4;  // a selected node this deep stays in view
constexpr int kLinesAboveSelection = 8;

}  // namespace

// In pre-order the parent is the nearest earlier node of smaller depth, so the walk runs
// backwards. No node is shallower than the root, which therefore gets itself back; node_path and
// the Left key rely on that.
int parent_node(const DirectoryMap& map, int node) {
  const uint8_t depth = map.nodes[size_t(node)].depth;
  for (int i = node - 1; i >= 0; --i) {
    if (map.nodes[size_t(i)].depth < depth) return i;
  }
  return node;
}

// Pre-order keeps a subtree in one unbroken run, so the first node that is not deeper ends it.
int end_of_subtree(const DirectoryMap& map, int node) {
  const uint8_t depth = map.nodes[size_t(node)].depth;
  int i = node + 1;
  while (i <= map.last_node && map.nodes[size_t(i)].depth > depth) ++i;
  return i;
}

bool node_path(const DirectoryMap& map, int node, char out[kNodePathSize + 1]) {
  out[0] = map.drive;
  out[1] = ':';
  out[2] = kSeparator;
  out[3] = 0;
  // The root, or an index outside the map, gives the bare root path, which is already in place.
  if (node <= 0 || node > map.last_node) return true;
  // The ancestors below the root, from the node up.
  std::array<int, kMapNodes> chain{};
  int count = 0;
  for (int i = node; i > 0 && count < kMapNodes;) {
    chain[size_t(count++)] = i;
    const int parent = parent_node(map, i);
    if (parent == i) break;
    i = parent;
  }
  size_t at = kRootPathLength;
  for (int k = count - 1; k >= 0; --k) {
    char name[entry::kNameAndExtensionSize + 2];
    const size_t length = dotted_node_name(map.nodes[size_t(chain[size_t(k)])].name.data(), name);
    // The root path ends in a backslash already, so the first name goes without one.
    const size_t separator = k == count - 1 ? 0 : 1;
    // The length is tested before anything is written, which leaves room for the closing NUL. On
    // failure the names already added are cut off again.
    if (at + separator + length > size_t(kNodePathSize)) {
      out[kRootPathLength] = 0;
      return false;
    }
    if (separator) out[at++] = kSeparator;
    std::memcpy(out + at, name, length);
    at += length;
  }
  out[at] = 0;
  return true;
}

void set_display_lines(DirectoryMap& map) {
  uint16_t counter = 0;
  int previous = -1;
  for (int i = 0; i <= map.last_node; ++i) {
    DirectoryNode& n = map.nodes[size_t(i)];
    if (int(n.depth) <= previous) ++counter;
    n.line = counter;
    previous = n.depth;
  }
}

// Each byte goes in with its predecessor as high byte, the running sum and the count of bytes
// left, so the order of the bytes counts as well as their values.
uint16_t map_checksum(const DirectoryMap& map) {
  uint16_t sum = 0, result = 0;
  uint8_t previous = 0;
  uint32_t left = uint32_t(map.node_count()) * node_layout::kBytes;
  uint8_t bytes[node_layout::kBytes];
  for (int i = 0; i <= map.last_node; ++i) {
    encode_node(map.nodes[size_t(i)], bytes);
    // Tagging a directory must not make the map look changed.
    bytes[node_layout::kMark] = node_mark::kNormal;
    for (uint8_t b : bytes) {
      sum = uint16_t(sum + b);
      result = uint16_t(result ^ uint16_t(previous << 8 | b) ^ sum ^ uint16_t(left));
      previous = b;
      --left;
    }
  }
  return result;
}

// A caller that has only moved the view passes the record's own checksum back in.
void save_view(DirectoryMap& map, char drive, uint16_t checksum) {
  if (drive < 'A' || drive > 'Z') return;
  ViewRecord& v = map.views[size_t(drive - 'A')];
  v.checksum = checksum;
  v.horizontal_scroll = map.horizontal_scroll;
  v.vertical_scroll = map.vertical_scroll;
  v.last_node = map.last_node;
  v.selected_node = map.selected_node;
}

void restore_view(Core& c, DirectoryMap& map, Listing& where) {
  if (map.drive < 'A' || map.drive > 'Z') return;
  // The present record must already hold the checksum of the map just loaded or scanned: it is
  // compared with the record set aside before.
  ViewRecord& now = map.views[size_t(map.drive - 'A')];
  const ViewRecord& old = map.view_aside;
  // A record from an unchanged map comes back, as long as its selection lies within the map.
  if (old.checksum == now.checksum && old.last_node == map.last_node &&
      old.selected_node <= map.last_node) {
    map.horizontal_scroll = old.horizontal_scroll;
    map.vertical_scroll = old.vertical_scroll;
    map.selected_node = old.selected_node;
    now = old;
    return;
  }
  if (old.never_shown()) {
    select_current_directory_node(c, map, where);
    return;
  }
  map.horizontal_scroll = 0;
  map.vertical_scroll = 0;
  map.selected_node = 0;
}

void select_current_directory_node(Core& c, DirectoryMap& map, Listing& where) {
  Listing& s = where;
  std::memset(s.path, 0, sizeof s.path);
  current_directory_path(c, map.drive, s.path);
  map.horizontal_scroll = 0;
  map.vertical_scroll = 0;
  map.selected_node = 0;
  // The root needs no search, as node 0 is already selected. A directory missing from the map
  // leaves the root selected too.
  if (s.path[kRootPathLength] != 0) {
    char path[kNodePathSize + 1];
    for (int i = 1; i <= map.last_node; ++i) {
      if (!node_path(map, i, path) || strcasecmp(path, s.path) != 0) continue;
      const DirectoryNode& n = map.nodes[size_t(i)];
      map.selected_node = uint16_t(i);
      // Depth 6 gives scroll 2, which puts the node on the fifth and last level of the view.
      map.horizontal_scroll = n.depth > kVisibleLevelsBeforeSelection
                                  ? uint8_t(n.depth - kVisibleLevelsBeforeSelection)
                                  : 0;
      map.vertical_scroll =
          n.line > kLinesAboveSelection ? uint16_t(n.line - kLinesAboveSelection) : 0;
      break;
    }
  }
  // The record's checksum is kept, since only the view moved. The map drive must be a letter A to
  // Z here, because it indexes the records before save_view tests it.
  save_view(map, map.drive, map.views[size_t(map.drive - 'A')].checksum);
}

// `drive` counts from 0 for A. With last_node 0 the Directory command takes the map as absent and
// asks for a drive.
void forget_drive_map(DirectoryMap& map, int drive) {
  if (drive < 0 || drive >= 26) return;
  map.views[size_t(drive)] = ViewRecord{};
  map.last_node = 0;
  map.log_stale[size_t(drive)] = true;
}

bool drive_is_logged(char drive) {
  return tvn_configuration.log_files != 0 && drive >= 'A' && drive <= 'Z' &&
         uint8_t(drive) >= uint8_t(tvn_configuration.first_logged_drive);
}

// Lines grow with the node index: a binary search.
int first_node_of_line(const DirectoryMap& map, int line) {
  int low = 0, high = map.last_node + 1;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (map.nodes[size_t(mid)].line < line) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // The search ends on the first node whose line is not below the wanted one; that node may stand
  // on a later line, or lie past the end.
  if (low > map.last_node || map.nodes[size_t(low)].line != line) return -1;
  return low;
}

bool has_later_sister(const DirectoryMap& map, int node) {
  const int after = end_of_subtree(map, node);
  return after <= map.last_node && map.nodes[size_t(after)].depth == map.nodes[size_t(node)].depth;
}

void build_map_line(const DirectoryMap& map, int line, uint8_t out[map_line::kWidth]) {
  using namespace map_line;
  std::memset(out, ' ', map_line::kWidth);
  const int first = first_node_of_line(map, line);
  if (first < 0) return;
  const int h = map.horizontal_scroll;
  const int first_depth = map.nodes[size_t(first)].depth;
  // The levels left of the line's first node: a vertical line where a later sister follows.
  for (int level = h; level < first_depth && level < h + kLevels; ++level) {
    // The first node after this one that is not deeper than `level` decides: at that very level it
    // is a later sister of the line's ancestor there, while a shallower one means the branch has
    // ended.
    int next = first + 1;
    while (next <= map.last_node && map.nodes[size_t(next)].depth > level) ++next;
    if (next <= map.last_node && map.nodes[size_t(next)].depth == level) {
      out[(level - h) * kLevelWidth] = map_glyph::kVertical;
    }
  }
  for (int i = first; i <= map.last_node && map.nodes[size_t(i)].line == line; ++i) {
    const DirectoryNode& n = map.nodes[size_t(i)];
    if (n.depth < h) continue;
    // Depth grows from node to node within a line, so all that follow lie right of the view too.
    if (n.depth >= h + kLevels) break;
    uint8_t* level = out + (n.depth - h) * kLevelWidth;
    if (i > 0) {
      const bool sister = has_later_sister(map, i);
      // A shallower node just before is the parent, which makes this its first subdirectory.
      if (map.nodes[size_t(i - 1)].depth < n.depth) {
        level[0] = sister ? map_glyph::kDownAndRight : map_glyph::kHorizontal;
      } else {
        level[0] = sister ? map_glyph::kVerticalRight : map_glyph::kUpAndRight;
      }
    }
    level[1] = n.mark;
    char name[entry::kNameAndExtensionSize + 2];
    const size_t length = dotted_node_name(n.name.data(), name);
    std::memcpy(level + kNameOffset, name, length);
    const bool continues = i < map.last_node && map.nodes[size_t(i + 1)].depth > n.depth;
    // One blank follows the name. A 3-character name fills positions 2 to 4 and the line runs from
    // 6 to 14; a 12-character name leaves no room for it.
    for (int k = kNameOffset + int(length) + 1; k < kLevelWidth; ++k) {
      level[k] = continues ? map_glyph::kHorizontal : ' ';
    }
  }
}

}  // namespace tvn

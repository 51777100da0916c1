// The directory-map log file's format: the map into its 10457 bytes and back.
#include "tvn/tree/log_file.h"

#include <cstring>

#include "pc/bios/memory.h"

namespace tvn {

// Each field goes to its own offset instead of the struct being copied, so padding in memory never
// reaches the file. `map_checksum` uses the same 19 bytes, so a change here also changes the
// checksums.
void encode_node(const DirectoryNode& n, uint8_t out[node_layout::kBytes]) {
  std::memcpy(out + node_layout::kName, n.name.data(), node_layout::kNameSize);
  pc::store32(out + node_layout::kStartSector, n.start_sector);
  out[node_layout::kDepth] = n.depth;
  pc::store16(out + node_layout::kLine, n.line);
  out[node_layout::kMark] = n.mark;
}

void decode_node(const uint8_t in[node_layout::kBytes], DirectoryNode& n) {
  std::memcpy(n.name.data(), in + node_layout::kName, node_layout::kNameSize);
  n.start_sector = pc::load32(in + node_layout::kStartSector);
  n.depth = in[node_layout::kDepth];
  n.line = pc::load16(in + node_layout::kLine);
  n.mark = in[node_layout::kMark];
}

void encode_log_file(const DirectoryMap& map, uint8_t out[log_layout::kBytes]) {
  out[log_layout::kHorizontalScroll] = map.horizontal_scroll;
  pc::store16(out + log_layout::kVerticalScroll, map.vertical_scroll);
  pc::store16(out + log_layout::kLastNode, map.last_node);
  pc::store16(out + log_layout::kSelectedNode, map.selected_node);
  // Slots past `last_node` are written too, which keeps the file at its one permitted size.
  for (int i = 0; i < kMapNodes; ++i) {
    encode_node(map.nodes[size_t(i)], out + log_layout::kNodes + i * node_layout::kBytes);
  }
}

bool decode_log_file(const uint8_t* bytes, size_t size, DirectoryMap& map) {
  if (size != size_t(log_layout::kBytes)) return false;
  const uint16_t last = pc::load16(bytes + log_layout::kLastNode);
  // This limit keeps the loops below within the 550 nodes of the file.
  if (last > kLastMapSlot) return false;
  const uint8_t* nodes = bytes + log_layout::kNodes;
  DirectoryNode root;
  decode_node(nodes, root);
  if (root.depth != 0 || root.name != kRootNodeName) return false;
  // Each node is at most one level below the node before it, and no deeper than the root; the
  // path lengths of the chain of ancestors tell whether a node's path fits.
  std::array<size_t, kMapNodes + 1> path_length{};
  // Indexed by depth, not by node: in pre-order the entry one level up always belongs to the
  // current node's parent, and a later sister overwrites the entry of the one before.
  path_length[0] = kRootPathLength;
  for (int i = 1; i <= last; ++i) {
    const uint8_t* n = nodes + i * node_layout::kBytes;
    const uint8_t depth = n[node_layout::kDepth];
    const uint8_t previous = nodes[(i - 1) * node_layout::kBytes + node_layout::kDepth];
    // A second node at depth 0 would be another root. The sum is an int, so a previous depth of
    // 255 does not wrap.
    if (depth == 0 || depth > previous + 1) return false;
    const size_t separator = depth == 1 ? 0 : 1;
    // For C:\DOS\SUB, DOS gives 3 + 0 + 3 = 6 and SUB gives 6 + 1 + 3 = 10. Depth 1 needs no
    // separator because the root's path ends in one.
    path_length[depth] = path_length[depth - 1] + separator + dotted_name_length(n);
    if (path_length[depth] > size_t(kNodePathSize)) return false;
  }
  // The map is written only from here on, after the last test that can refuse the file.
  map.horizontal_scroll = bytes[log_layout::kHorizontalScroll];
  map.vertical_scroll = pc::load16(bytes + log_layout::kVerticalScroll);
  map.last_node = last;
  map.selected_node = pc::load16(bytes + log_layout::kSelectedNode);
  for (int i = 0; i < kMapNodes; ++i) {
    decode_node(nodes + i * node_layout::kBytes, map.nodes[size_t(i)]);
  }
  return true;
}

void log_file_path(char drive, bool dos_mode, char out[kNodePathSize + 1]) {
  out[0] = drive;
  out[1] = ':';
  out[2] = '\\';
  // The name starts right behind "X:\", and strcpy adds the closing NUL.
  std::strcpy(out + kRootPathLength, dos_mode ? kDosLogName : kDirectLogName);
}

}  // namespace tvn

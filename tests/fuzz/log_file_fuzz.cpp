// Fuzz target: the reader of the directory-map log file, which comes from the disk and may be
// anything. Nothing may crash or read past the input; what the reader accepts must hold what it
// promises (a root first, depths that step down by at most one, paths that fit), and must be
// written back byte for byte as it was read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tvn/tree/log_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tvn::DirectoryMap map;
  if (!tvn::decode_log_file(data, size, map)) return 0;
  if (map.last_node > tvn::kLastMapSlot) __builtin_trap();
  if (map.nodes[0].depth != 0 || map.nodes[0].name != tvn::kRootNodeName) __builtin_trap();
  std::vector<size_t> length(tvn::kMapNodes + 1, 3);
  for (int i = 1; i <= map.last_node; ++i) {
    const tvn::DirectoryNode& n = map.nodes[size_t(i)];
    if (n.depth == 0 || n.depth > map.nodes[size_t(i - 1)].depth + 1) __builtin_trap();
    char name[16];
    const size_t l = tvn::dotted_node_name(n.name.data(), name);
    if (l > 12 || std::strlen(name) != l) __builtin_trap();
    length[n.depth] = length[n.depth - 1] + (n.depth > 1 ? 1 : 0) + l;
    if (length[n.depth] > size_t(tvn::kNodePathSize)) __builtin_trap();
  }
  std::vector<uint8_t> back(tvn::log_layout::kBytes);
  tvn::encode_log_file(map, back.data());
  if (std::memcmp(back.data(), data, back.size()) != 0) __builtin_trap();
  return 0;
}

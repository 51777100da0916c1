// The directory map's data: the Directory nodes in pre-order, the header the log file stores,
// the drive it describes and the per-drive view records. The operations on it are in
// tvn/tree/map.h; the program holds one map from this header alone.
#pragma once

#include <array>
#include <cstdint>

#include "tvn/listing/listing.h"
#include "tvn/listing/pattern.h"

namespace tvn {

// --- Directory nodes -------------------------------------------------------------------------

// A Directory node as it lies in the log file and in the checksum: 19 bytes.
namespace node_layout {
constexpr int kName = 0;  // 11 bytes: 8 name and 3 extension bytes, blank-padded
constexpr int kNameSize = 11;
constexpr int kStartSector = 11;  // dword: first sector of the directory (0 from DOS mode)
constexpr int kDepth = 15;        // byte: 0 for the root
constexpr int kLine = 16;         // word: display line on the map
constexpr int kMark = 18;         // byte
constexpr int kBytes = 19;
}  // namespace node_layout

constexpr int kMapNodes = 550;
constexpr int kLastMapSlot = kMapNodes - 1;
constexpr int kNodePathSize = kPathSize;  // "X:\" and 64 characters

namespace node_mark {
constexpr uint8_t kNormal = 0x20;
constexpr uint8_t kTagged = 0x10;  // tagged for a directory copy
}  // namespace node_mark

// The root's name: "\(ROOT)", a NUL byte and 3 blanks.
constexpr std::array<uint8_t, node_layout::kNameSize> kRootNodeName = {
    '\\', '(', 'R', 'O', 'O', 'T', ')', 0, ' ', ' ', ' '};

struct DirectoryNode {
  std::array<uint8_t, node_layout::kNameSize> name{};
  uint32_t start_sector = 0;
  uint8_t depth = 0;
  uint16_t line = 0;
  uint8_t mark = node_mark::kNormal;
};

// --- View records ----------------------------------------------------------------------------

// What the map screen last showed of a drive's map: 9 bytes, all FFh while the drive's map was
// never shown (or is no longer trusted).
struct ViewRecord {
  uint16_t checksum = 0xFFFF;
  uint8_t horizontal_scroll = 0xFF;
  uint16_t vertical_scroll = 0xFFFF;
  uint16_t last_node = 0xFFFF;
  uint16_t selected_node = 0xFFFF;
  bool never_shown() const { return checksum == 0xFFFF && last_node == 0xFFFF; }
  friend bool operator==(const ViewRecord&, const ViewRecord&) = default;
};

// --- The scan's modes ------------------------------------------------------------------------

enum class ScanMode : uint8_t {
  kNormal,
  kDirectoryCopy,  // the sizes of each directory's matching files are summed
};

// --- The map ---------------------------------------------------------------------------------

struct DirectoryMap {
  // The header, as the log file stores it.
  uint8_t horizontal_scroll = 0;  // the first depth level shown
  uint16_t vertical_scroll = 0;   // the first line shown
  uint16_t last_node = 0;         // node count - 1
  uint16_t selected_node = 0;
  std::array<DirectoryNode, kMapNodes> nodes{};

  char drive = 0;             // the map drive: the drive letter of the map in memory, or 0
  bool needs_saving = false;  // scanned, not loaded: the log file is to be written
  char drive_to_load = 0;     // set before `load or scan map`: a letter, or 0 for a scan
  std::array<ViewRecord, 26> views{};
  ViewRecord view_aside;  // the map drive's record as it was before the latest load or scan
  // A drive a program reported as changed: its log file is stale and its next load scans.
  std::array<bool, 26> log_stale{};

  ScanMode mode = ScanMode::kNormal;
  bool quiet = false;  // the caller redraws the screen itself: no map drawn at the end
  // Directory-copy mode: the pattern the sizes are summed for, the sizes of the directories in
  // scan order, and the copy's tagged total, which a load or scan sets to 0.
  std::array<uint8_t, kPatternSize + 1> copy_pattern{};
  std::array<uint64_t, kMapNodes> directory_sizes{};
  uint64_t tagged_size = 0;

  // Directories read by scans since the program started (a measure for tests).
  uint32_t directories_read = 0;

  int node_count() const { return last_node + 1; }
  const DirectoryNode& selected() const { return nodes[selected_node]; }
};

// --- Map lines -------------------------------------------------------------------------------
// A line of the map as the map screen and the printout show it: five depth levels from the
// horizontal scroll on, 15 columns each; a level holds the line-drawing character that joins a
// directory to its parent, its mark, its name from position 2 and, when it has subdirectories,
// a horizontal line on to the next level.
namespace map_line {
constexpr int kLevels = 5;
constexpr int kLevelWidth = 15;
constexpr int kNameOffset = 2;  // positions 2 to 13 of a level hold the name
constexpr int kWidth = 80;
}  // namespace map_line

}  // namespace tvn

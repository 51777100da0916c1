// The directory map: the tree of all directories of one drive, a flat array of Directory nodes in
// pre-order (each directory followed by its subtree, sister directories in name order), with its
// header (scrolls, last and selected node), the drive it describes and the per-drive view
// records that let a later showing of the same map come back where the user left it.
//
// The map is built by the drive scan (tvn/tree/scan.h) or loaded from the drive's log file
// (tvn/tree/log_file.h). Nothing here draws.
#pragma once

#include <array>
#include <cstdint>

#include "pc/base/cp437.h"
#include "tvn/listing/listing.h"
#include "tvn/tree/map_state.h"

namespace tvn {

struct Core;

// --- Operations on the map -------------------------------------------------------------------

// The node's full path: the map drive's letter, ":\" and the names of its ancestors below the
// root and of the node itself, separated by backslashes, each in 8.3 form. False (and `out`
// holds the root) when the path would not fit in 67 characters.
bool node_path(const DirectoryMap& map, int node, char out[kNodePathSize + 1]);
// A name in 8.3 form without blanks: NAME.EXT; the root's name gives "\(ROOT)".
size_t dotted_node_name(const uint8_t name[node_layout::kNameSize], char* out);
// The length of a directory name in 8.3 form (what a path grows by, without its backslash).
size_t dotted_name_length(const uint8_t name[node_layout::kNameSize]);
// Recomputes every node's line: a first subdirectory stands on its parent's line, every further
// one starts a new line.
void set_display_lines(DirectoryMap& map);
// The checksum of the nodes 0 to last, each mark taken as 20h.
uint16_t map_checksum(const DirectoryMap& map);
// Stores the checksum, scrolls, last and selected node into the drive's view record.
void save_view(DirectoryMap& map, char drive, uint16_t checksum);
// After a load or scan: the view as it was when the map was last shown unchanged, the current
// directory's node for a map never shown, else the top of the map. `where` is the listing that
// names the map drive (slot 2); its path becomes DOS's current directory of the drive when the
// current directory's node is looked for.
void restore_view(Core& c, DirectoryMap& map, Listing& where);
// Selects the node of DOS's current directory on the map drive and scrolls it into view.
void select_current_directory_node(Core& c, DirectoryMap& map, Listing& where);
// The first node after the subtree of `node` (last + 1 when the subtree runs to the end).
int end_of_subtree(const DirectoryMap& map, int node);
// The parent of `node` (itself for the root).
int parent_node(const DirectoryMap& map, int node);
// A program reported the drive as changed: its map is dropped, its view forgotten, and its log
// file no longer trusted.
void forget_drive_map(DirectoryMap& map, int drive);
// Is the drive (a letter) one whose log file is read and written?
bool drive_is_logged(char drive);

// --- Drawing map lines -----------------------------------------------------------------------
// The map's line-drawing characters (code page 437).
namespace map_glyph {
// ─ ┬ ├ └ │: a first subdirectory with later sisters takes ┬, a further one ├, the last └;
// │ runs down to a later sister.
constexpr uint8_t kHorizontal = pc::glyph::kSingleHorizontal;
constexpr uint8_t kDownAndRight = pc::glyph::kSingleDownJoin;
constexpr uint8_t kVerticalRight = pc::glyph::kSingleRightJoin;
constexpr uint8_t kUpAndRight = pc::glyph::kSingleBottomLeft;
constexpr uint8_t kVertical = pc::glyph::kSingleVertical;
}  // namespace map_glyph

// The first node of a map line, or -1 when the line holds none.
int first_node_of_line(const DirectoryMap& map, int line);
// Does a directory of the same parent follow the node's subtree?
bool has_later_sister(const DirectoryMap& map, int node);
// The map line (a line number of the map, not of the view) into `out`: 80 characters.
void build_map_line(const DirectoryMap& map, int line, uint8_t out[map_line::kWidth]);

}  // namespace tvn

// The directory-map log file: the map header and the whole node array of a drive, kept in the
// drive's root directory between runs ("TARVO.LOG", or "TNET.LOG" on a drive read through DOS).
// Exactly 10457 bytes, little-endian, no signature:
//
//   offset 0  byte   horizontal scroll      offset 3  word   last node index
//   offset 1  word   vertical scroll        offset 5  word   selected node index
//   offset 7  550 nodes of 19 bytes (tvn/tree/map.h, node_layout)
//
// A reader uses only the last node index and the names, start sectors and depths of the nodes 0
// to last; lines, marks and the view are made afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvn/tree/map.h"

namespace tvn {

class FileCalls;

namespace log_layout {
constexpr int kHorizontalScroll = 0;                              // byte
constexpr int kVerticalScroll = 1;                                // word
constexpr int kLastNode = 3;                                      // word
constexpr int kSelectedNode = 5;                                  // word
constexpr int kNodes = 7;                                         // 550 x 19 bytes
constexpr int kBytes = kNodes + kMapNodes * node_layout::kBytes;  // 10457
}  // namespace log_layout
static_assert(log_layout::kBytes == 10457);

constexpr char kDirectLogName[] = "TARVO.LOG";
constexpr char kDosLogName[] = "TNET.LOG";

void encode_node(const DirectoryNode& n, uint8_t out[node_layout::kBytes]);
void decode_node(const uint8_t in[node_layout::kBytes], DirectoryNode& n);

// The map's header and node array as the file holds them.
void encode_log_file(const DirectoryMap& map, uint8_t out[log_layout::kBytes]);
// Takes a file's bytes into the map's header and nodes. False, and the map untouched, for a file
// that is not a map this program could have written: not exactly 10457 bytes, a last node index
// beyond 549, a node 0 that is not the root at depth 0, a depth that steps down the tree by more
// than one, or a directory whose path would not fit in 67 characters.
bool decode_log_file(const uint8_t* bytes, size_t size, DirectoryMap& map);

// "X:\TARVO.LOG" or "X:\TNET.LOG".
void log_file_path(char drive, bool dos_mode, char out[kNodePathSize + 1]);
// Reads the drive's log file into the map (`dos_mode`, the mode the drive is read in, chooses the
// name). False when it is missing, cannot be read whole or is not a valid map.
bool read_log_file(FileCalls& dos, bool dos_mode, DirectoryMap& map, char drive);
// Writes the map to the drive's log file. A file that cannot be written whole is deleted.
bool write_log_file(FileCalls& dos, bool dos_mode, const DirectoryMap& map, char drive);

}  // namespace tvn

// The drive scan: builds the directory map of a drive from its root, in direct mode from the
// FAT and the directory sectors, in DOS mode through find first and find next, and the load of
// a map from its log file. In Find mode the same walk calls Find's hook instead of keeping a
// map; in directory-copy mode it also sums the sizes of each directory's matching files.
//
// `load_or_scan_map` (tvn/tree/map_window.h) puts the three steps together with what the user
// sees; callers that draw for themselves use them directly:
//
//   p.map.drive_to_load = letter (or 0 to scan);  p.map.mode = ...;
//   bool loaded = load_map(p);                  // the log file, when there is a good one
//   ScanEnd end = loaded ? ScanEnd::kComplete : scan_map(p);
//   finish_map(p, end);                         // save, lines, view
//
// The drive scanned is the drive of the current slot's path. Nothing here draws.
#pragma once

#include <cstdint>

namespace tvn {

struct Program;

enum class ScanEnd : uint8_t {
  kComplete,            // every directory was read
  kTooManyDirectories,  // the map and the directories still to be read filled the 550 nodes
  kStopped,             // Find's hook asked to stop
  kFailed,              // a disk error ended the scan (the DOS error state says which)
};

// Resets the header, the sizes and the copy's tagged total, and loads the map of the drive to
// load from its log file when that is allowed and the file is good. True when it was loaded.
bool load_map(Program& p);
// Scans the current slot's drive into the map (in Find mode: walks it).
ScanEnd scan_map(Program& p);
// After a load or scan: writes the log file of a scanned map (not after a disk error), sets the
// display lines, resets the marks and chooses the view.
void finish_map(Program& p, ScanEnd end);

}  // namespace tvn

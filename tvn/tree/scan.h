// The drive scan: builds the directory map of a drive from its root, in direct mode from the
// FAT and the directory sectors, in DOS mode through find first and find next, and the load of
// a map from its log file. In Find mode the same walk calls Find's hook instead of keeping a
// map; in directory-copy mode it also sums the sizes of each directory's matching files.
//
// `load_or_scan_map` (tvn/tree/map_window.h) puts the three steps together with what the user
// sees; callers that draw for themselves use them directly:
//
//   map.drive_to_load = letter (or 0 to scan);  map.mode = ...;
//   bool loaded = load_map(c, map, where);      // the log file, when there is a good one
//   ScanEnd end = loaded ? ScanEnd::kComplete : scan_map(c, map, where);
//   finish_map(c, map, where, end);             // save, lines, view
//
// `where` is the listing whose path names the drive (the destination, slot 2, for the map
// screen); in Find mode its path holds the directory being searched. The drive's geometry goes
// into it. Nothing here draws; a failed absolute read is left unreported in the DOS error state
// (report_pending_disk_error) for the caller to show.
#pragma once

#include <cstdint>

namespace tvn {

struct Core;
struct DirectoryMap;
struct Listing;

enum class ScanEnd : uint8_t {
  kComplete,            // every directory was read
  kTooManyDirectories,  // the map and the directories still to be read filled the 550 nodes
  kStopped,             // Find's hook asked to stop
  kFailed,              // a disk error ended the scan (the DOS error state says which)
};

// Resets the header, the sizes and the copy's tagged total, and loads the map of the drive to
// load from its log file when that is allowed and the file is good. True when it was loaded.
bool load_map(Core& c, DirectoryMap& map, Listing& where);
// Scans the drive of `where` into the map (in Find mode: walks it).
ScanEnd scan_map(Core& c, DirectoryMap& map, Listing& where);
// After a load or scan: writes the log file of a scanned map (not after a disk error), sets the
// display lines, resets the marks and chooses the view.
void finish_map(Core& c, DirectoryMap& map, Listing& where, ScanEnd end);

}  // namespace tvn

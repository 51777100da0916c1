// The drive scan: builds the directory map of a drive from its root, in direct mode from the
// FAT and the directory sectors, in DOS mode through find first and find next, and the load of
// a map from its log file. In directory-copy mode the scan also sums the sizes of each
// directory's matching files. Find's walk is the same walk keeping no map: it tells its talk of
// each directory and each matching file.
//
// `load_or_scan_map` (tvn/tree/map_window.h) puts the steps together with what the user sees:
//
//   map.drive_to_load = letter (or 0 to scan);  map.mode = ...;
//   bool loaded = load_map(c, map, where);      // the log file, when there is a good one
//   ScanOutcome o = loaded ? ScanOutcome{} : scan_map(c, map, where);
//   settle_map(c, map, o);                      // lines, marks, the log file of a scan
//   choose_view(c, map, where);
//
// `where` is the listing whose path names the drive (the destination, slot 2, for the map
// screen); in Find's walk its path holds the directory being searched. The drive's geometry goes
// into it. Nothing here draws; a failing medium met by an absolute read is left unreported in
// the DOS error state (report_pending_disk_error) for the window to show.
#pragma once

#include <cstdint>

#include "tvn/dos/outcome.h"

namespace tvn {

struct Core;
struct DirectoryMap;
struct Listing;

struct ScanOutcome {
  enum Kind : uint8_t {
    kDone,                // every directory was read
    kTooManyDirectories,  // the map and the directories still to be read filled the 550 nodes
    kStopped,             // Find's walk: the user asked to stop
    kFailed,              // no drive to scan
    kCritical,            // a failing medium ended the scan: `code` holds the critical-error code
  };
  Kind kind = kDone;
  uint8_t code = 0;
  bool operator==(const ScanOutcome&) const = default;
  // What the command records of it: a full map fails with no DOS error.
  Outcome outcome() const;
};

// What Find's walk tells its caller and asks it.
class WalkTalk {
 public:
  virtual ~WalkTalk() = default;
  // The directory `path` is read next. False: the walk stops before reading it.
  virtual bool entering(const char* path) = 0;
  // A file of the directory matches; `record` is its 32-byte directory record. False: the walk
  // stops there.
  virtual bool matched(const uint8_t* record) = 0;
};

// Resets the header, the sizes and the copy's tagged total, and loads the map of the drive to
// load from its log file when that is allowed and the file is good. True when it was loaded.
bool load_map(Core& c, DirectoryMap& map, Listing& where);
// Scans the drive of `where` into the map.
ScanOutcome scan_map(Core& c, DirectoryMap& map, Listing& where);
// After a load or scan: sets the display lines, resets the marks and writes the log file of a
// scanned map (not after a failing medium).
void settle_map(Core& c, DirectoryMap& map, const ScanOutcome& outcome);
// Chooses the view of a map that holds more than the root (restore_view) and resets the
// selection otherwise.
void choose_view(Core& c, DirectoryMap& map, Listing& where);

// Find's walk of the drive of `where`: from the root, each directory's path into `where.path`
// and to the talk, then each file of it that matches the compiled `pattern`. `scratch` holds
// the directories still to be walked; its map is not kept.
ScanOutcome walk_drive(Core& c, DirectoryMap& scratch, Listing& where, const uint8_t* pattern,
                       WalkTalk& talk);

}  // namespace tvn

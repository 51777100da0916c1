// The directory reader's record walk as the map's scan and Find's walk use it: the drive made
// ready, one directory begun, its records one by one. Each step answers for itself; this is the
// one place of the scan that reads the DOS error state, as FileCalls is for the file calls.
//
// A failing medium met by an absolute read is left unreported in the DOS error state, for the
// window to show (report_pending_disk_error); a directory that DOS refuses to search ends like
// an empty one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvn/dos/outcome.h"
#include "tvn/listing/listing.h"
#include "tvn/listing/reader.h"

namespace tvn {

struct Core;

class DirectoryRecords {
 public:
  explicit DirectoryRecords(Core& c) : c_(c) {}

  // The drive of `where`: its geometry and mode and, read directly, its FAT window. Fails only at
  // a failing medium.
  DosResult open_drive(Listing& where);
  // The drive's geometry alone. False when the drive is read through DOS from then on (a drive
  // with no parameter block) or the drive failed.
  bool read_geometry(Listing& where);
  // Whether the drive being read is read through DOS.
  bool dos_mode() const;
  // The first sector of the directory that `where.path` names, read directly (0 through DOS),
  // with the drive's geometry and FAT window read afresh. Fails only at a failing medium; a
  // path that is not there gives the sector of its last directory found.
  DosResult locate(Listing& where, uint32_t& start_sector);
  // One sector of the drive into the sector buffer. Fails only at a failing medium.
  DosResult read_sector(char drive, uint32_t sector, const uint8_t*& bytes);

  // While a scan is in progress the record walk compiles its pattern once.
  void scan_started();
  void scan_ended();

  // Starts reading one directory of the drive of `where`: DOS mode searches `path`, direct mode
  // starts at `start_sector`.
  void begin(const Listing& where, const char* path, uint32_t start_sector);
  // The record under the read cursor, and whether the filter (pattern, mask) let it in; nullptr
  // at the directory's end or after a failure.
  const uint8_t* record(const uint8_t* pattern, uint8_t mask, bool& matched);
  void advance();
  // How the directory's reading ended: its end (a refusal of DOS included), or a failing medium.
  DosResult end();
  // A failing medium met before the scan (reading the log file) is forgotten: the scan meets
  // the medium again for itself.
  void clear_failure();

  // The reading in progress, set aside while something else reads (Find's View) and put back.
  struct Aside;
  std::unique_ptr<Aside> set_aside();
  void put_back(const Aside& aside);

 private:
  Core& c_;
};

struct DirectoryRecords::Aside {
  DirectoryReader reader;
  std::vector<uint8_t> sectors;
  std::vector<uint8_t> fat_window;
};

}  // namespace tvn

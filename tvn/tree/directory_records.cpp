// The record walk of the scan, each step with its own answer.
#include "tvn/tree/directory_records.h"

#include <cstring>

#include "config/config_block.h"
#include "tvn/app/core.h"

namespace tvn {

namespace {

DosResult failing_medium(const Core& c) {
  DosResult r;
  if (c.dos_error.state != kDosCritical) return r;
  r.failed = true;
  r.critical = true;
  r.code = c.dos_error.code;
  return r;
}

}  // namespace

DosResult DirectoryRecords::open_drive(Listing& where) {
  read_drive_geometry(c_, where);
  load_fat_window(c_, where);
  const DosResult r = failing_medium(c_);
  if (r.ok()) clear_dos_error(c_);
  return r;
}

bool DirectoryRecords::read_geometry(Listing& where) {
  return read_drive_geometry(c_, where);
}

bool DirectoryRecords::dos_mode() const {
  return c_.reader.dos_mode;
}

DosResult DirectoryRecords::locate(Listing& where, uint32_t& start_sector) {
  start_sector = 0;
  read_drive_geometry(c_, where);
  if (c_.reader.dos_mode) return {};
  // A help file read meanwhile may have had the Work segment: the FAT window is loaded again.
  load_fat_window(c_, where);
  if (!c_.reader.dos_mode) {
    start_sector = resolve_path(c_, where, tvn_configuration.search_attributes);
  }
  const DosResult r = failing_medium(c_);
  if (r.ok()) clear_dos_error(c_);
  return r;
}

DosResult DirectoryRecords::read_sector(char drive, uint32_t sector, const uint8_t*& bytes) {
  bytes = sector_buffer(c_);
  if (dos_absolute_read(c_, drive, sector, 1, sector_buffer_address(c_))) return {};
  return failing_medium(c_);
}

void DirectoryRecords::scan_started() {
  c_.reader.scan_in_progress = true;
}

void DirectoryRecords::scan_ended() {
  c_.reader.scan_in_progress = false;
}

void DirectoryRecords::begin(const Listing& where, const char* path, uint32_t start_sector) {
  clear_dos_error(c_);
  begin_directory_read(c_, where, "*.*", start_sector, path);
}

const uint8_t* DirectoryRecords::record(const uint8_t* pattern, uint8_t mask, bool& matched) {
  matched = false;
  if (directory_ended(c_) || !dos_error_none(c_)) return nullptr;
  matched = match_record(c_, pattern, mask);
  if (directory_ended(c_)) return nullptr;
  return current_record(c_);
}

void DirectoryRecords::advance() {
  next_directory_record(c_);
}

DosResult DirectoryRecords::end() {
  const DosResult r = failing_medium(c_);
  // Find next's failure at the end of a directory, or DOS refusing it, is no error of the scan.
  if (r.ok()) clear_dos_error(c_);
  return r;
}

void DirectoryRecords::clear_failure() {
  clear_dos_error(c_);
}

std::unique_ptr<DirectoryRecords::Aside> DirectoryRecords::set_aside() {
  auto a = std::make_unique<Aside>();
  a->reader = c_.reader;
  const uint8_t* sectors = sector_buffer(c_);
  a->sectors.assign(sectors, sectors + kSectorBufferSize);
  const uint8_t* fat = c_.m.memory().at(pc::FarPtr{c_.start.work_segment, 0});
  a->fat_window.assign(fat, fat + kFatWindowSize);
  return a;
}

void DirectoryRecords::put_back(const Aside& a) {
  c_.reader = a.reader;
  std::memcpy(c_.m.memory().at(pc::FarPtr{c_.start.work_segment, 0}), a.fat_window.data(),
              a.fat_window.size());
  std::memcpy(sector_buffer(c_), a.sectors.data(), a.sectors.size());
}

}  // namespace tvn

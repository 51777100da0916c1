// Placeholder: the DOS layer is being written; every service fails with "invalid function".
#include "pc/dos.h"

#include "pc/machine.h"

namespace pc {

// Passes character output, interrupt vectors and the clock straight on to the machine's video,
// memory and timer, and keeps its own table of mounted drives. mount fills that table, and
// drive_at reads it for select_disk. The file, directory and disk services touch neither the table
// nor the machine: they return fixed codes.
struct Dos::OpenFile {};

Dos::Dos(Machine& m) : m_(m) {}
Dos::~Dos() = default;
// The index is used as given, so drive must lie in 0 to kDriveCount - 1. The slot takes over the
// caller's share, and whatever it held before is released.
void Dos::mount(int drive, std::shared_ptr<Drive> d) {
  drives_[drive].drive = std::move(d);
}
void Dos::character_output(uint8_t ch) {
  m_.video().teletype(ch);
}
void Dos::disk_reset() {}
uint8_t Dos::select_disk(uint8_t drive) {
  // An absent drive leaves the current one selected, and the result is the same either way, so it
  // doesn't tell the caller whether the switch happened.
  if (drive < kDriveCount && drive_at(drive)) current_drive_ = drive;
  return kDriveCount;
}
void Dos::set_vector(uint8_t n, FarPtr p) {
  m_.memory().set_vector(n, p);
}
FarPtr Dos::get_vector(uint8_t n) const {
  return m_.memory().vector(n);
}
uint8_t Dos::parse_file_name(const char*, uint8_t, uint8_t*, int& used) {
  used = 0;
  return 0xFF;
}
DosDateTime Dos::date_time() {
  return m_.timer().now();
}
uint16_t Dos::drive_parameter_block(uint8_t, FarPtr&) {
  return 0xFF;
}
// The FreeSpace argument is left unwritten, so callers must test the result before using it.
uint16_t Dos::free_space(uint8_t, FreeSpace&) {
  return 0xFFFF;
}
uint16_t Dos::make_directory(const char*) {
  return err::kInvalidFunction;
}
uint16_t Dos::remove_directory(const char*) {
  return err::kInvalidFunction;
}
uint16_t Dos::change_directory(const char*) {
  return err::kInvalidFunction;
}
uint16_t Dos::create(const char*, uint8_t, uint16_t&) {
  return err::kInvalidFunction;
}
uint16_t Dos::open(const char*, uint8_t, uint16_t&) {
  return err::kInvalidFunction;
}
uint16_t Dos::close(uint16_t) {
  return err::kInvalidHandle;
}
uint16_t Dos::read(uint16_t, uint8_t*, uint16_t, uint16_t&) {
  return err::kInvalidHandle;
}
uint16_t Dos::write(uint16_t, const uint8_t*, uint16_t, uint16_t&) {
  return err::kInvalidHandle;
}
uint16_t Dos::remove(const char*) {
  return err::kInvalidFunction;
}
uint16_t Dos::seek(uint16_t, uint8_t, int32_t, uint32_t&) {
  return err::kInvalidHandle;
}
uint16_t Dos::get_attributes(const char*, uint8_t&) {
  return err::kInvalidFunction;
}
uint16_t Dos::set_attributes(const char*, uint8_t) {
  return err::kInvalidFunction;
}
// Reports success with an empty string for whatever drive is asked; only the first byte of out is
// written.
uint16_t Dos::current_directory(uint8_t, char out[65]) {
  out[0] = 0;
  return 0;
}
uint16_t Dos::find_first(const char*, uint8_t) {
  return err::kNoMoreFiles;
}
uint16_t Dos::find_next() {
  return err::kNoMoreFiles;
}
uint16_t Dos::rename(const char*, const char*) {
  return err::kInvalidFunction;
}
uint16_t Dos::get_file_time(uint16_t, uint16_t&, uint16_t&) {
  return err::kInvalidHandle;
}
uint16_t Dos::set_file_time(uint16_t, uint16_t, uint16_t) {
  return err::kInvalidHandle;
}
uint16_t Dos::absolute_read(uint8_t, uint16_t, uint16_t, FarPtr) {
  return 0x0201;
}
uint16_t Dos::absolute_read_large(uint8_t, FarPtr) {
  return 0x0201;
}
uint16_t Dos::resolve(const char*, ResolvedPath&, bool) const {
  return err::kPathNotFound;
}
Drive* Dos::drive_at(int drive) const {
  if (drive < 0 || drive >= kDriveCount) return nullptr;
  // With a single floppy, drive 1 shares slot 0, so a disk mounted in slot 1 is not reached here.
  if (single_floppy_ && drive == 1) drive = 0;
  // The slot keeps ownership; an empty slot gives null.
  return drives_[drive].drive.get();
}

}  // namespace pc

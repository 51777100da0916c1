// The DOS error state and the convention of TVN's DOS calls.
#include "tvn/dos/dos_calls.h"

#include "pc/base/dos_errors.h"
#include "tvn/app/core.h"

namespace tvn {

namespace {

template <class Call>
bool dos_call(Core& c, Call&& call) {
  begin_dos_call(c);
  return end_dos_call(c, call(c.m.dos()));
}

}  // namespace

void clear_dos_error(Core& c) {
  c.dos_error.state = kDosNone;
  c.dos_error.code = 0;
  c.dos_error.disk_error_unreported = false;
}

void begin_dos_call(Core& c) {
  if (c.dos_error.state != kDosCritical) clear_dos_error(c);
}

bool end_dos_call(Core& c, uint16_t result) {
  if (result == pc::err::kNone) return true;
  if (c.dos_error.state != kDosCritical) {
    c.dos_error.state = kDosFailed;
    c.dos_error.code = uint8_t(result);
  }
  return false;
}

bool dos_error_none(const Core& c) {
  return c.dos_error.state == kDosNone;
}

void note_disk_error(Core& c, uint8_t critical_code) {
  c.dos_error.state = kDosCritical;
  c.dos_error.code = critical_code;
  c.dos_error.disk_error_unreported = true;
}

bool dos_open(Core& c, const char* path, uint8_t mode, uint16_t& handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.open(path, mode, handle); });
}

bool dos_create(Core& c, const char* path, uint8_t attributes, uint16_t& handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.create(path, attributes, handle); });
}

bool dos_read(Core& c, uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.read(handle, buffer, count, done); });
}

bool dos_write(Core& c, uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.write(handle, buffer, count, done); });
}

bool dos_close(Core& c, uint16_t handle) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.close(handle); });
}

bool dos_seek(Core& c, uint16_t handle, uint8_t method, int32_t offset, uint32_t& position) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.seek(handle, method, offset, position); });
}

bool dos_rename(Core& c, const char* from, const char* to) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.rename(from, to); });
}

bool dos_find_first(Core& c, const char* pattern, uint8_t attributes) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.find_first(pattern, attributes); });
}

bool dos_find_first_keeping_state(Core& c, const char* pattern, uint8_t attributes) {
  return end_dos_call(c, c.m.dos().find_first(pattern, attributes));
}

bool dos_find_next(Core& c) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.find_next(); });
}

bool dos_current_directory(Core& c, uint8_t drive, char out[65]) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.current_directory(drive, out); });
}

bool dos_change_directory(Core& c, const char* path) {
  return dos_call(c, [&](pc::Dos& dos) { return dos.change_directory(path); });
}

}  // namespace tvn

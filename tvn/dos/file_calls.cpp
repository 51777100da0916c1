// The DOS calls of an engine, each with its own result.
#include "tvn/dos/file_calls.h"

#include "tvn/app/core.h"

namespace tvn {

FileCalls::FileCalls(Core& c) : c_(c), saved_quiet_(c.dos_error.quiet) {}

// The caller's quiet setting comes back, and ordinary failures leave no trace in the state, since
// their results went to the engine. The clearing must come before the critical state is set, or it
// would wipe it out.
FileCalls::~FileCalls() {
  c_.dos_error.quiet = saved_quiet_;
  clear_dos_error(c_);
  if (met_critical_) {
    c_.dos_error.state = kDosCritical;
    c_.dos_error.code = critical_code_;
  }
}

// Runs one DOS call and turns the shared error state into a result of its own. The state is
// cleared first because `critical` outlives later calls: without that, a failure after a failing
// medium would be taken for critical too.
template <class Call>
DosResult FileCalls::call(Call&& dos_call) {
  clear_dos_error(c_);
  // Under quiet the critical-error handler only sets the state and shows no message, so the user
  // answers at most once for each FileCalls.
  c_.dos_error.quiet = saved_quiet_ || met_critical_;
  const bool ok = dos_call();
  DosResult r;
  if (ok) return r;
  r.failed = true;
  r.code = c_.dos_error.code;
  r.critical = c_.dos_error.state == kDosCritical;
  // Only the first critical code is kept for the destructor: if a write fails with 2 and the
  // closing with 12, 2 remains.
  if (r.critical && !met_critical_) {
    met_critical_ = true;
    critical_code_ = r.code;
  }
  return r;
}

DosResult FileCalls::open(const char* path, uint8_t mode, uint16_t& handle) {
  return call([&] { return dos_open(c_, path, mode, handle); });
}
DosResult FileCalls::create(const char* path, uint8_t attributes, uint16_t& handle) {
  return call([&] { return dos_create(c_, path, attributes, handle); });
}
DosResult FileCalls::read(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done) {
  return call([&] { return dos_read(c_, handle, buffer, count, done); });
}
DosResult FileCalls::write(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done) {
  return call([&] { return dos_write(c_, handle, buffer, count, done); });
}
DosResult FileCalls::close(uint16_t handle) {
  return call([&] { return dos_close(c_, handle); });
}
DosResult FileCalls::remove(const char* path) {
  return call([&] { return dos_remove(c_, path); });
}
DosResult FileCalls::rename(const char* from, const char* to) {
  return call([&] { return dos_rename(c_, from, to); });
}
// A search without a match is a DOS error, so it comes back as failed. Find first also writes to
// the current DTA, which ends a search still in progress there.
DosResult FileCalls::find(const char* path, uint8_t attributes) {
  return call([&] { return dos_find_first(c_, path, attributes); });
}
DosResult FileCalls::set_attributes(const char* path, uint8_t attributes) {
  return call([&] { return dos_set_attributes(c_, path, attributes); });
}
DosResult FileCalls::file_time(uint16_t handle, uint16_t& time, uint16_t& date) {
  return call([&] { return dos_get_file_time(c_, handle, time, date); });
}
DosResult FileCalls::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  return call([&] { return dos_set_file_time(c_, handle, time, date); });
}
DosResult FileCalls::change_directory(const char* path) {
  return call([&] { return dos_change_directory(c_, path); });
}
DosResult FileCalls::make_directory(const char* path) {
  return call([&] { return dos_make_directory(c_, path); });
}
DosResult FileCalls::remove_directory(const char* path) {
  return call([&] { return dos_remove_directory(c_, path); });
}
DosResult FileCalls::free_space(uint8_t drive, pc::FreeSpace& out) {
  return call([&] { return dos_free_space(c_, drive, out); });
}
DosResult FileCalls::current_directory(char letter, char out[kPathSize + 1]) {
  // Success is read from the state, which call has just cleared, so an older failure cannot show
  // here.
  return call([&] {
    current_directory_path(c_, letter, out);
    return dos_error_none(c_);
  });
}

void record_outcome(Core& c, const Outcome& outcome) {
  // A failing medium already on record keeps its own code, whatever the outcome says.
  if (c.dos_error.state == kDosCritical) return;
  clear_dos_error(c);
  switch (outcome.kind) {
    case Outcome::kDone:
    case Outcome::kSkipped:
      return;
    case Outcome::kCritical:
      c.dos_error.state = kDosCritical;
      break;
    // A stop by the user has code 0, so `failed` with code 0 does not mean a DOS error; refused()
    // gives the same pair.
    case Outcome::kStopped:
    case Outcome::kFailed:
      c.dos_error.state = kDosFailed;
      break;
  }
  c.dos_error.code = outcome.code;
}

// This and the two functions below do not go through call: they return no DosResult and do not set
// met_critical_.
void FileCalls::select_disk(uint8_t drive) {
  dos_select_disk(c_, drive);
}
void FileCalls::disk_reset() {
  dos_disk_reset(c_);
}
bool FileCalls::same_file(const char* a, const char* b) {
  return dos_same_file(c_, a, b);
}

}  // namespace tvn

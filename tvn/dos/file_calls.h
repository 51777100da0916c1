// The DOS file and directory calls an engine works with, and nothing else of the program. Each
// call goes through TVN's DOS call convention (so that the critical-error handler sees it) and
// answers with its own result; the engine reads no DOS error state.
//
// After a failing medium has been met, the later calls of the same FileCalls (the clean-up: close,
// remove) fail without a second message. When the FileCalls ends, the DOS error state is `none`,
// or `critical` with the first critical-error code if a failing medium was met: a failing medium
// stays known to the command until it is cleared on purpose.
#pragma once

#include <cstdint>

#include "pc/drives/drive.h"
#include "tvn/dos/dos_calls.h"
#include "tvn/dos/outcome.h"

namespace tvn {

struct Core;

class FileCalls {
 public:
  explicit FileCalls(Core& c);
  ~FileCalls();
  FileCalls(const FileCalls&) = delete;
  FileCalls& operator=(const FileCalls&) = delete;

  DosResult open(const char* path, uint8_t mode, uint16_t& handle);
  DosResult create(const char* path, uint8_t attributes, uint16_t& handle);
  DosResult read(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done);
  DosResult write(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done);
  DosResult close(uint16_t handle);
  DosResult remove(const char* path);
  DosResult rename(const char* from, const char* to);
  // Find first: whether a file of the name and one of the attributes is there.
  DosResult find(const char* path, uint8_t attributes);
  DosResult set_attributes(const char* path, uint8_t attributes);
  DosResult file_time(uint16_t handle, uint16_t& time, uint16_t& date);
  DosResult set_file_time(uint16_t handle, uint16_t time, uint16_t date);
  DosResult change_directory(const char* path);
  DosResult make_directory(const char* path);
  DosResult remove_directory(const char* path);
  // drive: 0 the default drive, 1 = A.
  DosResult free_space(uint8_t drive, pc::FreeSpace& out);
  // "X:\" and DOS's current directory of the drive `letter`, in upper case; only "X:\" when DOS
  // cannot say.
  DosResult current_directory(char letter, char out[kPathSize + 1]);
  // Calls that cannot fail. drive: 0 = A.
  void select_disk(uint8_t drive);
  void disk_reset();
  // Whether two paths name one existing file or directory, however they are spelt.
  bool same_file(const char* a, const char* b);

 private:
  template <class Call>
  DosResult call(Call&& dos_call);
  Core& c_;
  bool saved_quiet_ = false;
  bool met_critical_ = false;
  uint8_t critical_code_ = 0;
};

// What a command leaves in the DOS error state for the command loop after an engine's outcome
// (the state after the FileCalls ended, which then holds only a failing medium): `failed` with the
// DOS error number after a failure, `failed` after the user stopped the command, `critical`
// after a failing medium, `none` when the command may go on.
void record_outcome(Core& c, const Outcome& outcome);

}  // namespace tvn

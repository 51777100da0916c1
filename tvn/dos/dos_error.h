// How TVN learns of failing DOS calls: the DOS error state and code, the convention every DOS
// call of TVN follows, the critical-error handler on interrupt 24h with its top-line message,
// and the break handler on interrupt 23h.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/memory.h"
#include "pc/dos/dos.h"
#include "screen/layout.h"

namespace tvn {

struct Program;

// The DOS error state (a byte: printing keeps the printer status there with values of its own).
enum DosErrorState : uint8_t {
  kDosNone = 0,      // the last DOS call succeeded, or none was made since the state was cleared
  kDosFailed = 1,    // the last DOS call failed; its error number is the code
  kDosCritical = 2,  // the user has been told of a failing medium; the operation is to stop
};

struct DosError {
  uint8_t state = kDosNone;
  uint8_t code = 0;  // DOS error number, or the critical-error code after a critical error
  std::array<uint8_t, screen::kRowBytes> row_save{};  // row 1 under the critical-error message
  pc::FarPtr search_buffer{};  // the program's own 43-byte search buffer (its DTA)
};

// The critical-error message on row 1.
namespace critical_message {
constexpr int kRow = 1;
constexpr int kArrowsColumn = 16;
constexpr int kArrows = 5;
constexpr int kTextColumn = 23;
constexpr int kTextLength = 19;
constexpr int kPressKeyColumn = 42;
constexpr char kPressKey[] = "  --  PRESS ANY KEY  ";
constexpr int kPressKeyLength = sizeof kPressKey - 1;
constexpr char kWriteProtect[] = "WRITE-PROTECT ERROR";
constexpr char kNotReady[] = "DRIVE IS NOT READY ";
constexpr char kGeneral[] = "GENERAL DISK ERROR ";
}  // namespace critical_message

// The text of the critical-error message for a critical-error code.
const char* critical_error_text(uint8_t critical_code);

// Where the handlers live: native routines in TVN's data segment.
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kBreakVector = 0x23;
constexpr uint16_t kCriticalHandlerOffset = 0x0200;
constexpr uint16_t kBreakHandlerOffset = 0x0204;
// The answer the critical-error handler gives DOS: the request ends at once.
constexpr uint8_t kCriticalAnswerFail = 3;

// --- The DOS call convention -----------------------------------------------------------------
// Before a call the state becomes `none` and the code 0; after it, a failure that the
// critical-error handler has not already reported makes the state `failed` with DOS's error
// number. A `critical` state stays until the state is cleared on purpose (`clear_dos_error`):
// a command that met a failing medium stops, whatever its later calls return.
void clear_dos_error(Program& p);
void begin_dos_call(Program& p);
// Takes the result of a pc::Dos call (0 or a DOS error number); true when the call succeeded.
bool end_dos_call(Program& p, uint16_t result);
bool dos_error_none(const Program& p);

// TVN's DOS file and directory services, each through the convention.
bool dos_open(Program& p, const char* path, uint8_t mode, uint16_t& handle);
bool dos_create(Program& p, const char* path, uint8_t attributes, uint16_t& handle);
bool dos_read(Program& p, uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done);
bool dos_write(Program& p, uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done);
bool dos_close(Program& p, uint16_t handle);
bool dos_seek(Program& p, uint16_t handle, uint8_t method, int32_t offset, uint32_t& position);
bool dos_rename(Program& p, const char* from, const char* to);
bool dos_find_first(Program& p, const char* pattern, uint8_t attributes);
// The copy engine's find first: the state is not cleared before the call.
bool dos_find_first_keeping_state(Program& p, const char* pattern, uint8_t attributes);
bool dos_find_next(Program& p);
// drive: 0 the default drive, 1 = A.
bool dos_current_directory(Program& p, uint8_t drive, char out[65]);
bool dos_change_directory(Program& p, const char* path);

// --- The handlers ----------------------------------------------------------------------------
// Shows the critical-error message for the code on row 1 with the bell, waits for a key (F1 is
// an ordinary key here) and puts row 1 back. The state becomes `critical` and the code is kept.
// Used by the critical-error handler and when an absolute disk read fails.
void report_disk_error(Program& p, uint8_t critical_code);
// Start-up: keeps the old vectors of 24h and 23h and points them at the two handlers.
void install_error_handlers(Program& p);
// Around an external program: the kept vectors back, and the handlers again afterwards.
void give_back_error_vectors(Program& p);
void take_over_error_vectors(Program& p);

}  // namespace tvn

// The critical-error handler on interrupt 24h with its top-line message, the break handler on
// interrupt 23h, and the same message for a failing medium that an engine met outside DOS.
#pragma once

#include <cstdint>

#include "tvn/dos/dos_calls.h"

namespace tvn {

struct Program;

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

// Shows the critical-error message for the code on row 1 with the bell, waits for a key (F1 is
// an ordinary key here) and puts row 1 back. The state becomes `critical` and the code is kept.
// Used by the critical-error handler and when an absolute disk read failed.
void report_disk_error(Program& p, uint8_t critical_code);
// Shows the failing medium that an engine noted and left unreported, if any.
void report_pending_disk_error(Program& p);
// Start-up: keeps the old vectors of 24h and 23h and points them at the two handlers.
void install_error_handlers(Program& p);
// Around an external program: the kept vectors back, and the handlers again afterwards.
void give_back_error_vectors(Program& p);
void take_over_error_vectors(Program& p);

}  // namespace tvn

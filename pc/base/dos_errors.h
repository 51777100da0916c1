// DOS's own error numbers and the codes of critical errors (interrupt 24h).
#pragma once

#include <cstdint>

namespace pc {

namespace err {
constexpr uint16_t kNone = 0;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kArenaTrashed = 7;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kInvalidBlock = 9;
constexpr uint16_t kBadEnvironment = 10;
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidData = 13;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kCurrentDirectory = 16;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kBadLength = 24;  // a record given with too little room
// 19 to 31 are critical errors seen through the extended error (19 + critical code).
constexpr uint16_t kWriteProtect = 19;
constexpr uint16_t kNotReady = 21;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kCannotMake = 82;
constexpr uint16_t kFailOnInt24 = 83;
}  // namespace err

// Codes that interrupt 24h receives in DI (and interrupt 25h returns in AL).
namespace crit {
constexpr uint8_t kWriteProtect = 0x00;
constexpr uint8_t kUnknownUnit = 0x01;
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kCrcError = 0x04;
constexpr uint8_t kSeekError = 0x06;
constexpr uint8_t kUnknownMedia = 0x07;
constexpr uint8_t kSectorNotFound = 0x08;
constexpr uint8_t kWriteFault = 0x0A;
constexpr uint8_t kReadFault = 0x0B;
constexpr uint8_t kGeneralFailure = 0x0C;
}  // namespace crit

// The outcome of a drive operation: success, a DOS error, or a critical error of the medium
// (which DOS turns into a call of the interrupt 24h handler before it answers the program).
struct Status {
  uint16_t error = err::kNone;  // DOS error number, 0 when the operation succeeded
  int critical = -1;            // a critical code (crit::) when the medium failed, else -1
  bool write = false;           // for a critical error: the failing access was a write

  // Always inlined: the size-optimised build would otherwise call them out of line in the
  // drives' inner loops.
  [[gnu::always_inline]] bool ok() const { return error == err::kNone && critical < 0; }
  [[gnu::always_inline]] bool is_critical() const { return critical >= 0; }
  [[gnu::always_inline]] static Status success() { return {}; }
  [[gnu::always_inline]] static Status fail(uint16_t e) { return {e, -1, false}; }
  [[gnu::always_inline]] static Status medium(uint8_t code, bool write_access) {
    return {uint16_t(err::kWriteProtect + code), int(code), write_access};
  }
};

}  // namespace pc

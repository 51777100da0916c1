// What one DOS call answered, and what an engine's work on one file or directory came to. An
// engine returns its outcome; the window that called it tells the user and decides whether the
// command goes on.
#pragma once

#include <cstdint>

namespace tvn {

// The answer of one DOS call: success, DOS's error number, or a failing medium (whose message
// the critical-error handler has shown).
struct DosResult {
  uint8_t code = 0;  // DOS's error number, or the critical-error code of a failing medium
  bool failed = false;
  bool critical = false;
  bool ok() const { return !failed; }
};

struct Outcome {
  enum Kind : uint8_t {
    kDone,      // the work was done
    kSkipped,   // passed over at the user's word; the command goes on
    kStopped,   // the user stopped the command (ESC)
    kFailed,    // DOS refused, or the engine did: `code` holds DOS's error number (0: none)
    kCritical,  // a failing medium: `code` holds the critical-error code
  };
  Kind kind = kDone;
  uint8_t code = 0;

  // The command goes on with its next file.
  bool goes_on() const { return kind == kDone || kind == kSkipped; }
  bool operator==(const Outcome&) const = default;

  static Outcome done() { return {kDone, 0}; }
  static Outcome skipped() { return {kSkipped, 0}; }
  static Outcome stopped() { return {kStopped, 0}; }
  static Outcome refused() { return {kFailed, 0}; }
  // The failure of a DOS call.
  static Outcome failure(const DosResult& r) { return {r.critical ? kCritical : kFailed, r.code}; }
};

}  // namespace tvn

// The BIOS keyboard: dropping type-ahead, and the delay that a key cuts short.
#include "screen/display.h"

namespace screen {

void Screen::flush_keyboard() {
  uint16_t code = 0;
  while (machine_.key_waiting(code)) machine_.read_key();
}

bool Screen::pause(int speed) {
  if (speed >= kNoPauseSpeed) return false;
  if (speed < kSlowestPauseSpeed) speed = kSlowestPauseSpeed;
  // The same relative lengths as a busy loop of passes, each a fixed short wait followed by a
  // look at the keyboard.
  const int passes = (10 - speed) * kPausePassesPerStep - 1;
  uint16_t code = 0;
  for (int i = 0; i < passes; ++i) {
    machine_.wait_ms(kPausePassMs);
    if (machine_.key_waiting(code)) {
      keys_.last_key = kPauseCutShort;
      return true;
    }
  }
  return false;
}

}  // namespace screen

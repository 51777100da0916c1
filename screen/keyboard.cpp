// The BIOS keyboard: dropping type-ahead, and the delay that a key cuts short.
#include "screen/display.h"

namespace screen {

void flush_keyboard(pc::Machine& machine) {
  uint16_t code = 0;
  while (machine.key_waiting(code)) machine.read_key();
}

void Screen::flush_keyboard() {
  screen::flush_keyboard(machine_);
}

bool Screen::pause(int speed) {
  if (speed >= kNoPauseSpeed) return false;
  if (speed < kSlowestPauseSpeed) speed = kSlowestPauseSpeed;
  // The length of a busy loop of passes, each a fixed short wait followed by a look at the
  // keyboard, measured on the clock: a look that takes time of its own (a headless run lets a
  // tick pass at each) shortens the wait instead of lengthening it.
  const int passes = (10 - speed) * kPausePassesPerStep - 1;
  pc::Timer& timer = machine_.timer();
  const uint64_t end = timer.elapsed_ms() + uint64_t(passes) * kPausePassMs;
  uint16_t code = 0;
  while (timer.elapsed_ms() < end) {
    machine_.wait_ms(kPausePassMs);
    if (machine_.key_waiting(code)) {
      keys_.last_key = kPauseCutShort;
      return true;
    }
  }
  return false;
}

}  // namespace screen

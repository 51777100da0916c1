// The timer: the 18.2 Hz tick counter at 0040:006C and DOS's date and time.
//
// Time is the start time (the host clock, or --clock) plus the time that has passed: real time
// under the terminal front end, virtual time in headless runs, where waiting moves the clock on.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/base/dos_time.h"
#include "pc/bios/memory.h"

namespace pc {

class Timer {
 public:
  // start_seconds: seconds since 1970 in local time for the fixed start (--clock), or nullopt for
  // the host clock. virtual_time: the clock moves only through advance().
  Timer(Memory& mem, std::optional<int64_t> start_seconds, bool virtual_time);

  // Brings the tick counter and the clock up to date (real time) and returns the ticks.
  uint32_t ticks();
  // Moves virtual time on by the given milliseconds (no effect with real time). The counter at
  // 0040:006C follows at the next ticks(): a program at work moves the clock at every look at
  // the keyboard, and reads the counter far less often.
  void advance(uint32_t ms);
  bool is_virtual() const { return virtual_; }

  DosDateTime now();
  // Milliseconds since the machine started.
  [[gnu::always_inline]] uint64_t elapsed_ms() {
    return virtual_ ? virtual_ms_ : real_elapsed_ms();
  }
  // Timer ticks (18.2065 Hz) since the machine started; unlike the counter at 0040:006C it
  // never wraps at midnight.
  uint64_t ticks_since_start();
  // Milliseconds from the start to the moment the given tick comes.
  static uint64_t ms_of_tick(uint64_t tick);

 private:
  void sync_ticks();
  uint64_t real_elapsed_ms() const;
  Memory& mem_;
  int64_t start_local_ = 0;  // seconds, local time
  bool virtual_ = false;
  uint64_t virtual_ms_ = 0;
  int64_t real_start_ns_ = 0;
};

}  // namespace pc

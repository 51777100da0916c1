/*
 * Turns elapsed milliseconds, from the monotonic clock or from advance(), into BIOS ticks and a
 * DOS date and time. Both are worked out afresh from the start time, so rounding never
 * accumulates. The next sync_ticks() overwrites whatever a program stored in the counter.
 */
#include "pc/bios/timer.h"

#include <time.h>

namespace pc {

namespace {
constexpr uint64_t kTicksPerDay = 0x1800B0;  // 18.2065 Hz

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

Timer::Timer(Memory& mem, std::optional<int64_t> start_seconds, bool virtual_time)
    : mem_(mem), virtual_(virtual_time) {
  start_local_ = start_seconds ? *start_seconds : host_local_seconds(time(nullptr));
  real_start_ns_ = monotonic_ns();
  sync_ticks();
}

uint64_t Timer::real_elapsed_ms() const {
  return uint64_t((monotonic_ns() - real_start_ns_) / 1000000);
}

uint64_t Timer::ticks_since_start() {
  return elapsed_ms() * kTicksPerDay / (kSecondsPerDay * 1000);
}

uint64_t Timer::ms_of_tick(uint64_t tick) {
  // Rounds up, so that ticks_since_start() has reached the tick at the returned moment: tick 1
  // gives 55 ms, where 54 ms would still count as tick 0.
  return (tick * kSecondsPerDay * 1000 + kTicksPerDay - 1) / kTicksPerDay;
}

void Timer::advance(uint32_t ms) {
  if (virtual_) virtual_ms_ += ms;
}

void Timer::sync_ticks() {
  const uint64_t ms = elapsed_ms();
  const int64_t now_ms = start_local_ * 1000 + int64_t(ms);
  // The second modulo keeps the time of day non-negative for a start before 1970.
  const int64_t day_ms =
      ((now_ms % (kSecondsPerDay * 1000)) + kSecondsPerDay * 1000) % (kSecondsPerDay * 1000);
  const uint32_t ticks = uint32_t(uint64_t(day_ms) * kTicksPerDay / (kSecondsPerDay * 1000));
  mem_.write32(FarPtr{addr::kBiosDataSeg, addr::kTimerTicks}.linear(), ticks);
}

uint32_t Timer::ticks() {
  sync_ticks();
  return mem_.read32(FarPtr{addr::kBiosDataSeg, addr::kTimerTicks}.linear());
}

DosDateTime Timer::now() {
  const uint64_t ms = elapsed_ms();
  DosDateTime r = split_local(start_local_ + int64_t(ms / 1000));
  r.hundredths = uint8_t(ms % 1000 / 10);
  return r;
}

}  // namespace pc

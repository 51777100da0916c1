/*
 * Keeps the key queue and the shift states wholly in the machine's BIOS data area, so a program
 * that reads or writes those words directly shares them with this class. push writes at the tail
 * and pop takes from the head, both stepping round the ring with next_slot; equal head and tail
 * mean an empty queue.
 */
#include "pc/bios/keyboard.h"

namespace pc {

namespace {
// The end offset lies just past the last slot, so reaching it wraps to the start.
uint16_t next_slot(uint16_t off) {
  off = uint16_t(off + 2);
  return off >= addr::kKeyBufferEnd ? addr::kKeyBufferStart : off;
}
}  // namespace

Keyboard::Keyboard(Memory& mem) : mem_(mem) {}

void Keyboard::reset() {
  clear();
  mem_.write8(addr::kBiosDataSeg, addr::kShiftFlags, 0);
}

void Keyboard::clear() {
  mem_.write16(addr::kBiosDataSeg, addr::kKeyBufferHead, addr::kKeyBufferStart);
  mem_.write16(addr::kBiosDataSeg, addr::kKeyBufferTail, addr::kKeyBufferStart);
}

bool Keyboard::push(uint16_t code) {
  const uint16_t head = mem_.read16(addr::kBiosDataSeg, addr::kKeyBufferHead);
  const uint16_t tail = mem_.read16(addr::kBiosDataSeg, addr::kKeyBufferTail);
  const uint16_t next = next_slot(tail);
  // One slot stays unused, since a tail that caught up with the head would read as empty: 16 words
  // hold at most 15 keys.
  if (next == head) return false;
  mem_.write16(addr::kBiosDataSeg, tail, code);
  mem_.write16(addr::kBiosDataSeg, addr::kKeyBufferTail, next);
  return true;
}

bool Keyboard::peek(uint16_t& code) const {
  // Asked at every look at the keyboard: the two words at their fixed places.
  constexpr uint32_t kHead = FarPtr{addr::kBiosDataSeg, addr::kKeyBufferHead}.linear();
  constexpr uint32_t kTail = FarPtr{addr::kBiosDataSeg, addr::kKeyBufferTail}.linear();
  const uint16_t head = mem_.read16(kHead);
  const uint16_t tail = mem_.read16(kTail);
  if (head == tail) return false;
  // A damaged head (another program of this machine wrote it) is put back in range.
  if (head < addr::kKeyBufferStart || head >= addr::kKeyBufferEnd || (head & 1)) {
    // The cast lets a const method write the repair to the machine's memory. Keys still waiting
    // are dropped.
    const_cast<Keyboard*>(this)->clear();
    return false;
  }
  code = mem_.read16(addr::kBiosDataSeg, head);
  return true;
}

bool Keyboard::pop(uint16_t& code) {
  if (!peek(code)) return false;
  // peek has already checked the head's range, so it can be stepped from here.
  const uint16_t head = mem_.read16(addr::kBiosDataSeg, addr::kKeyBufferHead);
  mem_.write16(addr::kBiosDataSeg, addr::kKeyBufferHead, next_slot(head));
  return true;
}

uint8_t Keyboard::shift_flags() const {
  return mem_.read8(addr::kBiosDataSeg, addr::kShiftFlags);
}
void Keyboard::set_shift_flags(uint8_t flags) {
  mem_.write8(addr::kBiosDataSeg, addr::kShiftFlags, flags);
}

}  // namespace pc

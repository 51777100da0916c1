// The BIOS keyboard: the 16-word key buffer in the BIOS data area and the shift states, with
// the int 16h functions 00h, 01h and 02h. The front end feeds it.
#pragma once

#include <cstdint>

#include "pc/bios/memory.h"

namespace pc {

// Shift-state bits at 0040:0017.
namespace shift {
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;
constexpr uint8_t kInsert = 0x80;
}  // namespace shift

class Keyboard {
 public:
  explicit Keyboard(Memory& mem);
  void reset();

  // Puts a key (scan code high, ASCII low) at the tail; false when the buffer is full
  // (a PC beeps and drops it).
  bool push(uint16_t code);
  // Takes the key at the head, if any.
  bool pop(uint16_t& code);
  bool peek(uint16_t& code) const;
  void clear();

  uint8_t shift_flags() const;
  void set_shift_flags(uint8_t flags);

 private:
  Memory& mem_;
};

}  // namespace pc

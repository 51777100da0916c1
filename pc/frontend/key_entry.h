// How a key pressed at a front end enters the BIOS: what the keyboard interrupt of a PC does
// with it before a program sees it.
#pragma once

#include <cstdint>

#include "pc/bios/keyboard.h"
#include "pc/frontend/bios_keys.h"

namespace pc {

// Puts the key in the BIOS buffer; the Ins key also toggles the insert state in the shift
// flags, as the PC's keyboard handler does. False when the buffer is full (the key is lost).
inline bool enter_key(Keyboard& kb, uint16_t code) {
  if (code == keys::kIns) kb.set_shift_flags(uint8_t(kb.shift_flags() ^ shift::kInsert));
  return kb.push(code);
}

}  // namespace pc

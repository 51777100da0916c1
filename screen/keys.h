// The Key code: the form in which every part of TVN receives keys. A BIOS key (scan code in the
// high byte, ASCII code in the low byte) becomes one byte and an extended-key flag.
#pragma once

#include <array>
#include <cstdint>

#include "pc/base/key_codes.h"

namespace screen {

struct Key {
  uint8_t value = 0;
  bool extended = false;
  friend constexpr bool operator==(Key, Key) = default;
};

// The BIOS code of Alt-F7, which TVN reads as ESC.
constexpr uint16_t kBiosAltF7 = 0x6E00;

// The scan codes and characters of the keys TVN acts on are the machine's own.
namespace scan = pc::scan;
namespace ascii = pc::ascii;

// The key value that `pause` leaves as the last key when a key cut it short.
constexpr uint8_t kPauseCutShort = 0xFF;

// Turns a BIOS key into a Key code: Alt-F7 is ESC; a zero ASCII code makes the scan code an
// extended key (Ctrl-Break, 0000h, is the extended key 00h); anything else is the ASCII code.
constexpr Key key_from_bios(uint16_t bios_key) {
  if (bios_key == kBiosAltF7) return Key{ascii::kEsc, false};
  const uint8_t ascii_code = uint8_t(bios_key & 0xFF);
  if (ascii_code == 0) return Key{uint8_t(bios_key >> 8), true};
  return Key{ascii_code, false};
}

// The Alt-key table: the scan codes of the Alt-letter and Alt-digit keys, Alt-A to Alt-Z,
// Alt-1 to Alt-9, Alt-0 (1Eh 30h 2Eh ... 2Ch, 78h ... 81h), as the keyboard gives them.
constexpr int kAltKeyLetters = 26;
constexpr int kAltKeyCount = 36;

// The character that entry `index` of the Alt-key table stands for.
constexpr char alt_key_character(int index) {
  if (index < kAltKeyLetters) return char('A' + index);
  if (index < kAltKeyCount - 1) return char('1' + (index - kAltKeyLetters));
  return '0';
}

constexpr std::array<uint8_t, kAltKeyCount> kAltKeyTable = [] {
  std::array<uint8_t, kAltKeyCount> table{};
  for (int i = 0; i < kAltKeyCount; ++i) {
    table[size_t(i)] = pc::alt_scan_of_character(uint8_t(alt_key_character(i)));
  }
  return table;
}();

// The character of an Alt-letter or Alt-digit scan code, or 0 when the scan code is none.
constexpr char alt_key_character_of_scan(uint8_t scan_code) {
  for (int i = 0; i < kAltKeyCount; ++i) {
    if (kAltKeyTable[size_t(i)] == scan_code) return alt_key_character(i);
  }
  return 0;
}

}  // namespace screen

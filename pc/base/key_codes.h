// The PC keyboard's codes as interrupt 16h returns them, scan code in the high byte and ASCII code
// in the low byte: the scan codes and characters that the front ends, TVN and TVSTART name, so
// that a key has one name in every layer.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes (the high byte of a key word).
namespace scan {
constexpr uint8_t kCtrlBreak = 0x00;  // Ctrl-Break's key word is 0000h
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;  // to F10 at 44h
constexpr uint8_t kF2 = 0x3C;
constexpr uint8_t kF3 = 0x3D;
constexpr uint8_t kF4 = 0x3E;
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF6 = 0x40;
constexpr uint8_t kF7 = 0x41;
constexpr uint8_t kF8 = 0x42;
constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kShiftF1 = 0x54;  // to Shift-F10 at 5Dh
constexpr uint8_t kShiftF10 = 0x5D;
constexpr uint8_t kCtrlF1 = 0x5E;  // to Ctrl-F10 at 67h
constexpr uint8_t kCtrlF10 = 0x67;
constexpr uint8_t kAltF1 = 0x68;  // to Alt-F10 at 71h
constexpr uint8_t kAltF10 = 0x71;
constexpr int kFunctionKeys = 10;
}  // namespace scan

// Characters (the low byte of a key word) with a meaning of their own.
namespace ascii {
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;  // Ctrl-Enter
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kCtrlR = 0x12;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kCtrlBackspace = 0x7F;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7F;
}  // namespace ascii

// The key word of a scan code and a character.
constexpr uint16_t key_word(uint8_t scan_code, uint8_t character) {
  return uint16_t(scan_code << 8 | character);
}

// The keys of the typewriter area on a US keyboard: the scan code of the key that types each
// ASCII character from 20h to 7Eh, Shift or not.
struct CharacterKey {
  char plain, shifted;
  uint8_t scan;
};
inline constexpr CharacterKey kCharacterKeys[] = {
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F},  {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},
    {'h', 'H', 0x23},  {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},  {' ', ' ', 0x39},
};

// The scan code of the key that types `ch`, or 0 when no key of the typewriter area does.
constexpr uint8_t scan_of_character(uint8_t ch) {
  for (const CharacterKey& k : kCharacterKeys) {
    if (uint8_t(k.plain) == ch || uint8_t(k.shifted) == ch) return k.scan;
  }
  return 0;
}

// Alt with a key of the top row (1 to 0, -, =) gives its scan code + 76h: Alt-1 78h ... Alt-=
// 83h; with any other key, the key's own scan code.
constexpr uint8_t kScanTopRowFirst = 0x02;  // the 1 key
constexpr uint8_t kScanTopRowLast = 0x0D;   // the = key
constexpr uint8_t kAltTopRowOffset = 0x76;
constexpr uint8_t alt_scan_of_character(uint8_t ch) {
  const uint8_t s = scan_of_character(ch);
  return s >= kScanTopRowFirst && s <= kScanTopRowLast ? uint8_t(s + kAltTopRowOffset) : s;
}

// The words of the plain keys that programs tell by their whole word; the front end's key table
// (pc/frontend/bios_keys.h) adds the forms with Shift, Ctrl and Alt.
namespace keys {
constexpr uint16_t kEsc = key_word(scan::kEsc, ascii::kEsc);
constexpr uint16_t kBackspace = key_word(scan::kBackspace, ascii::kBackspace);
constexpr uint16_t kTab = key_word(scan::kTab, ascii::kTab);
constexpr uint16_t kEnter = key_word(scan::kEnter, ascii::kReturn);
constexpr uint16_t kSpace = key_word(scan::kSpace, ascii::kSpace);
constexpr uint16_t kUp = key_word(scan::kUp, 0);
constexpr uint16_t kDown = key_word(scan::kDown, 0);
constexpr uint16_t kLeft = key_word(scan::kLeft, 0);
constexpr uint16_t kRight = key_word(scan::kRight, 0);
constexpr uint16_t kIns = key_word(scan::kIns, 0);
constexpr uint16_t kF1 = key_word(scan::kF1, 0);
}  // namespace keys

}  // namespace pc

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

// The BIOS key codes of a PC keyboard (US layout) as interrupt 16h returns them: scan code in
// the high byte, ASCII code in the low byte (0 for keys that have no character), and the names
// that key scripts use for them.
//
// The keys of the 84-key keyboard come with the codes its BIOS gives. A few keys exist only on
// the enhanced keyboard (Ctrl-Up, Alt-Left, Alt-Enter, Alt-Backspace and the like); they carry
// the codes of the enhanced keyboard, which programs that do not know them ignore.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/base/key_codes.h"

namespace pc::keys {

// Single keys the machine and its front ends refer to by name, besides the plain keys of
// pc/base/key_codes.h.
constexpr uint16_t kCtrlBackspace = key_word(scan::kBackspace, ascii::kCtrlBackspace);
constexpr uint16_t kAltBackspace = key_word(scan::kBackspace, 0);
constexpr uint16_t kShiftTab = key_word(scan::kTab, 0);
constexpr uint16_t kCtrlTab = 0x9400;                  // enhanced keyboard
constexpr uint16_t kAltTab = 0xA500;                   // enhanced keyboard
constexpr uint16_t kAltEsc = key_word(scan::kEsc, 0);  // enhanced keyboard
constexpr uint16_t kCtrlEnter = key_word(scan::kEnter, ascii::kLineFeed);
constexpr uint16_t kAltEnter = key_word(scan::kEnter, 0);
constexpr uint16_t kCtrlBreak = key_word(scan::kCtrlBreak, 0);
constexpr uint16_t kCtrlAt = 0x0300;  // Ctrl-2: the NUL character

// Modifiers held with a key.
enum Modifier : unsigned { kNone = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

// The cursor and editing keys, in the order of their own table.
enum class EditKey { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };

// F1 to F10 with the given modifiers. The BIOS looks at Alt first, then Ctrl, then Shift, so
// Ctrl-Shift-F3 is Ctrl-F3. n outside 1..10 gives nullopt (the 84-key BIOS has no F11, F12).
std::optional<uint16_t> function_key(int n, unsigned mods);
// A cursor or editing key with the given modifiers (Shift does not change them).
uint16_t edit_key(EditKey k, unsigned mods);

// The key that types an ASCII character (20h-7Eh) on a US keyboard, Shift included:
// 'a' 1E61h, 'A' 1E41h, '!' 0221h. Nullopt for other bytes.
std::optional<uint16_t> char_key(uint8_t ch);
// Ctrl with a letter: ASCII 01h-1Ah with the letter's scan code (Ctrl-R 1312h).
std::optional<uint16_t> ctrl_letter(char letter);
// Alt with a letter or a digit (Alt-X 2D00h, Alt-1 7800h, Alt-0 8100h), or with another key of
// the typewriter area (Alt-- 8200h, Alt-= 8300h, the rest with the enhanced keyboard's codes).
std::optional<uint16_t> alt_char(char ch);
// A character typed by its code on the numeric keypad (Alt held): scan code 0, the code itself.
constexpr uint16_t keypad_char(uint8_t code) {
  return code;
}

// The code of a key named as key scripts name it ("F10", "Shift-F8", "Alt-X", "Ctrl-R",
// "Enter", "PgUp", ...); names are not case-sensitive. Ctrl-Break is here too (0000h).
std::optional<uint16_t> key_by_name(std::string_view name);
// A name for a code, for showing keys ("F1", "Alt-X", "'a'"); empty when the code is none of
// the keys above.
std::string key_name(uint16_t code);

}  // namespace pc::keys

// Key scripts: the keys of a headless run, written as text.
//
// A script is a sequence of tokens separated by blanks and line ends; `#` starts a comment that
// runs to the end of the line (outside quoted text).
//
//   F10  Shift-F8  Alt-F9  Ctrl-F1      function keys; Shift, Ctrl and Alt forms
//   Enter  Esc  Tab  Shift-Tab  Space  Backspace  Ctrl-Backspace
//   Up Down Left Right Home End PgUp PgDn Ins Del   and their Ctrl- and Alt- forms
//   Ctrl-R  Alt-X  Alt-1                 Ctrl with letters, Alt with letters and digits
//   "copy *.txt"                         quoted text types each character; \" and \\ inside;
//                                        characters beyond ASCII are typed by their code
//   Y                                    a single character types itself (case counts)
//   Down*5  "ab"*2  Wait*10              a repeat count (1 to 100000) after any token
//   Ctrl-Break                           the break key
//   DiskChange  DiskChange:A             the next medium of the first drive with several
//                                        media, or of drive A:
//   CapsLock  NumLock  ScrollLock        toggle the lock states in the BIOS shift flags
//   Wait                                 one timer tick (55 ms) passes before the next key
//   PrinterReady                         paper in, printer on line again (--fault LPT1:...)
//
// Key names are not case-sensitive (see pc/frontend/bios_keys.h for the full list).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct ScriptStep {
  enum class Kind : uint8_t { kKey, kCtrlBreak, kDiskChange, kLock, kWait, kPrinterReady };
  Kind kind = Kind::kKey;
  // kKey: the BIOS key code; kDiskChange: the drive letter, or 0 for the first drive with
  // several media; kLock: the shift-flag bit to toggle.
  uint16_t value = 0;
  int line = 0;  // where the token stands, for messages
};
constexpr ScriptStep::Kind kLastScriptStepKind = ScriptStep::Kind::kPrinterReady;  // keep last

constexpr int kMaxScriptRepeat = 100000;
constexpr size_t kMaxScriptSteps = 1000000;

// Parses a key script into steps. A bad token gives false and a message naming its line:
// "line 3: unknown key name 'Dwn'".
bool parse_key_script(std::string_view text, std::vector<ScriptStep>& out, std::string& error);

}  // namespace pc

/*
 * Maps between keys, their BIOS key words (scan code in the high byte, character in the low byte)
 * and the names scripts use for them. The functions for each kind of key compute the words, and
 * build_names() calls them to fill one table, so names and codes cannot drift apart. key_by_name()
 * and key_name() read that table, which is built at the first lookup and not changed afterwards.
 */
#include "pc/frontend/bios_keys.h"

#include <array>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pc::keys {

namespace {

using scan::kFunctionKeys;

std::optional<uint8_t> scan_of(uint8_t ch) {
  // A scan code of 0 means that no key types the character.
  if (const uint8_t s = scan_of_character(ch)) return s;
  return std::nullopt;
}

// Codes of the cursor and editing keys: plain, with Ctrl, with Alt (in EditKey order).
struct EditCodes {
  uint8_t plain, ctrl, alt;
  const char* name;
};
// edit_key() indexes this table by the EditKey value, so the rows must keep that order.
constexpr EditCodes kEditCodes[] = {
    {scan::kHome, 0x77, 0x97, "Home"},   {scan::kUp, 0x8D, 0x98, "Up"},
    {scan::kPgUp, 0x84, 0x99, "PgUp"},   {scan::kLeft, 0x73, 0x9B, "Left"},
    {scan::kRight, 0x74, 0x9D, "Right"}, {scan::kEnd, 0x75, 0x9F, "End"},
    {scan::kDown, 0x91, 0xA0, "Down"},   {scan::kPgDn, 0x76, 0xA1, "PgDn"},
    {scan::kIns, 0x92, 0xA2, "Ins"},     {scan::kDel, 0x93, 0xA3, "Del"},
};

// Other names that scripts may use for the same keys.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"Return", "Enter"},
    {"Escape", "Esc"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
    {"Ctrl-PageUp", "Ctrl-PgUp"},
    {"Ctrl-PageDown", "Ctrl-PgDn"},
    {"Ctrl-Insert", "Ctrl-Ins"},
    {"Ctrl-Delete", "Ctrl-Del"},
    {"Alt-Minus", "Alt--"},
    {"Alt-Equals", "Alt-="},
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

struct NameTable {
  std::vector<std::pair<std::string, uint16_t>> names;  // primary names first
  std::unordered_map<std::string, uint16_t> by_name;    // lower-case name
  std::unordered_map<uint16_t, std::string> by_code;    // the first name given to a code

  void add(const std::string& name, uint16_t c) {
    // emplace() leaves an entry that exists, so the first name added for a code is the one
    // key_name() gives. The order of the calls in build_names() therefore matters.
    names.emplace_back(name, c);
    by_name.emplace(lower(name), c);
    by_code.emplace(c, name);
  }
};

NameTable build_names() {
  NameTable t;
  static constexpr const char* kModName[] = {"", "Shift-", "Ctrl-", "Alt-"};
  static constexpr unsigned kModBits[] = {kNone, kShift, kCtrl, kAlt};
  for (int m = 0; m < 4; ++m) {
    for (int n = 1; n <= kFunctionKeys; ++n) {
      // n stays within 1 to kFunctionKeys, so function_key() has a value to dereference.
      t.add(std::string(kModName[m]) + "F" + std::to_string(n), *function_key(n, kModBits[m]));
    }
  }
  // Shift is left out: edit_key() ignores it, and the name would only repeat the plain key's code.
  for (int m : {0, 2, 3}) {
    for (int k = 0; k < 10; ++k) {
      t.add(std::string(kModName[m]) + kEditCodes[k].name, edit_key(EditKey(k), kModBits[m]));
    }
  }
  t.add("Enter", kEnter);
  t.add("Esc", kEsc);
  t.add("Backspace", kBackspace);
  t.add("Ctrl-Backspace", kCtrlBackspace);
  t.add("Alt-Backspace", kAltBackspace);
  t.add("Tab", kTab);
  t.add("Shift-Tab", kShiftTab);
  t.add("Ctrl-Tab", kCtrlTab);
  t.add("Alt-Tab", kAltTab);
  t.add("Alt-Esc", kAltEsc);
  t.add("Space", kSpace);
  t.add("Ctrl-Enter", kCtrlEnter);
  t.add("Alt-Enter", kAltEnter);
  t.add("Ctrl-Break", kCtrlBreak);
  for (char c = 'A'; c <= 'Z'; ++c) t.add(std::string("Ctrl-") + c, *ctrl_letter(c));
  for (char c = 'A'; c <= 'Z'; ++c) t.add(std::string("Alt-") + c, *alt_char(c));
  for (char c = '0'; c <= '9'; ++c) t.add(std::string("Alt-") + c, *alt_char(c));
  t.add("Alt--", *alt_char('-'));
  t.add("Alt-=", *alt_char('='));
  t.add("Ctrl-[", key_word(0x1A, 0x1B));
  t.add("Ctrl-]", key_word(0x1B, 0x1D));
  t.add("Ctrl-\\", key_word(0x2B, 0x1C));
  t.add("Ctrl-6", key_word(0x07, 0x1E));
  t.add("Ctrl--", key_word(0x0C, 0x1F));
  t.add("Ctrl-2", kCtrlAt);
  // Aliases come last because at() throws for a name not yet in the table. They go into by_name
  // alone, so key_name() never answers with one.
  for (const auto& [alias, name] : kAliases) {
    const uint16_t c = t.by_name.at(lower(name));
    t.by_name.emplace(lower(alias), c);
  }
  return t;
}

const NameTable& names() {
  static const NameTable table = build_names();
  return table;
}

}  // namespace

std::optional<uint16_t> function_key(int n, unsigned mods) {
  if (n < 1 || n > kFunctionKeys) return std::nullopt;
  uint8_t base = scan::kF1;
  // One modifier decides when several are held: Alt before Ctrl before Shift. The codes of a row
  // are consecutive, so F3 is the row's first code plus 2.
  if (mods & kAlt) {
    base = scan::kAltF1;
  } else if (mods & kCtrl) {
    base = scan::kCtrlF1;
  } else if (mods & kShift) {
    base = scan::kShiftF1;
  }
  return key_word(uint8_t(base + n - 1), 0);
}

uint16_t edit_key(EditKey k, unsigned mods) {
  // k is not checked; it must be one of the ten keys of the table.
  const EditCodes& c = kEditCodes[int(k)];
  if (mods & kAlt) return key_word(c.alt, 0);
  if (mods & kCtrl) return key_word(c.ctrl, 0);
  return key_word(c.plain, 0);
}

std::optional<uint16_t> char_key(uint8_t ch) {
  if (auto scan = scan_of(ch)) return key_word(*scan, ch);
  return std::nullopt;
}

std::optional<uint16_t> ctrl_letter(char letter) {
  // Both cases give the same word, with the letter's place in the alphabet as the character: C
  // gives 3.
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return key_word(*scan_of(uint8_t(letter)), uint8_t(letter - 'A' + 1));
}

std::optional<uint16_t> alt_char(char ch) {
  // Alt with the space bar gives the same word as the space bar alone.
  if (ch == ' ') return kSpace;
  if (const uint8_t scan = alt_scan_of_character(uint8_t(ch))) return key_word(scan, 0);
  return std::nullopt;
}

std::optional<uint16_t> key_by_name(std::string_view name) {
  const auto& t = names().by_name;
  if (auto it = t.find(lower(name)); it != t.end()) return it->second;
  return std::nullopt;
}

std::string key_name(uint16_t c) {
  const auto& t = names().by_code;
  if (auto it = t.find(c); it != t.end()) return it->second;
  const uint8_t ascii = uint8_t(c), scan = uint8_t(c >> 8);
  // The whole word must match, not just the character: 1E61h is 'a' in quotes, but the same
  // character with another scan code is not.
  if (ascii >= 0x20 && ascii < 0x7F && char_key(ascii) == c) {
    return std::string("'") + char(ascii) + "'";
  }
  // A character without a scan code is named by its decimal number: 0041h gives Alt-065, 00E4h
  // gives Alt-228.
  if (scan == 0 && ascii != 0) {
    char buf[16];
    snprintf(buf, sizeof buf, "Alt-%03u", unsigned(ascii));  // typed on the keypad
    return buf;
  }
  // An empty string tells the caller that the code has no name.
  return "";
}

}  // namespace pc::keys

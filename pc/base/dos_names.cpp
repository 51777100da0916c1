/*
 * Converts DOS names between the dotted form and the 11-byte padded form, and decides questions of
 * case, legal characters, wildcards and device names. Search patterns go through to_fcb_name,
 * which cuts what is too long and expands "*", and then to has_wildcards and fcb_match, which know
 * only "?". Names for directory entries go through to_entry_name, which refuses what does not fit
 * instead of cutting it. The functions share constant tables and keep no state between calls.
 */
#include "pc/base/dos_names.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr char kBlank = ' ';
constexpr char kDot = '.';
constexpr uint8_t kDelete = 0x7F;
// Characters DOS refuses in a name, besides the controls, the blank and the dot.
constexpr const char* kIllegalNameChars = "\"*+,/:;<=>?[\\]|";

// Upper case of 80h-FFh in code page 437.
constexpr uint8_t kUpperHigh[128] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

char upper(char c) {
  return char(dos_upper(uint8_t(c)));
}

// Fills an FCB field from text, "*" filling the rest with "?".
void fill_fcb_field(std::string_view text, char* field, int width) {
  memset(field, kBlank, size_t(width));
  int i = 0;
  for (char c : text) {
    if (i >= width) break;
    if (c == kAnyRest) {
      while (i < width) field[i++] = kAnyChar;
      break;
    }
    field[i++] = c;
  }
}

}  // namespace

uint8_t ascii_upper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
}

uint8_t dos_upper(uint8_t c) {
  return c >= 0x80 ? kUpperHigh[c - 0x80] : ascii_upper(c);
}

uint8_t dos_lower(uint8_t c) {
  // Each pair is a capital and its small letter. This is no full inverse of dos_upper, where
  // several letters can share a capital: 85h goes up to 41h and comes back down as 61h.
  static constexpr uint8_t kPairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                          {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
  if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 'a');
  for (const auto& p : kPairs) {
    if (p[0] == c) return p[1];
  }
  return c;
}

namespace {

// The answer of is_dos_name_char for every byte, worked out once: no controls, blank, dot, or
// any of kIllegalNameChars.
struct NameCharacters {
  bool ok[256] = {};
  constexpr NameCharacters() {
    // Starting at 21h leaves 00h to 20h false. DEL and 80h to FFh come out true, so a caller that
    // wants no DEL has to test for it itself, as to_entry_name does.
    for (int c = uint8_t(kBlank) + 1; c < 256; ++c) ok[c] = c != uint8_t(kDot);
    for (const char* p = kIllegalNameChars; *p != '\0'; ++p) ok[uint8_t(*p)] = false;
  }
};
constexpr NameCharacters kNameCharacters;

}  // namespace

bool is_dos_name_char(uint8_t c) {
  return kNameCharacters.ok[c];
}

void trim_trailing_blanks(std::string& s) {
  while (!s.empty() && s.back() == kBlank) s.pop_back();
}

std::string join_dos_path(const DosPath& path) {
  // The root, an empty list, gives an empty string, and no separator leads the result.
  std::string s;
  for (const std::string& c : path) {
    if (!s.empty()) s.push_back(kDosSeparator);
    s += c;
  }
  return s;
}

void to_fcb_name(std::string_view name, char out[kFcbNameSize]) {
  // The split at the first dot below would leave these two with an empty base, so they are copied
  // whole.
  if (name == "." || name == "..") {
    memset(out, kBlank, kFcbNameSize);
    memcpy(out, name.data(), name.size());
    return;
  }
  // The first dot splits the name: "A.B.C" gives the base "A" and the extension "B.C". Letters
  // keep their case.
  const size_t dot = name.find(kDot);
  fill_fcb_field(name.substr(0, dot), out, kBaseNameSize);
  fill_fcb_field(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1),
                 out + kBaseNameSize, kExtensionSize);
}

std::string from_fcb_name(const char fcb[kFcbNameSize]) {
  std::string base(fcb, kBaseNameSize), ext(fcb + kBaseNameSize, kExtensionSize);
  trim_trailing_blanks(base);
  trim_trailing_blanks(ext);
  return ext.empty() ? base : base + kDot + ext;
}

bool fcb_match(const char pattern[kFcbNameSize], const char name[kFcbNameSize]) {
  for (int i = 0; i < kFcbNameSize; ++i) {
    if (pattern[i] != kAnyChar && upper(pattern[i]) != upper(name[i])) return false;
  }
  return true;
}

bool has_wildcards(const char fcb[kFcbNameSize]) {
  return memchr(fcb, kAnyChar, kFcbNameSize) != nullptr;
}

bool is_device_name(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1",
                                                  "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
  // Cutting at the dot turns "NUL.TXT" into "NUL". The comparison is by exact case, so the name
  // has to be in upper case already.
  const std::string_view base = name.substr(0, name.find(kDot));
  return std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
}

bool to_entry_name(const std::string& s, uint8_t out[kFcbNameSize], bool strict) {
  // out is written before the checks, so after false it holds blanks or part of the name.
  std::memset(out, kBlank, kFcbNameSize);
  const size_t dot = s.find(kDot);
  const std::string name = s.substr(0, dot),
                    ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (name.empty() || name.size() > size_t(kBaseNameSize) || ext.size() > size_t(kExtensionSize) ||
      ext.find(kDot) != std::string::npos) {
    return false;
  }
  auto put = [&](const std::string& part, int at) {
    for (size_t i = 0; i < part.size(); ++i) {
      const uint8_t c = ascii_upper(uint8_t(part[i]));
      // DEL counts as a name character in is_dos_name_char, hence its own test.
      if (c < 0x20 || c == kBlank || (strict && (!is_dos_name_char(c) || c == kDelete))) {
        return false;
      }
      out[at + i] = c;
    }
    return true;
  };
  return put(name, 0) && put(ext, kBaseNameSize);
}

}  // namespace pc

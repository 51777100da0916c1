#include "pc/base/printable.h"

#include <cstdint>

#include "pc/base/cp437.h"

namespace pc {

namespace {

void escape(std::string& out, uint8_t b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of `s` whose code point is no
// control, or 0.
size_t printable_sequence(std::string_view s) {
  constexpr char32_t kLastC1Control = 0x9F;
  char32_t code_point = 0;
  const int n = decode_utf8(s, code_point);
  if (n <= 1 || code_point <= kLastC1Control) return 0;
  return size_t(n);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
    } else if (size_t n = b >= 0x80 ? printable_sequence(text.substr(i)) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only one byte is escaped before decoding resumes, so a valid character after a broken lead
      // byte survives.
      escape(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace pc

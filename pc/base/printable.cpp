/*
 * Copies text while escaping the bytes a terminal could obey or not decode. printable walks the
 * text and asks printable_sequence about each byte from 0x80 up.
 */
#include "pc/base/printable.h"

#include <cstdint>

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
  // The caller must pass at least one byte.
  const uint8_t b0 = uint8_t(s[0]);
  size_t n;
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const uint8_t b = uint8_t(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length: the smallest code point that needs n bytes. E0 81 81 decodes to 41h, below
  // 800h, and is refused as overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp <= 0x9F) return 0;  // C1 controls
  return n;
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

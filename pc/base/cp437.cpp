#include "pc/base/cp437.h"

#include <array>
#include <unordered_map>

namespace pc {

namespace {

constexpr char32_t kBlank = U' ';

// 00h-1Fh: the graphic symbols the PC shows for control codes (00h shows as a blank).
constexpr char32_t kLow[32] = {
    kBlank,    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t kHouse = U'\u2302';  // 7Fh

// 80h-FFh: accented letters, box drawing, blocks, Greek and mathematical signs.
constexpr char32_t kHigh[128] = {
    // 80h
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 90h
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // A0h
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // B0h
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // C0h
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // D0h
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // E0h
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // F0h
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

// The ASCII stand-ins of 00h-1Fh, 7Fh and 80h-FFh (the rest are ASCII already).
constexpr char kAsciiLow[] = " oo*****#o#*****><|!PS_|^v><L-^v";
constexpr char kAsciiHouse = '^';
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"    // 80h
    "EaAooouuyOUcLYPf"    // 90h
    "aiounNao?--\?\?!<>"  // A0h (\? keeps "??!" from being a trigraph)
    ".:#|++++++|+++++"    // B0h
    "++++-++++++++=++"    // C0h
    "+++++++++++#####"    // D0h
    "aBGpSsutFOOd8fen"    // E0h
    "=+><()/~o..vn2# ";   // F0h
static_assert(sizeof kAsciiLow == 32 + 1 && sizeof kAsciiHigh == 128 + 1);

// Codes the line-drawing set can draw, with its character for them.
struct LineDrawing {
  uint8_t code;
  char acs;
};
constexpr LineDrawing kLineDrawing[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},                            // lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},                            // top left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'}, {0xB8, 'k'},                            // top right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},                            // bottom left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},                            // bottom right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},                            // tee right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},                            // tee left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},                            // tee down
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},                            // tee up
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},                            // cross
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},                            // shades, block
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},  // signs
    {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'},                                         // bullets
    {0x10, '+'}, {0x1A, '+'}, {0x11, ','}, {0x1B, ','},                            // arrows
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},
};

struct Tables {
  std::array<std::string, 256> utf8;
  std::unordered_map<char32_t, uint8_t> reverse;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    for (int c = 0; c < 256; ++c) {
      const char32_t u = cp437_to_unicode(uint8_t(c));
      append_utf8(t.utf8[size_t(c)], u);
      if (c != 0) t.reverse.emplace(u, uint8_t(c));  // 00h shares the blank with 20h
    }
    return t;
  }();
  return t;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c < 0x7F) return char32_t(c);
  if (c == 0x7F) return kHouse;
  return kHigh[c - 0x80];
}

std::string_view cp437_utf8(uint8_t c) {
  return tables().utf8[c];
}

std::string cp437_text_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out += cp437_utf8(c);
    }
  }
  return out;
}

char cp437_ascii(uint8_t c) {
  if (c < 0x20) return kAsciiLow[c];
  if (c < 0x7F) return char(c);
  if (c == 0x7F) return kAsciiHouse;
  return kAsciiHigh[c - 0x80];
}

char cp437_line_drawing(uint8_t c) {
  for (const LineDrawing& d : kLineDrawing) {
    if (d.code == c) return d.acs;
  }
  return 0;
}

std::optional<uint8_t> unicode_to_cp437(char32_t c) {
  const auto& r = tables().reverse;
  if (auto it = r.find(c); it != r.end()) return it->second;
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

int decode_utf8(std::string_view text, char32_t& out) {
  if (text.empty()) return 0;
  const uint8_t b0 = uint8_t(text[0]);
  int len;
  char32_t c;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (size_t(i) >= text.size()) return 0;
    const uint8_t b = uint8_t(text[size_t(i)]);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinForLength[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return -1;
  out = c;
  return len;
}

}  // namespace pc

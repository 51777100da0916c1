// Code page 437 to Unicode: every code has a glyph, none is a control code.
#include "pc/base/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace {

using pc::cp437_to_unicode;

// Both a cut sequence (0) and an invalid one (-1) end the decoding with a marker text, which no
// expected string here equals.
std::u32string decode_all(const std::string& utf8) {
  std::u32string out;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    char32_t c;
    const int n = pc::decode_utf8(rest, c);
    if (n <= 0) return U"<bad>";
    out.push_back(c);
    rest.remove_prefix(size_t(n));
  }
  return out;
}

TEST(Cp437, low_codes_are_the_pc_symbols) {
  const std::u32string symbols = decode_all("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  // Symbol c - 1 belongs to code c, so a missing symbol would shift the rest and let the loop
  // index past the end.
  ASSERT_EQ(symbols.size(), 31u);
  for (int c = 1; c < 0x20; ++c)
    EXPECT_EQ(cp437_to_unicode(uint8_t(c)), symbols[size_t(c - 1)]) << c;
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
  EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, high_codes_agree_with_the_c_library) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, iconv_t(-1)) << "the C library has no CP437";
  // Codes below 0x20 are left out because the library converts them to control codes, not to the
  // PC's symbols.
  for (int c = 0x20; c < 0x100; ++c) {
    if (c == 0x7F) continue;  // the library keeps DEL as a control code
    char in = char(c), out[8] = {};
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << c;
    // iconv lowers ol by each byte it writes, so the difference is the length of the output: for
    // 0xC4 three bytes are written, ol is 5 and 8 - 5 = 3.
    EXPECT_EQ(std::string(pc::cp437_utf8(uint8_t(c))), std::string(out, sizeof out - ol))
        << std::hex << c;
  }
  iconv_close(cd);
}

TEST(Cp437, no_code_reaches_the_terminal_as_a_control_code) {
  std::set<char32_t> seen;
  for (int c = 0; c < 0x100; ++c) {
    const char32_t u = cp437_to_unicode(uint8_t(c));
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "code " << c;
    // Code 0 shows as a space, as 0x20 does, so it would be a duplicate. For the same reason the
    // way back can't return 0, and the round trip below starts at 1.
    if (c != 0) {
      EXPECT_TRUE(seen.insert(u).second) << "code " << c << " shares its glyph";
    }
    // The UTF-8 form is that character.
    EXPECT_EQ(decode_all(std::string(pc::cp437_utf8(uint8_t(c)))), std::u32string(1, u));
  }
}

TEST(Cp437, characters_map_back_to_their_codes) {
  for (int c = 1; c < 0x100; ++c) {
    EXPECT_EQ(pc::unicode_to_cp437(cp437_to_unicode(uint8_t(c))), uint8_t(c)) << c;
  }
  EXPECT_FALSE(pc::unicode_to_cp437(U'\u20AC').has_value());  // the euro sign is not in it
}

TEST(Cp437, utf8_decoding_refuses_what_is_no_utf8) {
  struct Case {
    std::string bytes;
    int result;
  };
  // The result is the length of the sequence, 0 when the bytes end before it is complete, or -1
  // when no further bytes could make it valid: a stray continuation byte, overlong forms, a
  // surrogate, a value above U+10FFFF, or a lead byte followed by a plain letter.
  const Case cases[] = {
      {"A", 1},
      {"\xC3\xA9", 2},
      {"\xE2\x94\x80", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xC3", 0},
      {"\xE2\x94", 0},
      {"\x80", -1},
      {"\xC0\x80", -1},
      {"\xE0\x80\x80", -1},
      {"\xED\xA0\x80", -1},
      {"\xF4\x90\x80\x80", -1},
      {"\xC3\x41", -1},
  };
  for (const Case& c : cases) {
    char32_t out;
    EXPECT_EQ(pc::decode_utf8(c.bytes, out), c.result) << c.bytes;
  }
}

}  // namespace

// The BIOS key table: the codes a PC keyboard gives, and the names key scripts use.
#include "pc/frontend/bios_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pc::keys;

// Compares 16-bit key codes with fixed values, in both directions between names and codes. The
// high byte holds the scan code and the low byte the character: 0x1C0D is scan 1Ch with character
// 0Dh. One list of pairs drives both the lookup by name and the way back from code to name, so an
// entry added to it must satisfy both. The remaining tests call the functions that build a code
// from a letter, a character or a numbered key with modifiers, and expect an empty optional where
// no key exists.
struct NamedKey {
  const char* name;
  uint16_t code;
};

// Codes as the PC's BIOS returns them from int 16h function 00h.
const NamedKey kPcCodes[] = {
    {"F1", 0x3B00},
    {"F10", 0x4400},
    {"Shift-F1", 0x5400},
    {"Shift-F8", 0x5B00},
    {"Shift-F10", 0x5D00},
    {"Ctrl-F1", 0x5E00},
    {"Ctrl-F10", 0x6700},
    {"Alt-F1", 0x6800},
    {"Alt-F7", 0x6E00},
    {"Alt-F9", 0x7000},
    {"Alt-F10", 0x7100},
    {"Home", 0x4700},
    {"Up", 0x4800},
    {"PgUp", 0x4900},
    {"Left", 0x4B00},
    {"Right", 0x4D00},
    {"End", 0x4F00},
    {"Down", 0x5000},
    {"PgDn", 0x5100},
    {"Ins", 0x5200},
    {"Del", 0x5300},
    {"Ctrl-Left", 0x7300},
    {"Ctrl-Right", 0x7400},
    {"Ctrl-End", 0x7500},
    {"Ctrl-PgDn", 0x7600},
    {"Ctrl-Home", 0x7700},
    {"Ctrl-PgUp", 0x8400},
    {"Enter", 0x1C0D},
    {"Esc", 0x011B},
    {"Backspace", 0x0E08},
    {"Ctrl-Backspace", 0x0E7F},
    {"Tab", 0x0F09},
    {"Shift-Tab", 0x0F00},
    {"Space", 0x3920},
    {"Ctrl-Enter", 0x1C0A},
    {"Ctrl-R", 0x1312},
    {"Ctrl-A", 0x1E01},
    {"Ctrl-Z", 0x2C1A},
    {"Ctrl-C", 0x2E03},
    {"Alt-X", 0x2D00},
    {"Alt-1", 0x7800},
    {"Alt-9", 0x8000},
    {"Alt-0", 0x8100},
    {"Alt--", 0x8200},
    {"Alt-=", 0x8300},
    {"Ctrl-Break", 0x0000},
    {"Ctrl-2", 0x0300},
    {"Ctrl-[", 0x1A1B},
    // other spellings and any case
    {"Return", 0x1C0D},
    {"escape", 0x011B},
    {"PAGEDOWN", 0x5100},
    {"alt-x", 0x2D00},
    {"ctrl-r", 0x1312},
    {"shift-f8", 0x5B00},
};

TEST(BiosKeys, names_give_the_codes_of_a_pc_keyboard) {
  for (const NamedKey& k : kPcCodes) {
    auto c = key_by_name(k.name);
    // Stops the test here, since the next line would read an empty optional.
    ASSERT_TRUE(c.has_value()) << k.name;
    EXPECT_EQ(*c, k.code) << k.name;
  }
}

TEST(BiosKeys, alt_letters_and_digits_follow_the_alt_key_table) {
  // The 36 scan codes of Alt-A..Alt-Z, Alt-1..Alt-9, Alt-0 that programs search by character.
  const uint8_t kAltTable[36] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x78,
                                 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81};
  for (int i = 0; i < 36; ++i) {
    // Indices 0 to 25 are letters, 26 to 34 the digits 1 to 9, and 35 is 0. For i = 27 this gives
    // '2', whose table entry 0x79 becomes code 0x7900 with an empty character byte.
    const char ch = i < 26 ? char('A' + i) : i < 35 ? char('1' + i - 26) : '0';
    auto c = alt_char(ch);
    ASSERT_TRUE(c.has_value()) << ch;
    EXPECT_EQ(*c, uint16_t(kAltTable[i] << 8)) << "Alt-" << ch;
    EXPECT_EQ(key_by_name(std::string("Alt-") + ch), c);
    if (i < 26) {
      EXPECT_EQ(alt_char(char('a' + i)), c) << "lower case " << ch;
    }
  }
}

TEST(BiosKeys, ctrl_letters_carry_the_letters_scan_code) {
  for (char ch = 'A'; ch <= 'Z'; ++ch) {
    auto ctrl = ctrl_letter(ch);
    ASSERT_TRUE(ctrl.has_value());
    EXPECT_EQ(*ctrl & 0xFF, ch - 'A' + 1) << ch;
    // Ctrl and Alt differ only in the low byte: R is the 18th letter, so Ctrl-R is 0x1312 and
    // Alt-R 0x1300.
    EXPECT_EQ(*ctrl >> 8, *alt_char(ch) >> 8) << ch;
  }
  EXPECT_FALSE(ctrl_letter('1').has_value());
}

TEST(BiosKeys, every_printable_character_has_its_key) {
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    auto c = char_key(uint8_t(ch));
    ASSERT_TRUE(c.has_value()) << ch;
    EXPECT_EQ(*c & 0xFF, ch);
    EXPECT_NE(*c >> 8, 0) << ch;
  }
  // Shift does not change the scan code.
  EXPECT_EQ(*char_key('a'), 0x1E61);
  EXPECT_EQ(*char_key('A'), 0x1E41);
  EXPECT_EQ(*char_key('1'), 0x0231);
  EXPECT_EQ(*char_key('!'), 0x0221);
  EXPECT_FALSE(char_key(0x09).has_value());
  EXPECT_FALSE(char_key(0x7F).has_value());
}

TEST(BiosKeys, the_bios_prefers_alt_then_ctrl_then_shift) {
  // Codes run on from F1: Ctrl-F1 is 0x5E00, so Ctrl-F3 is 0x6000, and Alt-F1 at 0x6800 puts
  // Alt-F3 at 0x6A00. The modifier that loses leaves no trace in the code.
  EXPECT_EQ(function_key(3, kCtrl | kShift), 0x6000);
  EXPECT_EQ(function_key(3, kAlt | kCtrl), 0x6A00);
  EXPECT_EQ(edit_key(EditKey::kLeft, kShift), 0x4B00);
  EXPECT_FALSE(function_key(11, kNone).has_value());
}

TEST(BiosKeys, unknown_names_are_refused) {
  for (const char* bad : {"", "F0", "F11", "Dwn", "Ctrl-1", "Alt-", "Hyper-X"}) {
    EXPECT_FALSE(key_by_name(bad).has_value()) << bad;
  }
}

TEST(BiosKeys, a_shown_name_reads_back_as_the_same_key) {
  for (const NamedKey& k : kPcCodes) {
    const std::string name = key_name(k.code);
    ASSERT_FALSE(name.empty()) << k.name;
    // Codes are compared, not names, because several spellings share a code: Return and Enter are
    // both 0x1C0D, and only one can come back.
    EXPECT_EQ(key_by_name(name), k.code) << name;
  }
  EXPECT_EQ(key_name(0x1E61), "'a'");
  // Scan code 0 marks a character typed by its number: 0x82 is 130.
  EXPECT_EQ(key_name(0x0082), "Alt-130");
  EXPECT_EQ(key_name(0xFFFF), "");
}

}  // namespace

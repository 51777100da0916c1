// Terminal bytes to BIOS key codes, with the sequences tmux, xterm and the Linux console send.
#include "pc/frontend/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::KeyDecoder;
using pc::TermKey;

// Feeds byte strings to a key decoder and compares the list of keys it appends. The two case
// tables run once with the bytes together and once byte by byte, and both must give the same keys,
// so the decoder has to keep a half-read sequence between calls to feed. A timeout call closes
// each of these runs: it settles what the bytes alone leave open, such as an ESC that may be the
// Esc key or the start of a sequence. Besides keys, the decoder reports a few commands, which have
// a kind of their own.
TermKey key(uint16_t code) {
  return TermKey{TermKey::Kind::kKey, code};
}
const TermKey kBreak{TermKey::Kind::kCtrlBreak, 0};
const TermKey kDiskChange{TermKey::Kind::kDiskChange, 0};
const TermKey kPrinterReady{TermKey::Kind::kPrinterReady, 0};

std::vector<TermKey> decode_whole(const std::string& bytes, uint8_t erase = 0x7F) {
  // A new decoder for each string, so that a pending ESC or a modifier from F11 cannot reach the
  // next case. The erase byte is the one the Backspace key sends: with 0x7F, byte 0x08 counts as
  // Ctrl-Backspace, and with 0x08 the two change places.
  KeyDecoder d(erase);
  std::vector<TermKey> out;
  d.feed(bytes, out);
  d.timeout(out);
  return out;
}

// The same bytes one at a time, as a slow terminal line delivers them.
std::vector<TermKey> decode_bytewise(const std::string& bytes, uint8_t erase = 0x7F) {
  KeyDecoder d(erase);
  std::vector<TermKey> out;
  for (char c : bytes) d.feed(std::string(1, c), out);
  // Called once, after the last byte; between bytes it would turn the ESC that opens a sequence
  // into an Esc key.
  d.timeout(out);
  return out;
}

struct Case {
  const char* what;
  // A std::string because Ctrl-Space arrives as a NUL byte, which would end a C string.
  std::string bytes;
  std::vector<TermKey> keys;
};

// What tmux 3.3a sends (TERM=screen) and what a PC gives for the same keys.
const Case kTmuxCases[] = {
    {"F1", "\x1bOP", {key(0x3B00)}},
    {"S-F1", "\x1b[1;2P", {key(0x5400)}},
    {"C-F1", "\x1b[1;5P", {key(0x5E00)}},
    {"M-F1", "\x1b[1;3P", {key(0x6800)}},
    {"F5", "\x1b[15~", {key(0x3F00)}},
    {"S-F5", "\x1b[15;2~", {key(0x5800)}},
    {"C-F5", "\x1b[15;5~", {key(0x6200)}},
    {"M-F5", "\x1b[15;3~", {key(0x6C00)}},
    {"F10", "\x1b[21~", {key(0x4400)}},
    {"M-F10", "\x1b[21;3~", {key(0x7100)}},
    {"Home", "\x1b[1~", {key(0x4700)}},
    {"End", "\x1b[4~", {key(0x4F00)}},
    {"PgUp", "\x1b[5~", {key(0x4900)}},
    {"PgDn", "\x1b[6~", {key(0x5100)}},
    {"Ins", "\x1b[2~", {key(0x5200)}},
    {"Del", "\x1b[3~", {key(0x5300)}},
    {"Up", "\x1b[A", {key(0x4800)}},
    {"Up, keypad transmit", "\x1bOA", {key(0x4800)}},
    {"C-Left", "\x1b[1;5D", {key(0x7300)}},
    {"C-Right", "\x1b[1;5C", {key(0x7400)}},
    {"S-Down", "\x1b[1;2B", {key(0x5000)}},
    {"BSpace", "\x7f", {key(0x0E08)}},
    {"Enter", "\r", {key(0x1C0D)}},
    {"M-x", "\x1bx", {key(0x2D00)}},
    {"M-X", "\x1bX", {key(0x2D00)}},
    {"M-1",
     "\x1b"
     "1",
     {key(0x7800)}},
    {"C-c", "\x03", {key(0x2E03)}},
    {"C-r", "\x12", {key(0x1312)}},
    {"C-S-F3", "\x1b[1;6R", {key(0x6000)}},
    {"S-F3", "\x1b[1;2R", {key(0x5600)}},
    {"BTab", "\x1b[Z", {key(0x0F00)}},
    {"Tab", "\t", {key(0x0F09)}},
    {"Escape", "\x1b", {key(0x011B)}},
    {"text", "aZ !", {key(0x1E61), key(0x2C5A), key(0x3920), key(0x0221)}},
};

// Other terminals' forms and the stand-ins.
const Case kOtherCases[] = {
    {"Ctrl-Backspace as ^H", "\x08", {key(0x0E7F)}},
    {"Ctrl-Backspace, modifyOtherKeys", "\x1b[27;5;127~", {key(0x0E7F)}},
    {"Ctrl-Backspace, CSI u", "\x1b[127;5u", {key(0x0E7F)}},
    {"Ctrl-Enter, modifyOtherKeys", "\x1b[27;5;13~", {key(0x1C0A)}},
    {"Alt-Shift-a, CSI u", "\x1b[97;4u", {key(0x1E00)}},
    {"Ctrl-j", "\n", {key(0x240A)}},
    {"Ctrl-Space", std::string(1, '\0'), {key(0x0300)}},
    {"Alt-Enter", "\x1b\r", {key(0x1C00)}},
    {"Alt-Backspace", "\x1b\x7f", {key(0x0E00)}},
    {"Linux console F1", "\x1b[[A", {key(0x3B00)}},
    {"Linux console F5", "\x1b[[E", {key(0x3F00)}},
    {"Linux console Shift-F1", "\x1b[25~", {key(0x5400)}},
    {"Linux console Shift-F8", "\x1b[34~", {key(0x5B00)}},
    {"xterm Home", "\x1b[H", {key(0x4700)}},
    {"xterm End", "\x1bOF", {key(0x4F00)}},
    {"rxvt Home", "\x1b[7~", {key(0x4700)}},
    {"SS3 with modifier", "\x1bO5P", {key(0x5E00)}},
    {"Ctrl-PgUp", "\x1b[5;5~", {key(0x8400)}},
    {"Meta as Alt", "\x1b[1;9P", {key(0x6800)}},
    {"keypad Enter", "\x1bOM", {key(0x1C0D)}},
    {"keypad 0", "\x1bOp", {key(0x0B30)}},
    {"UTF-8 e acute", "\xc3\xa9", {key(0x0082)}},
    {"UTF-8 box corner", "\xe2\x94\x8c", {key(0x00DA)}},
    {"UTF-8 not in the code page", "\xe2\x82\xac", {}},
    {"not UTF-8",
     "\xff"
     "a",
     {key(0x1E61)}},
    {"Ctrl-\\ is Ctrl-Break", "\x1c", {kBreak}},
    {"Pause is Ctrl-Break", "\x1b[57362u", {kBreak}},
    {"F12 is the disk change", "\x1b[24~", {kDiskChange}},
    {"Shift-F12 puts the printer right", "\x1b[24;2~", {kPrinterReady}},
    {"F11 then F5 is Alt-F5", "\x1b[23~\x1b[15~", {key(0x6C00)}},
    {"F11 twice then F5 is Ctrl-F5", "\x1b[23~\x1b[23~\x1b[15~", {key(0x6200)}},
    {"F11 three times cancels", "\x1b[23~\x1b[23~\x1b[23~\x1b[15~", {key(0x3F00)}},
    {"F11 then x is Alt-X", "\x1b[23~x", {key(0x2D00)}},
    {"F11 lasts for one key", "\x1b[23~xx", {key(0x2D00), key(0x2D78)}},
    {"Esc Esc", "\x1b\x1b", {key(0x011B), key(0x011B)}},
    {"Esc then Up", "\x1b\x1b[A", {key(0x011B), key(0x4800)}},
    {"ESC [ alone is Alt-[", "\x1b[", {key(0x1A00)}},
    {"cursor report is no key", "\x1b[24;80R", {}},
    {"device attributes reply is no key",
     "\x1b[?64;1;2c"
     "a",
     {key(0x1E61)}},
    {"focus report is no key", "\x1b[I", {}},
    {"broken sequence", "\x1b[1;\x01", {key(0x1E01)}},
    {"unfinished sequence at the end", "\x1b[15", {}},
};

TEST(KeyDecoder, tmux_keys_arrive_as_pc_codes) {
  // The number after the semicolon is one more than the modifier bits, Shift 1, Alt 2 and Ctrl 4.
  // So ESC [1;5P is 5 - 1 = 4, Ctrl-F1 (0x5E00), and ESC [1;6R is Ctrl and Shift on F3, where Ctrl
  // wins with 0x6000.
  for (const Case& c : kTmuxCases) EXPECT_EQ(decode_whole(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, other_terminal_forms_and_stand_ins) {
  // An empty key list is a result too: reports from the terminal, characters outside the code page
  // and a sequence cut off in its digits must give no key. F11 acts as a prefix for the next key
  // alone: once is Alt, twice Ctrl, and a third press cancels.
  for (const Case& c : kOtherCases) EXPECT_EQ(decode_whole(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, bytes_split_anywhere_decode_the_same) {
  for (const Case& c : kTmuxCases) EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << c.what;
  for (const Case& c : kOtherCases) EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, a_lone_esc_waits_for_the_timeout) {
  KeyDecoder d;
  std::vector<TermKey> out;
  d.feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  // Nothing has come out yet; pending is how a caller learns that bytes are held back and a
  // timeout may be needed.
  EXPECT_TRUE(d.pending());
  d.feed("[", out);
  EXPECT_TRUE(out.empty());
  d.feed("A", out);  // the sequence goes on in time: Up, not Esc
  EXPECT_EQ(out, std::vector<TermKey>{key(0x4800)});
  EXPECT_FALSE(d.pending());
  out.clear();
  d.feed("\x1b", out);
  d.timeout(out);
  EXPECT_EQ(out, std::vector<TermKey>{key(0x011B)});
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, a_terminal_that_erases_with_ctrl_h) {
  EXPECT_EQ(decode_whole("\x08", 0x08), std::vector<TermKey>{key(0x0E08)});
  EXPECT_EQ(decode_whole("\x7f", 0x08), std::vector<TermKey>{key(0x0E7F)});
}

TEST(KeyDecoder, terminfo_sequences_come_first) {
  KeyDecoder d;
  // The added sequence begins with the same three bytes as the built-in ESC [ Q, so the decoder
  // must wait for the fourth. With ~ it is F9, 0x3B00 + 0x0800 = 0x4300; without it, the timeout
  // falls back to the shorter match.
  d.add_sequence("\x1b[Q~", pc::Press{pc::Press::Kind::kFunction, 9, 0});
  std::vector<TermKey> out;
  d.feed("\x1b[Q~\x1b[Q", out);
  d.timeout(out);
  // The broken-off rest is the built-in CSI Q: F2.
  EXPECT_EQ(out, (std::vector<TermKey>{key(0x4300), key(0x3C00)}));
}

}  // namespace

// The PC's character set (code page 437) in Unicode, for showing video memory on a terminal
// and for typing characters that are not ASCII.
//
// Every one of the 256 codes has a glyph, so that no byte of video memory reaches a terminal
// as a control code: 01h-1Fh are the PC's graphic symbols (☺ ☻ ♥ ...), 7Fh is ⌂, FFh is a
// no-break space, and 00h shows as a blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character shown for a code (00h gives U+0020).
char32_t cp437_to_unicode(uint8_t code);
// The same as UTF-8 text (one to three bytes).
std::string_view cp437_utf8(uint8_t code);
// The code of a Unicode character, when the character set has it (U+0020 is 20h).
std::optional<uint8_t> unicode_to_cp437(char32_t c);

// Text in the code page as UTF-8 for the host (a command line, a program's arguments): codes from
// 80h on become their characters; ASCII and control codes stay as they are.
std::string cp437_text_to_utf8(std::string_view text);

// For a terminal whose character set is not UTF-8: the printable ASCII character that stands
// in for a code (a letter without its accent, '+' for a box corner, '#' for a block, ...).
char cp437_ascii(uint8_t code);
// The character of the terminal's line-drawing set (VT100's alternate character set: 'q' a
// horizontal line, 'l' a top-left corner, 'a' a shade, ...) that draws a code, or 0 when the set
// has none for it. Double lines are drawn single.
char cp437_line_drawing(uint8_t code);

// Appends the UTF-8 form of a character (U+0000 to U+10FFFF).
void append_utf8(std::string& out, char32_t c);
// Decodes one UTF-8 character at the start of text. Returns the bytes it takes, 0 when the
// text ends inside the character (more bytes may come), or -1 for bytes that are no UTF-8.
int decode_utf8(std::string_view text, char32_t& out);

// Codes of the character set that the programs' screens draw with.
namespace glyph {
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kRightTriangle = 0x10;          // ►
constexpr uint8_t kLeftTriangle = 0x11;           // ◄
constexpr uint8_t kUpArrow = 0x18;                // ↑
constexpr uint8_t kDownArrow = 0x19;              // ↓
constexpr uint8_t kSingleHorizontal = 0xC4;       // ─
constexpr uint8_t kSingleVertical = 0xB3;         // │
constexpr uint8_t kSingleDownJoin = 0xC2;         // ┬
constexpr uint8_t kSingleRightJoin = 0xC3;        // ├
constexpr uint8_t kSingleBottomLeft = 0xC0;       // └
constexpr uint8_t kDoubleVertical = 0xBA;         // ║
constexpr uint8_t kDoubleTopRight = 0xBB;         // ╗
constexpr uint8_t kDoubleBottomRight = 0xBC;      // ╝
constexpr uint8_t kDoubleBottomLeft = 0xC8;       // ╚
constexpr uint8_t kDoubleTopLeft = 0xC9;          // ╔
constexpr uint8_t kDoubleUpJoin = 0xCA;           // ╩
constexpr uint8_t kDoubleDownJoin = 0xCB;         // ╦
constexpr uint8_t kDoubleRightJoin = 0xCC;        // ╠
constexpr uint8_t kDoubleHorizontal = 0xCD;       // ═
constexpr uint8_t kDoubleCross = 0xCE;            // ╬
constexpr uint8_t kDoubleLeftJoin = 0xB9;         // ╣
constexpr uint8_t kDoubleSingleRightJoin = 0xC7;  // ╟ (a single line out of a double one)
constexpr uint8_t kDoubleSingleLeftJoin = 0xB6;   // ╢
}  // namespace glyph

}  // namespace pc

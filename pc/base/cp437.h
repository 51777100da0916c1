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

// Appends the UTF-8 form of a character (U+0000 to U+10FFFF).
void append_utf8(std::string& out, char32_t c);
// Decodes one UTF-8 character at the start of text. Returns the bytes it takes, 0 when the
// text ends inside the character (more bytes may come), or -1 for bytes that are no UTF-8.
int decode_utf8(std::string_view text, char32_t& out);

}  // namespace pc

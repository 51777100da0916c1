// The screen as text files, for headless runs and tests.
//
// Text dump: 25 lines, each of the 80 characters of a screen row in UTF-8 (code page 437 to
// Unicode for all 256 codes, 00h as a blank), trailing blanks kept, each line ended by "\n".
//
// Attribute dump: 25 lines, each of 80 attributes of a row as two upper-case hexadecimal
// digits with nothing between them (160 characters, "1F1F1F70..."), each line ended by "\n".
// Cell (row r, column c), both from 0, is at characters 2c and 2c+1 of line r.
#pragma once

#include <optional>
#include <string>

#include "pc/bios/video.h"

namespace pc {

std::string screen_text(const ScreenView& view);
std::string screen_attributes(const ScreenView& view);

// Writes the dumps that are asked for. False with a message when a file cannot be written.
bool write_screen_dumps(const ScreenView& view, const std::optional<std::string>& text_file,
                        const std::optional<std::string>& attr_file, std::string& error);

}  // namespace pc

// The line editor's flags, results and names: what callers of `edit_line` pass and get back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/edit_buffer.h"

namespace screen {

// Flags of `edit_line` (bits).
namespace edit_flag {
constexpr uint8_t kSpace = 0x01;         // SPACE is a character; without it SPACE is ignored
constexpr uint8_t kRecall = 0x02;        // Ctrl-R recalls the destination's contents
constexpr uint8_t kUpperCase = 0x04;     // ordinary keys are upper-cased
constexpr uint8_t kFileNameMode = 0x08;  // F2, F4, F6 type the highlighted name; F3, F8; movement
constexpr uint8_t kStartWithDestination = 0x10;  // the edit starts with the destination's text
constexpr uint8_t kHighlightField = 0x20;        // the field's cells get colour class 0 first
}  // namespace edit_flag

// A File entry's name as the directory keeps it: 8 characters of name and 3 of extension,
// blank-padded.
constexpr int kEntryNameLength = 8;
constexpr int kEntryExtensionLength = 3;
using EntryName = std::array<char, kEntryNameLength + kEntryExtensionLength>;

// How an edit ended.
enum class EditEnd : uint8_t {
  kReturn,   // the text is in the destination
  kEsc,      // the destination is unchanged; the ESC flag is set
  kGoToDos,  // F8 in file-name mode: as RETURN, and the go-to-DOS flag is set
};

// A name part as it is typed into the DOS command line: as it is when it holds only characters
// that the command interpreter takes literally, else quoted so that it stays one literal word.
std::string quote_for_command_line(const std::string& part);

}  // namespace screen

// The Print command: files sent raw to the printer on LPT1, the file listing of the main
// screen, and the directory map as plain ASCII, one character at a time through the BIOS
// printer service, with the printer's problems put to the user.
#pragma once

#include <cstdint>

#include "tvn/listing/file_entry.h"

namespace tvn {

struct Program;

// What is printed; modes 2 and 3 tell of printer problems in a message box, 0 and 1 on the
// Message line.
enum class PrintMode : uint8_t { kHighlighted = 0, kTagged = 1, kMap = 2, kListing = 3 };

// The printer state, kept in the DOS error state's byte so that every loop that stops on a DOS
// error stops on an unsolved printer problem too.
namespace printer_state {
constexpr uint8_t kReady = 0;
constexpr uint8_t kBusy = 1;  // busy or out of paper: the status read before a character
constexpr uint8_t kTimeOut = 2;
constexpr uint8_t kIoError = 3;
constexpr uint8_t kOutOfPaper = 4;
}  // namespace printer_state

// The state of one Print command.
struct PrintState {
  PrintMode mode = PrintMode::kHighlighted;
  bool status_first = true;  // read the status before the next character
  bool abort = false;        // ESC at a printer or read problem or at the pause question
};

constexpr int kPrintLineSize = 80;

// One line of the directory listing, NUL-terminated in `out` (kPrintLineSize + 1 bytes): the
// dotted name in 16 characters; "<DIRECTORY>" or the size in 11, padded to 15; a date word
// other than 0 as " m- d-yy" padded to 14; a time word other than 0 as " h:mma " padded to 9.
void format_listing_line(const FileEntry& e, char* out);

// A line of the map made printable, in place: trailing blanks cut, NUL bytes inside become
// blanks, the line-drawing characters become ASCII ("`" for a corner, "|" for a vertical, "|"
// and "-" after it for a tee, "-" for a horizontal). `length` is the line's length in bytes;
// returns the new length.
int make_printable(char* line, int length);

// The command on the menu bar.
void print_command(Program& p);

// Sends one character (through every printer problem the user chooses to put right); false
// when the user gave up (the abort flag is then set).
bool print_character(Program& p, uint8_t character);

}  // namespace tvn

// The Print command's window: files sent raw to the printer on LPT1, the file listing of the
// main screen, and the directory map as plain ASCII, through the print engine
// (tvn/print/print_engine.h), with the printer's problems, a failed read and the pause put to
// the user.
#pragma once

#include <cstdint>

#include "tvn/print/print_engine.h"

namespace tvn {

struct Program;

// The command on the menu bar.
void print_command(Program& p);

// Sends one character through every printer problem the user chooses to put right; false when
// the user gave up (the abort flag is then set).
bool print_character(Program& p, uint8_t character);

}  // namespace tvn

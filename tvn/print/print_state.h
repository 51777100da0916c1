// The state of one Print command, which the program holds from this header alone; the engine
// that prints is tvn/print/print_engine.h.
#pragma once

#include <cstdint>

namespace tvn {

// What is printed; modes 2 and 3 tell of printer problems in a message box, 0 and 1 on the
// Message line.
enum class PrintMode : uint8_t { kHighlighted = 0, kTagged = 1, kMap = 2, kListing = 3 };

// The state of one Print command.
struct PrintState {
  PrintMode mode = PrintMode::kHighlighted;
  bool status_first = true;  // read the status before the next character
  bool abort = false;        // ESC at a printer or read problem or at the pause question
};

}  // namespace tvn

// TVCOLOR, the colour setup of TVN: shows TVN's main screen in the colours of TVN.EXE with a
// colour selection box, lets the user change the colour table of the display in use, and saves
// both tables into TVN.EXE with ENTER. ESC leaves TVN.EXE untouched.
//
// TVN.EXE is the one in the program's own directory, which DOS names after the environment
// (DOS 3 and later); without that name, the one in DOS's current directory.
//
// Exit codes: 0 after ENTER (saved) and after ESC (nothing changed); 1 when TVN.EXE cannot be
// read or written (a message says so and waits for a key).
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace tvcolor {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

// The program as DOS loads it: a .COM program in one 64 KB segment after its PSP.
constexpr uint16_t kCodeParagraphs = 0;
constexpr uint16_t kLoadParagraphs = 0x1000;

int run(pc::Machine& m);

}  // namespace tvcolor

// What terminfo knows about the terminal in use: the strings to enter and leave full-screen
// use, and the sequences of its keys. Kept apart because <term.h> defines many macros.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pc {

struct TerminfoKeys {
  std::string enter_screen;  // smcup (empty when terminfo has none)
  std::string leave_screen;  // rmcup
  int colours = -1;          // colors; -1 when terminfo does not say (a monochrome terminal)
  std::string line_drawing_on, line_drawing_off, line_drawing_chars;  // smacs, rmacs, acsc
  std::string line_drawing_enable;  // enacs: makes the set reachable (before smacs works)
  // Key capability name ("kf1", "khome", "kcuu1", ...) and the bytes the key sends.
  std::vector<std::pair<std::string, std::string>> keys;
};

// Reads the terminfo entry of $TERM for the terminal on fd. False when there is none (an
// unknown or unset TERM); the front end then uses the common ANSI forms alone.
bool load_terminfo(int fd, TerminfoKeys& out);

}  // namespace pc

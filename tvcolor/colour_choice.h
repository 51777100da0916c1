// The colour choice of TVCOLOR: the table being edited (the monochrome one on a monochrome
// adapter, the colour one otherwise) and what each colour selection key does to it.
//
// F1 to F10 come in pairs, one pair per colour class: the first key of a pair steps the class's
// text colour on (0 to 15), the second its background (0 to 7); with Shift they step back.
// A colour equal to the other half of the attribute is skipped, so no class becomes
// unreadable. The blink bit stays clear. D sets the table back to black and white.
#pragma once

#include <cstdint>

#include "config/colour_tables.h"

namespace tvcolor {

struct ColourChoice {
  config::ColourTables tables;
  bool mono = false;  // editing the monochrome table
  config::ColourTable& edited() { return mono ? tables.mono : tables.colour; }
  const config::ColourTable& edited() const { return mono ? tables.mono : tables.colour; }
};

// A BIOS key code (scan code high, ASCII low). True when the key changed the choice.
bool apply_key(ColourChoice& c, uint16_t key);

}  // namespace tvcolor

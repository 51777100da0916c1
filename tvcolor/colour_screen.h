// TVCOLOR's screen: TVN's main screen, painted in the colours being chosen with a few sample
// files, and the colour selection box in its lower right corner.
#pragma once

#include "screen/display.h"
#include "tvcolor/colour_choice.h"

namespace tvcolor {

// The box: rows and columns of its frame (1-based, inclusive).
constexpr int kBoxTop = 13, kBoxLeft = 45, kBoxBottom = 24, kBoxRight = 80;

// Paints the whole screen for the choice as it stands.
void paint_colour_screen(screen::Screen& scr, const ColourChoice& choice);

// A message on the bottom row, over the legend and the frame, for the program's refusals.
void show_message(screen::Screen& scr, const char* text);

}  // namespace tvcolor

// Colour classes: five digits that stand for the five attributes of the chosen colour table.
#pragma once

#include <array>
#include <cstdint>

#include "config/colour_tables.h"

namespace screen {

enum class ColourClass : uint8_t {
  kHighlight = 0,    // highlight bar, selected menu item, fields, values of the status screen
  kFrame = 1,        // box frames, separators, the Message line
  kLabel = 2,        // labels, headings, banner lines
  kNormal = 3,       // ordinary text, clearing, the attribute at rest, the border
  kDescription = 4,  // the description line under the menu bar
};

constexpr int kColourClasses = 5;
using ColourTable = std::array<uint8_t, kColourClasses>;

// What both colour tables hold until the colour-setup program changes them: black and white.
constexpr ColourTable kDefaultColourTable = config::kDefaultColours;

// The BIOS's own attribute for text: light grey on black.
constexpr uint8_t kPlainAttribute = 0x07;

constexpr int class_index(ColourClass c) {
  return int(c);
}
constexpr uint8_t class_digit(ColourClass c) {
  return uint8_t('0' + int(c));
}

}  // namespace screen

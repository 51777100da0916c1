// Screen templates: the 2000 characters of a screen, row by row, followed by one ASCII digit
// "0" to "4" per cell naming the cell's colour class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/colour.h"
#include "screen/layout.h"

namespace screen {

constexpr int kTemplateBytes = 2 * kCells;  // 4000
using Template = std::array<uint8_t, kTemplateBytes>;

// Index of the character of (row, column) in a template; its class digit is kCells further on.
constexpr int template_index(int row, int column) {
  return (row - 1) * kColumns + (column - 1);
}

constexpr uint8_t template_char(const Template& t, int row, int column) {
  return t[size_t(template_index(row, column))];
}
constexpr int template_class(const Template& t, int row, int column) {
  return t[size_t(kCells + template_index(row, column))] - '0';
}

// The two templates as TVN stores them in its data.
const Template& main_screen_template();
const Template& status_screen_template();

// Turns a template into 4000 bytes of character and attribute cells through the attributes of
// the five colour classes. `cells` may be the template itself (converted in place).
void convert_template(const Template& source, const ColourTable& classes, uint8_t* cells);

}  // namespace screen

/*
 * Turns a key code into a change of the table that edited() selects. apply_key sorts the key into
 * reset, step on, step back or ignored, and leaves the arithmetic on the attribute byte to step.
 * Its result tells the caller whether a repaint is needed.
 */
#include "tvcolor/colour_choice.h"

#include "screen/keys.h"

namespace tvcolor {

namespace {

constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundMask = 0x70;
constexpr int kBackgroundShift = 4;
constexpr int kForegrounds = 16, kBackgrounds = 8;
constexpr int kKeysPerClass = 2;

// Moves at least once, then again while both halves are equal: text 0 on background 1 steps on to
// 2. Adding the count first keeps a step back from 0 in range: (0 - 1 + 16) % 16 = 15.
uint8_t step(uint8_t attribute, bool background, int direction) {
  int fg = attribute & kForegroundMask;
  int bg = (attribute & kBackgroundMask) >> kBackgroundShift;
  do {
    if (background) {
      bg = (bg + direction + kBackgrounds) % kBackgrounds;
    } else {
      fg = (fg + direction + kForegrounds) % kForegrounds;
    }
  } while (fg == bg);
  return uint8_t(fg | (bg << kBackgroundShift));
}

}  // namespace

bool apply_key(ColourChoice& c, uint16_t key) {
  const uint8_t scan_code = uint8_t(key >> 8), ascii = uint8_t(key);
  if (ascii == 'D' || ascii == 'd') {
    const bool changed = c.edited() != config::kDefaultColours;
    c.edited() = config::kDefaultColours;
    return changed;
  }
  if (ascii != 0) return false;
  int index = 0, direction = 1;
  if (scan_code >= screen::scan::kF1 && scan_code <= screen::scan::kF10) {
    index = scan_code - screen::scan::kF1;
  } else if (scan_code >= screen::scan::kShiftF1 && scan_code <= screen::scan::kShiftF10) {
    index = scan_code - screen::scan::kShiftF1;
    direction = -1;
  } else {
    return false;
  }
  // F6 gives index 5: class 5 / 2 = 2, and the odd remainder selects the background.
  uint8_t& attribute = c.edited()[size_t(index / kKeysPerClass)];
  attribute = step(attribute, index % kKeysPerClass == 1, direction);
  return true;
}

}  // namespace tvcolor

// A machine for the screen layer's tests: no terminal, virtual time, and a Screen set up as
// start-up sets it up.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "screen/display.h"
#include "support/test_machine.h"

namespace screen_test {

struct MachineSpec {
  bool mono = false;
  int video_mode = -1;  // the entry mode, when not the adapter's default
};

inline std::unique_ptr<pc::Machine> make_machine(const MachineSpec& spec = {}) {
  pc::Options options;
  options.mono = spec.mono;
  if (spec.video_mode >= 0) options.video_mode = spec.video_mode;
  // A key script makes the machine's time virtual; the null front end never reads it.
  options.keys = "unused";
  return test::make_machine(options);
}

// A machine with its Screen, set up with the default colour tables.
struct Display {
  explicit Display(const MachineSpec& spec = {}) : machine(make_machine(spec)), screen(*machine) {
    screen.set_up_display(screen::kDefaultColourTable, screen::kDefaultColourTable);
    screen.use_class(screen::ColourClass::kNormal);
  }
  uint8_t char_at(int row, int column) {
    return *screen.video_memory(screen::cell_offset(row, column));
  }
  uint8_t attr_at(int row, int column) {
    return *screen.video_memory(screen::attribute_offset(row, column));
  }
  // The characters of columns first to last of a row.
  std::string text_at(int row, int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += char(char_at(row, c));
    return s;
  }
  std::unique_ptr<pc::Machine> machine;
  screen::Screen screen;
};

}  // namespace screen_test

// What the map screen keeps while it is shown, apart from its functions (map_window.h), so that
// the program object can hold it without seeing the map screen.
#pragma once

#include <array>
#include <cstdint>

#include "tvn/listing/listing.h"
#include "tvn/tree/map_state.h"

namespace tvn {

namespace map_screen {
constexpr int kLineWidth = map_line::kWidth;
}  // namespace map_screen

enum class MapHeader : uint8_t { kDirectory = 0, kCopy = 1, kMove = 2, kPrint = 3 };

// What the map screen keeps while it is shown.
struct MapScreenState {
  MapHeader header = MapHeader::kDirectory;
  bool directory_copy = false;  // a directory copy: no source path, no "to:", no clearing
  bool build_only = false;      // the line drawing fills `line` and writes nothing
  std::array<uint8_t, map_screen::kLineWidth> line{};
  char source_path[kPathSize + 1] = {};  // shown after "Copying from:" and the like
};

}  // namespace tvn

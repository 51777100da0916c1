// The destination on the directory map. Until the map screen is part of the program, the map
// offers nothing to choose from: the choice ends as ESC does.
#include "tvn/ops/destination.h"

#include "tvn/app/program.h"

namespace tvn {

bool choose_destination_on_map(Program& p, MapPurpose purpose, const char* title) {
  (void)p, (void)purpose, (void)title;
  return false;
}

bool map_current_directory(Program& p, char drive, char out[68]) {
  (void)p, (void)drive, (void)out;
  return false;
}

}  // namespace tvn

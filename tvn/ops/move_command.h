// The Move command: the highlighted file or the tagged files renamed into another directory of
// the same drive, chosen on the directory map.
#pragma once

#include <cstdint>

#include "tvn/dos/outcome.h"

namespace tvn {

struct Program;

// The pause after a file that cannot be moved.
constexpr uint32_t kCannotMovePauseMs = 1000;

// The Move command of the menu bar (its letter M).
void move_command(Program& p);

// Renames the run's current File entry into the destination directory on the same drive; a
// moved entry leaves the list. A name that exists there is reported with a pause and passed
// over; a vanished source ends the command.
Outcome move_one_file(Program& p);

}  // namespace tvn

// Copy Directory: whole tagged directories of the list's drive into the same paths on another
// drive.
#pragma once

namespace tvn {

struct Program;

// Copy Directory: the directories tagged on the map of the list's drive, each with its files
// that match the search specification and the search attribute set, into the same paths on
// another drive, parents made there as needed.
void copy_directories(Program& p);

}  // namespace tvn

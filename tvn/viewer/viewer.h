// The View command: the highlighted file on the whole screen as text or as a hexadecimal dump,
// paged, scrolled line by line or automatically, with its filters. Find views the files it finds
// through view_found_file.
#pragma once

#include <cstdint>

#include "tvn/viewer/viewer_state.h"

namespace tvn {

struct Program;
struct FileEntry;

namespace viewer_text {
constexpr char kTitle[] = "View Files";
constexpr char kDirectory[] = "You cannot view a directory";
constexpr char kCannotOpen[] = "Cannot open the highlighted file";
}  // namespace viewer_text

void view_command(Program& p);
// The file `e` of the directory `directory` (a DOS path); the caller saves and restores the
// screen.
void view_found_file(Program& p, const char* directory, const FileEntry& e);

}  // namespace tvn

// The Copy command: the highlighted file or the tagged files to a directory of another drive (by
// its letter) or of any drive (on the directory map), each file shown in the progress column of
// the operation screen while it is worked on; and its parts that Copy Directory uses.
#pragma once

#include <cstdint>

namespace tvn {

struct Program;

// The Copy command of the menu bar (its letter C).
void copy_command(Program& p);

// The Copy command's box: "Copy <item> Files" and the destination drive's letter. 0 when the
// command ends there: ESC, a drive the Drive table does not know ("Invalid drive."), or the
// letter `refused` ("The destination is the same as the source."). A directory copy passes the
// list's drive as `refused`, and `from_list` set: a list that has no drive yet (no directory was
// read into its window) has nothing to copy from, and every answer gives "Invalid drive.".
char ask_destination_drive(Program& p, int item, char refused, bool from_list = false);
// "Overwrite existing files of the same name on drive X?": Y, N (RETURN echoes as N) or ESC.
uint8_t ask_overwrite_all(Program& p, char drive);

}  // namespace tvn

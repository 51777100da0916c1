// TVN's side of the resident signature stub: the drive change flags that programs run from the
// DOS command line set (the stub's layout is config/signature_stub.h).
#pragma once

#include "config/signature_stub.h"

namespace tvn {

struct Program;
// TVN clears all 128 flags before each run from the DOS command line and reads the first 26
// after it; it never sets them itself.
void clear_drive_change_flags(Program& p);
bool drive_change_flag(Program& p, int drive);

}  // namespace tvn

// What a command on several files keeps while it runs (which File entry is being worked on, what
// the progress column shows, a directory copy's place on the map, the last refusal), apart from
// the functions of the operation screen (operations.h), so that the program object can hold it
// without seeing them.
#pragma once

#include <cstdint>

#include "tvn/dos/dos_calls.h"
#include "tvn/listing/file_entry.h"

namespace tvn {

enum class OperationMode : uint8_t { kHighlighted, kTagged, kDirectory };

struct OperationState {
  OperationMode mode = OperationMode::kHighlighted;
  int current = kNoIndex;     // display position of the current File entry
  int last_shown = kNoIndex;  // display position of the last name in the progress column
  // 0 outside a directory copy; 1 once its first directory is chosen, 2 from the second on.
  uint8_t directory_copy_phase = 0;
  // A directory copy: the map node being copied (kNoIndex: none left), whether one was chosen,
  // and what the copy puts back at its end: the destination drive's current directory and the
  // directory the list showed.
  int copy_node = kNoIndex;
  bool directory_chosen = false;
  char destination_was[kPathSize + 1] = {};
  char list_was[kPathSize + 1] = {};
  // The last refusal of the run (null: none), which the message line keeps when the run ends:
  // its reason and, where the message names it, the file.
  const char* refusal = nullptr;
  char refused_name[kDottedNameSize] = {};
  // Attribute's masks for the files of its run: (old AND clear) OR set.
  uint8_t clear_mask = 0xFF, set_mask = 0x00;
};

}  // namespace tvn

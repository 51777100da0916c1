// What tagging keeps for the program, apart from its functions (tagging.h), so that the program
// object can hold it without seeing them.
#pragma once

namespace tvn {

// The retag-mark flag: while it is set, untagging an entry leaves the retag mark instead of
// kUntagged. Copy, Rename, Attribute and Print set it while they work through their tagged files
// and clear it at their end; the Tag command clears it at its start.
struct TagState {
  bool retag_marks = false;
};

}  // namespace tvn

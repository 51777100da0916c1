// The run of a command through its files: the highlighted File entry, or the tagged ones in list
// order, each worked on by the command's own step, with the user asked between files whether to
// stop. Nothing here draws; the talk does.
#pragma once

#include <functional>

#include "tvn/dos/outcome.h"

namespace tvn {

struct EntryPool;
struct FileEntry;
struct Listing;

// How a run asks and tells between its files.
class RunTalk {
 public:
  virtual ~RunTalk() = default;
  // Before each file: true when the user stops the run (ESC).
  virtual bool stop_asked() = 0;
  // After a file that goes on, when more are to come: the next tagged File entry becomes the
  // current one. False when no tagged entry follows.
  virtual bool next_file() = 0;
};

// How a run through the files ended: the files processed (the one that stopped it included) and
// the outcome of the last of them.
struct RunEnd {
  int processed = 0;
  Outcome last;
};

// Works through `count` files with `one`: a stop asked for before a file ends the run as stopped,
// and so does an outcome that does not go on.
RunEnd run_files(int count, RunTalk& talk, const std::function<Outcome()>& one);

// The display position of the next tagged entry of the listing after `position` (kNoIndex: from
// its first entry on), or kNoIndex when none follows.
int next_tagged_after(EntryPool& pool, const Listing& listing, int position);
// The File entry at a display position of the listing; null when the position is not one of its.
FileEntry* entry_of_listing(EntryPool& pool, const Listing& listing, int position);

}  // namespace tvn

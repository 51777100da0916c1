// Find's engine: the walk of a drive for the files whose names match a pattern, with what the user
// chose at each match. It draws nothing: it tells its talk of each directory searched and each
// match, lets it look at the keyboard (to pause the report or stop the walk) and, when pausing
// at matches, asks what to do with the match (go on, jump to its directory, view it, erase it or
// stop). It returns what the walk came to.
#pragma once

#include <cstdint>

#include "tvn/dos/dos_calls.h"
#include "tvn/dos/outcome.h"
#include "tvn/listing/file_entry.h"
#include "tvn/menu/pattern_prompt_state.h"

namespace tvn {

struct Core;
struct Listing;

// What the user does with a match when Find pauses at it.
enum class FindChoice : uint8_t { kContinue, kJump, kView, kErase, kStop };

class FindTalk {
 public:
  virtual ~FindTalk() = default;
  // A look at the keyboard between steps of the walk, where the user may pause the report or
  // ask to stop (false). Once asked, the walk stops at its next step that can: before the next
  // directory or after the next match.
  virtual bool keep_going() = 0;
  // The directory `path` is searched next.
  virtual void searching(const char* path) = 0;
  // A file of that directory matches: its name in 8.3 form.
  virtual void found(const char* name) = 0;
  // Pausing at matches: what the user does with the match just found.
  virtual FindChoice choose() = 0;
  // The match `e` of `directory` in the viewer; the walk goes on afterwards where it was.
  virtual void view(const char* directory, const FileEntry& e) = 0;
  // The match was erased (`ok`), or DOS refused it.
  virtual void erased(bool ok) = 0;
};

// The pattern as Find searches for it: "*.*" for an empty pattern, ".*" behind a name without an
// extension, and a name longer than 8 characters cut to 8 in front of its extension. `typed`
// holds at most 12 characters; the result always fits the 13 bytes.
void normalise_find_pattern(const char* typed, char out[kPatternTextSize]);

struct FindRequest {
  const char* pattern = "*.*";  // as normalise_find_pattern gives it
  bool pause = true;            // ask at every match what to do with it
};

struct FindResult {
  // Done: the whole drive was searched; stopped: the user asked (ESC, or J); critical: a
  // failing medium (its message is left unreported for the window); failed: no drive.
  Outcome outcome;
  bool found_any = false;
  bool erased = false;  // a file was erased (and no jump chosen): the file list is read again
  bool jump = false;    // J at a match: its directory and its 11-character name
  char directory[kPathSize + 1] = {};
  uint8_t name[entry::kNameAndExtensionSize] = {};
  uint32_t directories_read = 0;
};

// Walks the drive of `where` (a listing whose path names the drive; its path holds the directory
// being searched during the walk and the last one searched afterwards). The directory map is not
// touched.
FindResult find_files(Core& c, Listing& where, const FindRequest& request, FindTalk& talk);

}  // namespace tvn

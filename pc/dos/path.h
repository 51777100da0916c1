// DOS's name normaliser, the attribute rule of searches and the FCB name parser of 29h, free of
// any machine state so that they can be tested alone (the 8.3 name forms: pc/base/dos_names.h).
//
// A program path ("c:..\dos/Tvn     .exe") becomes a drive number and a list of canonical
// components ("DOS", "TVN.EXE"): upper case, no blanks, at most 8 + 3 characters, with "." and
// ".." applied against the drive's current directory. The FCB form of a name is the 11 blank-
// padded characters that DOS keeps in directory entries and in file control blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/base/dos_names.h"
#include "pc/dos/dos.h"
#include "pc/drives/drive.h"

namespace pc {

// What the normaliser needs to know of the drives.
struct PathEnvironment {
  int current_drive = 2;                              // 0 = A
  std::function<bool(int)> mounted;                   // a drive letter that exists
  std::function<std::string(int)> current_directory;  // "DOS\UTIL", "" for the root
};

// Resolves a NUL-terminated program path. Returns 0, or 15 for a drive that does not exist,
// 3 for a path DOS refuses (an illegal character or a misplaced dot in a directory name, an
// empty directory name, a path longer than kMaxPathAfterRoot characters after "X:\"), 2 for a
// final name DOS refuses. allow_wildcards lets the final name hold "?" and "*" (kept as they are).
// The names are written over those out.path held, reusing their buffer capacity; after an error
// out.path holds nothing of use.
uint16_t normalise_path(const char* path, const PathEnvironment& env, bool allow_wildcards,
                        ResolvedPath& out);

// DOS's attribute rule of find first and next: does an entry with attributes `entry` belong to a
// search with attributes `search`? Normal files always; hidden, system and directory entries
// only when asked for; the volume label only when the search asks for it alone (08h).
bool search_admits(uint8_t search, uint8_t entry);

// 29h: parses a file name into an FCB's drive, name and extension. Mode bits: 01h skip leading
// separators, 02h keep the FCB's drive when none is given, 04h keep its name, 08h keep its
// extension. `drive_exists` says whether a drive number (1 = A) is valid. Returns AL: 0 no
// wildcards, 1 wildcards, FFh invalid drive; `used` is the count of characters taken.
uint8_t parse_fcb_name(const char* text, uint8_t mode, uint8_t fcb[fcb::kSize],
                       const std::function<bool(int)>& drive_exists, int& used);

}  // namespace pc

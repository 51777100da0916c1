// Tagging: marks on the files of the current directory window, so that Copy, Move, Erase,
// Rename, Attribute and Print can work on several files at once. SPACE tags or untags the
// highlighted file; the Tag command tags all files, clears all tags, inverts them, tags the files
// that match a wildcard specification, or tags again the files that the last command on tagged
// files has processed (those that carry the retag mark).
//
// Invariant: a window's tagged count is the number of its entries whose tag is kTagged, and its
// tagged size their total size. Directories are never tagged in the file list.
#pragma once

#include <cstdint>
#include <span>

#include "tvn/listing/file_entry.h"
#include "tvn/listing/listing.h"
#include "tvn/listing/pattern.h"
#include "tvn/tag/tag_state.h"

namespace tvn {

struct Program;

// The items of the Tag command's sub-choice line, by the number the line returns.
enum class TagItem : uint8_t { kAll = 1, kClearAll = 2, kInvert = 3, kSeveral = 4, kRetag = 5 };

// The Help topic of Tag Several's prompt.
constexpr uint8_t kTagSeveralHelpTopic = 18;

// --- On a window and its entries ---------------------------------------------------------------
// The tag becomes kTagged and the window's tagged count and size grow by the entry. The old tag
// is not looked at: callers tag only entries that are not tagged.
void tag_entry(Listing& window, FileEntry& e);
// A tagged entry leaves the window's tagged count and size; the tag then becomes the retag mark
// when `retag_marks` is set, else kUntagged (also when it was the retag mark before).
void untag_entry(Listing& window, FileEntry& e, bool retag_marks);

// The entries of a listing in the order in which they were read (pool order).
std::span<FileEntry> window_entries(EntryPool& pool, const Listing& listing);

// The Tag command's items on one window (the retag-mark flag is clear while they run). Several
// takes a compiled pattern (11 positions, "?" for any character) and looks only at the name and
// extension.
void tag_all(Listing& window, std::span<FileEntry> entries);
void clear_all_tags(Listing& window, std::span<FileEntry> entries);
void invert_tags(Listing& window, std::span<FileEntry> entries);
void tag_matching(Listing& window, std::span<FileEntry> entries, const uint8_t* pattern);
void retag(Listing& window, std::span<FileEntry> entries);

// Whether the counts of a window hold the invariant over its entries.
bool tags_consistent(const Listing& window, std::span<const FileEntry> entries);

// --- In the program ------------------------------------------------------------------------------
// tag_entry and untag_entry on an entry of the current directory window, the latter with the
// program's retag-mark flag. The commands that work on tagged files call these.
void tag_entry(Program& p, FileEntry& e);
void untag_entry(Program& p, FileEntry& e);

// SPACE: tags or untags the highlighted file and moves the bar down one entry (on a directory
// it only moves the bar).
void tag_key(Program& p);

// The Tag command: its sub-choice line and the item chosen there.
void tag_command(Program& p);

}  // namespace tvn

// The map's engines of M and R: a directory made inside the selected one, the selected one
// removed. Each changes the disk through DOS, then edits the map in place as a scan would have
// built it and rewrites the drive's log file, so that no rescan is needed; and the check that
// the selected directory is where the map says before RETURN enters it. They draw nothing: the
// map window tells the user what they came to.
#pragma once

#include <cstdint>

namespace tvn {

struct Core;
struct DirectoryMap;
struct Listing;

// The typed name as a directory gets it: without a dot cut after 8 characters; with a dot after
// the eighth character, the dot and what follows moved up behind the eighth.
void shorten_directory_name(char* name);
// Would DOS take the name as the name of one directory? No separators, drive colons, wildcards
// or characters DOS refuses in names; a name part of 1 to 8 characters and at most one dot.
bool is_one_directory_name(const char* name);

// No node can be added to the map.
bool map_is_full(const DirectoryMap& map);

enum class MakeResult : uint8_t {
  kMade,          // the directory and its node: the node's path is in `where`
  kMapFull,       // the map holds 550 nodes: nothing was tried
  kNotAvailable,  // not one directory name, a path too long, or the path is not there
  kExists,        // a directory or file of that name is there
  kDiskFull,
  kCritical,  // a failing medium (one met by an absolute read is left unreported)
};

// Makes the directory `name` (as typed; shortened here) inside the map's selected directory. On
// success the node goes in among its sisters in name order, and `where` (the listing that names
// the map's drive) holds its path.
MakeResult make_directory_node(Core& c, DirectoryMap& map, Listing& where, char* name);

enum class RemoveResult : uint8_t {
  kRemoved,       // the directory and its node, with any subtree the node still had
  kRoot,          // the root is not removed: nothing was tried
  kNotAvailable,  // DOS has no such directory
  kNotEmpty,      // DOS refused it: files in it, hidden ones perhaps
  kCritical,
};

// Removes the map's selected directory. DOS's current directory of the drive, when it is the one
// to go, becomes the root first; the start-up directory, when it went, becomes its drive's root.
RemoveResult remove_directory_node(Core& c, DirectoryMap& map, Listing& where);

enum class NodePlace : uint8_t {
  kThere,     // the node's start sector holds the directory (always, read through DOS)
  kMoved,     // it does not: the disk changed since the map was made
  kCritical,  // the sector could not be read (left unreported)
};

// Read directly, is the selected node's directory where the map says: its start sector the
// first of a cluster whose first entry is "." naming that cluster (the root: the root's sector)?
// `where` names the map's drive; its geometry is read afresh.
NodePlace selected_node_place(Core& c, const DirectoryMap& map, Listing& where);

}  // namespace tvn

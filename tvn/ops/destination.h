// The destination of Copy and Move chosen on the directory map: the map screen in the command's
// mode with its two command lines, its keys, and the highlighted directory taken as the
// destination directory path.
#pragma once

#include <cstdint>

namespace tvn {

struct Program;

enum class MapPurpose : uint8_t { kCopy, kMove, kDirectoryCopy };

// Shows the map of the destination directory path's drive (loaded or scanned when it is not the
// one in memory) and lets the user choose. True when RETURN set the destination directory path;
// false after ESC.
bool choose_destination_on_map(Program& p, MapPurpose purpose, const char* title);

// The path of the directory that is current on a drive's map (loading or scanning it when it is
// not the map in memory); false when the drive has no map to give. After a critical error of the
// drive the DOS error state stays `critical`: the command ends.
bool map_current_directory(Program& p, char drive, char out[68]);

// After Copy, with log files kept: when choosing the destination left another drive's map in
// memory that holds only its root, the map of `noted` (the map drive before Copy) comes back,
// quietly, and the destination directory path names that drive again.
void map_check_after_copy(Program& p, char noted);

}  // namespace tvn

// The Erase command: the highlighted file or the tagged files deleted after ALT-E on the
// operation screen, and Find's erase of a file it has found.
#pragma once

#include <cstdint>

namespace tvn {

struct FileEntry;
struct Program;

namespace erase_text {
constexpr char kEraseFiles[] = "Erase Files";
constexpr char kNoDirectories1[] = "You can't erase directories -- use the";
constexpr char kNoDirectories2[] = "(R)emove command on the directory map.";
constexpr int kNoDirectoriesRow = 6;  // box lines of the two centred lines
constexpr char kErasing[] = "Erasing";
constexpr char kPrompt[] = "Press ALT-E to start erasing the file(s) listed, or ESC to stop ";
constexpr char kReadOnly[] = " is marked READ-ONLY -- cannot erase it";
constexpr char kDiskChanged[] = "Disk has been changed -- press any key to go to main menu";
constexpr char kFileErased[] = "File erased";
constexpr char kUnableToErase[] = "Error - unable to erase";
constexpr int kFoundResultColumn = 21;  // on Find's output line
}  // namespace erase_text

// The Erase command of the menu bar (its letter E): the highlighted file or the tagged files,
// after ALT-E on the operation screen.
void erase_command(Program& p);

}  // namespace tvn

// The directory moves of the command loop: change drive (F3, and with a preset answer the log-on
// at start-up and the second half of F5 and "."), enter the highlighted directory (F5) and go to
// the parent directory (".").
#pragma once

namespace tvn {

struct Program;

namespace change_drive_text {
constexpr char kTitle[] = "F3 - Change Disk Drive";
constexpr char kPrompt[] = "Enter letter of new disk drive: ";
constexpr int kPromptRow = 5;
constexpr int kPromptColumn = 5;
constexpr char kInvalidDrive[] = "Invalid drive.";
}  // namespace change_drive_text

// F3: asks for a drive letter and reads that drive's current directory.
void change_drive(Program& p);
// The same with the answer given: reads the directory that `DirectoryWindows::path_source` names
// (DOS's current directory of the drive, or the given path) into the window chosen for it.
void change_drive_to(Program& p, char letter);
// A directory the caller names (a full path), read as F5 reads one, into the window chosen for it.
void change_directory_to(Program& p, const char* path);
// F5: the highlighted directory.
void enter_directory(Program& p);
// ".": the parent directory, with the directory just left under the bar.
void parent_directory(Program& p);
// Start-up: the start drive's current directory in window 0, and the display switched back on.
void log_onto_start_drive(Program& p);

}  // namespace tvn

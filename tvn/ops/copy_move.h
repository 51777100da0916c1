// The Copy and Move commands: the highlighted file, the tagged files or (Copy only) whole
// tagged directories to a destination chosen by drive letter or on the directory map, each file
// shown in the progress column of the operation screen while it is worked on.
#pragma once

#include <cstdint>
#include <functional>

#include "tvn/dos/outcome.h"

namespace tvn {

struct Program;

namespace copy_move_text {
constexpr char kCopyFiles[] = "Copy Files";
constexpr char kMoveFiles[] = "Move Files";
constexpr char kCannotCopyDirectories[] = "You can't copy directories";
constexpr char kCannotMoveDirectories[] = "You can't move directories";
constexpr char kNoTaggedFiles[] = "There are no tagged files in this directory";
constexpr char kCopyTitleStart[] = "Copy ";
constexpr char kCopyTitleEnd[] = " Files";
constexpr char kDrivePrompt[] = "Enter letter of drive to copy to: ";
constexpr int kDrivePromptRow = 5, kDrivePromptColumn = 5;
constexpr char kInvalidDrive[] = "Invalid drive.";
constexpr char kSameAsSource[] = "The destination is the same as the source.";
constexpr char kSelectAnother[] = "You must select a different directory.";
constexpr char kCopying[] = "Copying";
constexpr char kCopyMapTitle[] = "Copy";
constexpr char kMoveMapTitle[] = "Move";
constexpr char kMoving[] = "Moving";
constexpr char kConfirm[] = "Press RETURN to start, D for directory, ESC to quit";
constexpr char kOverwriteAll[] = "Overwrite existing files of the same name on drive ";
constexpr char kOverwriteAllEnd[] = "?  (Y/N)  ";
constexpr char kCannotMove[] = " exists in destination directory -- cannot move it";
constexpr char kDiskChanged[] = "Disk has been changed -- press any key to go to main menu";
}  // namespace copy_move_text

// The pause after a file that cannot be moved.
constexpr uint32_t kCannotMovePauseMs = 1000;

// The Copy command of the menu bar (its letter C).
void copy_command(Program& p);
// The Move command of the menu bar (its letter M).
void move_command(Program& p);

// Renames the run's current File entry into the destination directory on the same drive; a
// moved entry leaves the list. A name that exists there is reported with a pause and passed
// over (the state back to `none`); a vanished source ends the command.
void move_one_file(Program& p);

// --- The Copy command's parts -----------------------------------------------------------------

// The Copy command's box: "Copy <item> Files" and the destination drive's letter. 0 when the
// command ends there: ESC, a drive the Drive table does not know ("Invalid drive."), or the
// letter `refused` ("The destination is the same as the source.").
char ask_destination_drive(Program& p, int item, char refused);
// "Overwrite existing files of the same name on drive X?": Y, N (RETURN echoes as N) or ESC.
uint8_t ask_overwrite_all(Program& p, char drive);
// Copy Directory: the directories tagged on the map of the list's drive, each with its files
// that match the search specification and the search attribute set, into the same paths on
// another drive, parents made there as needed.
void copy_directories(Program& p);

// --- What the two share ------------------------------------------------------------------------

// How the destination loop goes on after the operation screen's confirmation.
enum class Confirmation : uint8_t { kStart, kChooseAgain, kEnd };
// The same-directory check (a destination that is the list's own directory, however it is
// spelt, goes back to the map or ends on ESC), then the operation screen with its confirmation
// (RETURN starts, D, F3 or any other extended key chooses again, ESC ends).
Confirmation confirm_destination(Program& p, const char* box_title, const char* title, int count);
// How a run through the files ended: the files processed (the one that stopped it included) and
// the outcome of the last of them.
struct RunEnd {
  int processed = 0;
  Outcome last;
};
// Works through `count` files with `one` (the highlighted one, or the tagged ones in list
// order), looking at the keyboard between files: ESC stops the run, any other key is read and
// dropped; an outcome that does not go on stops it too.
RunEnd run_files(Program& p, int count, const std::function<Outcome()>& one);
// The outcome of a one-file step that tells it through the DOS error state.
Outcome outcome_of_dos_error(const Program& p);

}  // namespace tvn

// What Copy and Move share: their texts, the same-directory check with the operation screen's
// confirmation, and the run through the files with the keyboard looked at between them (which
// Erase and Attribute use too).
#pragma once

#include <cstdint>
#include <functional>

#include "tvn/dos/outcome.h"
#include "tvn/ops/file_run_engine.h"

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

// --- What the commands share ---------------------------------------------------------------

// How the destination loop goes on after the operation screen's confirmation.
enum class Confirmation : uint8_t { kStart, kChooseAgain, kEnd };
// The same-directory check (a destination that is the list's own directory, however it is
// spelt, goes back to the map or ends on ESC), then the operation screen with its confirmation
// (RETURN starts, D, F3 or any other extended key chooses again, ESC ends).
Confirmation confirm_destination(Program& p, const char* box_title, const char* title, int count);
// The run's talk on the operation screen: the keyboard looked at between files (ESC stops the
// run, any other key is read and dropped) and the name column scrolled to the next file.
class OperationScreenRun : public RunTalk {
 public:
  explicit OperationScreenRun(Program& p) : p_(p) {}
  bool stop_asked() override;
  bool next_file() override;

 private:
  Program& p_;
};
// Works through `count` files with `one` (the highlighted one, or the tagged ones in list
// order) on the operation screen.
RunEnd run_files(Program& p, int count, const std::function<Outcome()>& one);

}  // namespace tvn

// Erase, Rename and Attribute: the commands of the menu bar that change the files of the list in
// place, each through the operation screen and `next tagged file` (operations.h); and Find's
// erase of a file it has found.
#pragma once

#include <cstdint>

#include "tvn/listing/file_entry.h"

namespace tvn {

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

namespace rename_text {
constexpr char kRenameFiles[] = "Rename Files";
constexpr char kRenaming[] = "Renaming";
constexpr char kHelp[] = "(Type the new name for the file, or press ESC to stop)";
constexpr int kHelpRow = 2, kHelpColumn = 5;
constexpr char kRenameTheFile[] = "Rename the file  ";
constexpr char kTo[] = "  to";
constexpr int kAnswerWidth = 12;
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr char kCannotRename[] = "Can't rename the file -- ";
constexpr char kReadOnly[] = "it is marked 'read-only'";
constexpr char kDirectory[] = "only DOS 3.xx allows this";
constexpr char kNameTaken[] = "there is another one of the same name";
}  // namespace rename_text

namespace attribute_text {
constexpr char kChangeFileAttributes[] = "Change File Attributes";
constexpr char kChangeAttributes[] = "CHANGE ATTRIBUTES";
constexpr char kTitle[] = "CHG ATTRIB";
constexpr char kTaggedFiles[] = "Tagged Files";
constexpr char kConfirm[] = "Press RETURN to change attributes, ESC to stop";
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr char kRefused[] = "You can't change DIR, NORM, or VOL attributes";
}  // namespace attribute_text

// The attribute editor: a row of six columns (NORM, DIR, HID, SYS, R/O, ARC), each No, YES or
// n/c, and the masks it leaves: new attributes = (old AND clear) OR set.
namespace attribute_editor {
constexpr int kColumns = 6;
constexpr uint8_t kBits[kColumns] = {attribute::kNormalFiles, attribute::kDirectory,
                                     attribute::kHidden,      attribute::kSystem,
                                     attribute::kReadOnly,    attribute::kArchive};
constexpr char kHeadings[] = "NORMDIR HID SYS R/O ARC ";
constexpr char kStates[] = "No  YES n/c ";
constexpr int kWordWidth = 4, kSlotWidth = 5;
enum State : uint8_t { kNo = 0, kYes = 1, kNoChange = 2 };
constexpr int kFirstFileColumn = 2;  // HID: the Attribute command's first editable column
constexpr int kNameRow = 10, kForColumn = 17, kNameColumn = 40, kNameWidth = 14;
constexpr int kHeadingRow = 12, kStateRow = 13, kFirstSlotColumn = 23;
constexpr int kMoveRow = 16, kMoveColumn = 16, kDoneRow = 17, kDoneColumn = 23;
constexpr char kFor[] = "Change attributes for: ";
constexpr char kMove[] = "Move cursor with arrows; press SPACE BAR to change";
constexpr char kDone[] = "Press RETURN when done, ESC to quit";
}  // namespace attribute_editor

struct AttributeEdit {
  bool esc = false;  // ESC ended the editor, else RETURN
  uint8_t clear_mask = 0xFF;
  uint8_t set_mask = 0x00;
};

// The editor in the open message box for `name` (14 characters at most): the states from the
// attribute byte `start`, or all n/c in tagged mode; columns from `first_column` on editable.
AttributeEdit edit_attributes(Program& p, const char* name, uint8_t start, bool tagged,
                              int first_column);

// The Attribute command of the menu bar (its letter A).
void attribute_command(Program& p);

// The pause after a file that a command cannot change, so that its message can be read.
constexpr uint32_t kRefusalPauseMs = 1000;

// The Erase command of the menu bar (its letter E): the highlighted file or the tagged files,
// after ALT-E on the operation screen.
void erase_command(Program& p);

// The Rename command of the menu bar (its letter R): the highlighted entry or each tagged entry
// in turn gets the name typed on the message line, "*" and "?" keeping the old characters.
void rename_command(Program& p);

// The new 11-character name (8 name and 3 extension characters, blank-padded) of a Rename
// answer for an entry named `old_name` (in the same form): letters upper-cased, "*" and "?"
// keeping the old characters. False when the answer is not one DOS file name: a path
// separator, a drive colon, a second dot, a character DOS refuses, or no name before the dot.
bool renamed_name(const char* answer, const uint8_t* old_name,
                  uint8_t out[entry::kNameAndExtensionSize]);

// Find's ALT-E: deletes the entry `found` of `directory` at once, with no question, and writes
// "File erased" or "Error - unable to erase" at column 21 of screen row `output_row`. True when
// the file was erased: Find then reads the file list again when it ends.
bool erase_found_file(Program& p, const char* directory, const FileEntry& found, int output_row);

}  // namespace tvn

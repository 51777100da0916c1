// The Rename command: the highlighted entry or each tagged entry in turn renamed in place.
#pragma once

#include <cstdint>

#include "tvn/listing/file_entry.h"

namespace tvn {

struct FileEntry;
struct Program;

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

// The Rename command of the menu bar (its letter R): the highlighted entry or each tagged entry
// in turn gets the name typed on the message line, "*" and "?" keeping the old characters.
void rename_command(Program& p);

}  // namespace tvn

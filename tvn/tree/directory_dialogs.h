// M and R on the map screen: make a directory inside the selected one, remove the selected one.
// Both change the disk through DOS, then edit the map in place as a scan would have built it and
// rewrite the drive's log file, so that no rescan is needed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvn {

struct Program;

namespace make_text {
constexpr char kTitle[] = "Make Directory";
constexpr char kMapFull[] = "Too many directories -- press any key";
constexpr int kMapFullLine = 6;
constexpr char kPrompt[] = "Enter name of new directory: ";
constexpr int kPromptRow = 5, kPromptColumn = 5;
constexpr int kFieldRow = 12, kFieldColumn = 47, kFieldWidth = 12;
constexpr uint8_t kFieldFlags = 0x24;  // upper case, highlighted field
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr char kDiskFull[] = "Insufficient disk space";
constexpr char kExists[] = "There is already a directory or file by that name";
constexpr int kMessageRow = 7, kMessageColumn = 5;
}  // namespace make_text

namespace remove_text {
constexpr char kTitle[] = "Remove Directory";
constexpr char kRoot[] = "The root directory can not be removed.";
constexpr int kRootRow = 6, kRootColumn = 9;
constexpr char kHiddenHint[] = "(Check for hidden files in the directory.)";
constexpr int kHintRow = 8, kHintColumn = 5;
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr char kNotEmpty[] = "The directory is not empty.";
constexpr int kMessageRow = 6, kMessageColumn = 14;
}  // namespace remove_text

// The typed name as a directory gets it: without a dot cut after 8 characters; with a dot after
// the eighth character, the dot and what follows moved up behind the eighth.
void shorten_directory_name(char* name);
// Would DOS take the name as the name of one directory? No separators, drive colons, wildcards
// or characters DOS refuses in names; a name part of 1 to 8 characters and at most one dot.
bool is_one_directory_name(const char* name);

void make_directory(Program& p);
void remove_directory(Program& p);

}  // namespace tvn

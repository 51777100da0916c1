// M and R on the map screen: make a directory inside the selected one, remove the selected one,
// with their dialogs; the engines (tvn/tree/directory_engine.h) change the disk and the map.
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

void make_directory(Program& p);
void remove_directory(Program& p);

}  // namespace tvn

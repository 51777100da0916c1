// Quitting: the quit dialog (F10, "Q", Ctrl-Break) and its options box, and leaving the user in
// the chosen directory, the Original directory or the file list's.
#pragma once

namespace tvn {

struct Program;

namespace quit_text {
constexpr char kTitle[] = "F10 - Quit TARVO II";
constexpr char kAgain[] = "Press F10 again to quit, or RETURN for options";
constexpr int kAgainLine = 4;
constexpr char kReturnHint[] = "Press ESC to return to TARVO II";
constexpr int kReturnHintRow = 14, kReturnHintColumn = 24;
constexpr int kBoxTop = 7, kBoxLeft = 12, kBoxBottom = 15, kBoxRight = 69;
// The options box.
constexpr int kOptionsTop = 7, kOptionsLeft = 3, kOptionsBottom = 19, kOptionsRight = 78;
constexpr char kSelect[] = "Select current directory by pressing O for Original";
constexpr char kSelectCurrent[] = "RETURN or C for Current:";
constexpr int kSelectLine = 4, kSelectCurrentLine = 5;
constexpr char kOptionsHint[] = "Press ESC to return to TARVO";
constexpr int kOptionsHintRow = 18, kOptionsHintColumn = 27;
constexpr int kEscColumn = 33, kEscWidth = 3;
constexpr char kOriginal[] = "(O)riginal:";
constexpr char kCurrent[] = "(C)urrent:";
constexpr int kOriginalRow = 14, kCurrentRow = 16;
constexpr int kChoiceColumn = 5, kChoiceLabelWidth = 11, kChoiceLetterColumn = 6;
constexpr int kPathColumn = 17, kPathWidth = 59;
}  // namespace quit_text

// F10 and "Q".
void quit(Program& p);

}  // namespace tvn

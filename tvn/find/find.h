// The Find command: every directory of the current drive searched for files matching a name or
// wildcard pattern, reported on the whole screen as the drive is walked, with the choice at each
// match to go on, jump to the file's directory, view the file or erase it. The walk is Find's
// engine (tvn/find/find_engine.h); this is its window.
#pragma once

#include <cstdint>

namespace tvn {

struct Program;

namespace find_text {
constexpr char kNoDriveTitle[] = "Find Files";
constexpr char kNoDrive[] = "You must change to a drive first";
constexpr char kPromptTitle[] = "Find File";
constexpr char kPromptVerb[] = "find";
constexpr char kPauseQuestion[] = "Pause when a match is found?  (Y/N) ";
constexpr char kTitle[] = "Find File -- Search for:";
constexpr char kSearching[] = "Searching:";
constexpr char kPauseLine[] = "Press any key to PAUSE display, or ESC to quit";
constexpr char kStartLine[] = "Press any key to START display, or ESC to quit";
constexpr char kOptions[] =
    "Options: (C)ontinue, (J)ump to directory, (V)iew file, (ALT-E)rase, ESC to quit";
constexpr char kFinished[] = "Finished with FIND -- press any key to continue";
constexpr char kNoMatches[] = "No matching files found.";
}  // namespace find_text

namespace find_layout {
constexpr int kTitleColumn = 3;
constexpr int kPatternColumn = 27;
constexpr int kPatternWidth = 12;
constexpr int kFirstReportRow = 3;
constexpr int kLastReportRow = 23;
constexpr int kPathColumn = 13;
constexpr int kNameColumn = 6;
constexpr int kKeyLineColumn = 18;
constexpr int kFinishedColumn = 21;
constexpr int kNoMatchesColumn = 23;
constexpr uint8_t kNoMatchesAttribute = 0x20;  // the whole line of "No matching files found."
constexpr int kHeadingWidth = 79;              // the cells of a "Searching:" line in class 0
constexpr int kQuestionLine = 6;               // inside the message box
constexpr int kQuestionColumn = 5;
constexpr uint8_t kPromptHelpTopic = 11;
constexpr uint8_t kPauseHelpTopic = 12;
}  // namespace find_layout

// The Find command of the menu bar (its letter F).
void find_command(Program& p);

}  // namespace tvn

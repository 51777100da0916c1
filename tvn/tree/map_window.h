// The directory map screen: the header in its four modes, the map lines drawn as a horizontal
// tree, the cursor keys over the map, the drive prompt, entering the selected directory, the
// Directory command that puts them together, and `load or scan map` with what the user sees of
// a load or scan.
//
// Screen rows: 1 and 2 the header (row 2 the selected node's path from column 15), 3 and 23
// lines, 4 to 22 the map lines 0 to 18 of the view, 24 and 25 the caller's command lines. Five
// depth levels are visible, from the horizontal scroll h to h + 4, 15 columns each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/keys.h"
#include "tvn/tree/map.h"
#include "tvn/tree/map_screen_state.h"

namespace screen {
class Screen;
}

namespace tvn {

struct Program;

namespace map_screen {
constexpr int kHeaderRow = 1;
constexpr int kPathRow = 2;
constexpr int kPathColumn = 15;
constexpr int kPathWidth = 66;
constexpr int kTopLineRow = 3;
constexpr int kFirstMapRow = 4;  // map line 0 of the view
constexpr int kLastMapRow = 22;
constexpr int kViewLines = 19;
constexpr int kLastViewLine = kViewLines - 1;  // 18
constexpr int kBottomLineRow = 23;
constexpr int kCommandRow = 24;
constexpr int kHintRow = 25;
constexpr int kLevels = map_line::kLevels;
constexpr int kLevelWidth = map_line::kLevelWidth;
constexpr int kNameOffset = map_line::kNameOffset;
constexpr int kNameWidth = 12;
constexpr int kScrollRedraw = 15;  // a view moved this far is redrawn, not scrolled
}  // namespace map_screen

namespace map_text {
constexpr char kTitle[] = "TARVO II Directory Map";
constexpr char kPathLabel[] = "Path >>";
constexpr int kPathLabelColumn = 6;
constexpr char kCopyingFrom[] = "Copying from:";
constexpr char kMovingFrom[] = "Moving from:";
constexpr char kPrintFrom[] = "Print from:";
constexpr char kTo[] = "to:";
constexpr int kToColumn = 11;
constexpr char kCommands[] = "(M)ake directory  (S)can disk  (L)og on to disk  (R)emove directory";
constexpr int kCommandsColumn = 5;
constexpr char kHint[] = "Use arrow keys to move cursor, RETURN to select, or ESC to quit";
constexpr int kHintColumn = 10;
constexpr char kScanDrive[] = "Scan Drive";
constexpr char kLogOn[] = "Log On";
constexpr char kDrivePrompt[] = "Enter letter of disk drive: ";
constexpr int kDrivePromptRow = 5, kDrivePromptColumn = 5;
constexpr char kScanningDrive[] = "Scanning drive...";
constexpr int kScanningRow = 15, kScanningColumn = 17;
constexpr char kInvalidDrive[] = "Invalid drive.";
constexpr int kInvalidDriveLine = 8;
constexpr int kPressKeyRow = 11, kPressKeyColumn = 10;
constexpr char kInitialisationTitle[] = "TARVO II Initialization";
constexpr char kScanningMap[] = "Scanning directory map";
constexpr int kScanningMapLine = 4;
constexpr char kTooManyDirectories[] = "Too many directories";
constexpr int kTooManyLine = 8;
constexpr char kDirectoryTitle[] = "Directory";
constexpr char kNotAvailable[] = "Path (or file) not available";
constexpr int kNotAvailableLine = 6;
}  // namespace map_text

// Help topics of the map screen.
namespace map_topic {
constexpr uint8_t kMap = 5;
constexpr uint8_t kMakeDirectory = 6;
constexpr uint8_t kRemoveDirectory = 7;
constexpr uint8_t kDrivePrompt = 8;
}  // namespace map_topic

// Makes the map of a drive current (the drive to load's log file when it can, else a scan of the
// current slot's drive), chooses its view and, unless quiet or during start-up, draws it.
void load_or_scan_map(Program& p);
// Start-up: the start drive's map from its log file, or a scan of the drive.
void load_start_drive_map(Program& p);

// Rows 1 to 3 and 23 of the map screen in the mode of `p.map_screen.header`.
void draw_map_header(Program& p);
// The Directory command's two command lines.
void draw_map_commands(screen::Screen& scr);
// View lines first to last (0 to 18); the whole view first clears rows 4 to 22 (except in a
// directory copy). With `build_only` set only `p.map_screen.line` is filled.
void draw_map_lines(Program& p, int first, int last);
void draw_whole_map(Program& p);
// Reads keys, moves the selection and scrolls the view; returns the first key it does not
// handle. Before each key the selected node's path stands on row 2 and its name is highlighted.
screen::Key map_keys(Program& p);
// The "Scan Drive" and "Log On" dialog. `load` asks for the drive's log file (else a scan).
// False when the user pressed ESC.
bool drive_prompt(Program& p, const char* title, bool load);
// RETURN on the map: the selected directory becomes the directory of window `window`. False
// when it is not where the map says (the map stays on screen) or when reading it failed.
bool enter_selected_directory(Program& p, int window);
// The Directory command of the menu bar.
void directory_command(Program& p);

}  // namespace tvn

// Fixed geometry of TVN's screens: the text screen itself, the main screen (menu bar, path line,
// counts panel, function-key legend, file list) and the status screen's fields.
//
// Rows and columns are 1-based (row 1 is the top line, column 1 the leftmost column); offsets are
// byte offsets into the video segment.
#pragma once

#include <array>
#include <cstdint>

namespace screen {

// The text screen.
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellBytes = 2;
constexpr int kRowBytes = kColumns * kCellBytes;   // 160
constexpr int kCells = kRows * kColumns;           // 2000
constexpr int kScreenBytes = kCells * kCellBytes;  // 4000

// Offset of the character byte of the cell at (row, column); the attribute byte follows it.
constexpr uint16_t cell_offset(int row, int column) {
  return uint16_t((row - 1) * kRowBytes + (column - 1) * kCellBytes);
}
constexpr uint16_t attribute_offset(int row, int column) {
  return uint16_t(cell_offset(row, column) + 1);
}

// The main screen.
namespace main_screen {
constexpr int kMenuRow = 1;
constexpr int kDescriptionRow = 2;
constexpr int kDoubleLineRow = 3;
constexpr int kPathRow = 4;
constexpr int kPathColumn = 14;
constexpr int kPathWidth = 67;
constexpr int kListTopFrameRow = 5;
constexpr int kHeadingRow = 6;
constexpr int kListHeadingFrameRow = 7;
constexpr int kListFirstRow = 8;                             // list row 0
constexpr int kListRows = 17;                                // list rows 0 to 16
constexpr int kListLastRow = kListFirstRow + kListRows - 1;  // 24
constexpr int kListBottomFrameRow = 25;

// The list's frame: the outer columns and the three inner separators.
constexpr int kListLeftColumn = 31;
constexpr int kListRightColumn = 80;
constexpr std::array<int, 3> kListInnerSeparators = {46, 60, 71};
constexpr std::array<int, 5> kListSeparators = {31, 46, 60, 71, 80};

// The list's columns.
constexpr int kTagColumn = 32;
constexpr int kNameColumn = 33;
constexpr int kNameWidth = 8;
constexpr int kDotColumn = 41;
constexpr int kExtensionColumn = 42;
constexpr int kExtensionWidth = 3;
constexpr int kFileNameFieldColumn = 32;  // 14 cells, 32-45
constexpr int kFileNameFieldWidth = 14;
constexpr int kSizeFieldColumn = 47;  // 13 cells, 47-59
constexpr int kSizeFieldWidth = 13;
constexpr int kSizeColumn = 48;  // 11 characters, 48-58
constexpr int kSizeWidth = 11;
constexpr int kDateFieldColumn = 61;  // 10 cells, 61-70
constexpr int kDateFieldWidth = 10;
constexpr int kDateColumn = 62;  // 8 characters, 62-69
constexpr int kDateWidth = 8;
constexpr int kTimeFieldColumn = 72;  // 8 cells, 72-79
constexpr int kTimeFieldWidth = 8;
constexpr int kTimeColumn = 72;
constexpr int kTimeWidth = 8;

// The highlight bar: columns 32-79 of one list row.
constexpr int kBarColumn = 32;
constexpr int kBarWidth = 48;

// The counts panel, rows 7-13, columns 1-30.
constexpr int kPanelTopRow = 7;
constexpr int kPanelBottomRow = 13;
constexpr int kCountBoxLeft = 1;
constexpr int kCountBoxRight = 6;
constexpr int kCountFirstJoinRow = 9;
constexpr int kCountSecondJoinRow = 11;
constexpr int kSizeBoxLeft = 15;
constexpr int kSizeBoxRight = 27;
constexpr int kUpperSizeBoxTop = 7;
constexpr int kUpperSizeBoxBottom = 9;
constexpr int kLowerSizeBoxTop = 11;
constexpr int kLowerSizeBoxBottom = 13;
constexpr int kCountColumn = 2;  // 4 cells, 2-5
constexpr int kCountWidth = 4;
constexpr int kTotalSizeColumn = 16;  // 11 cells, 16-26
constexpr int kTotalSizeWidth = 11;
constexpr int kPanelLabelColumn = 8;
constexpr int kFileCountRow = 8;
constexpr int kDirectoryCountRow = 10;
constexpr int kTaggedCountRow = 12;

// The left column under the panel.
constexpr int kLeftColumnWidth = 30;
constexpr int kUpperSingleLineRow = 14;
constexpr int kLowerSingleLineRow = 22;
constexpr int kSingleLineWidth = 29;
constexpr int kLegendFirstRow = 15;
constexpr int kBannerFirstRow = 23;

// Screen rows 4 to 24 (path line, headings, counts panel, legend and list): the part of the
// screen that each directory window keeps a saved picture of.
constexpr int kListAreaFirstRow = 4;
constexpr int kListAreaLastRow = 24;
constexpr uint16_t kListAreaOffset = cell_offset(kListAreaFirstRow, 1);                 // 480
constexpr int kListAreaBytes = (kListAreaLastRow - kListAreaFirstRow + 1) * kRowBytes;  // 3360
}  // namespace main_screen

// The status screen's frames, boxes and fields.
namespace status_screen {
constexpr int kOuterTop = 1;
constexpr int kOuterBottom = 22;

// Date and time box.
constexpr int kClockBoxTop = 2, kClockBoxLeft = 16, kClockBoxBottom = 4, kClockBoxRight = 65;
constexpr int kClockRow = 3;
constexpr int kDateFieldColumn = 19, kDateFieldWidth = 26;  // 19-44
constexpr int kDateColumn = 23;                             // the 18-character date
constexpr int kTimeFieldColumn = 54, kTimeFieldWidth = 10;  // 54-63
constexpr int kTimeColumn = 54;                             // the 9-character time

// "Files Selected for Display" and "Current Startup Drive".
constexpr int kSelectionBoxTop = 6, kSelectionBoxBottom = 9;
constexpr int kFilesBoxLeft = 3, kFilesBoxRight = 48;
constexpr int kDriveBoxLeft = 50, kDriveBoxRight = 75;
constexpr int kSelectionLabelRow = 7;
constexpr int kSelectionFieldRow = 8;
constexpr int kFilesLabelColumn = 13;
constexpr int kDriveLabelColumn = 52;
constexpr int kSpecFieldColumn = 4, kSpecFieldWidth = 12;  // 4-15
constexpr std::array<int, 6> kAttributeFieldColumns = {18, 23, 28, 33, 38, 43};
constexpr int kAttributeFieldWidth = 4;
constexpr int kAttributeNamesColumn = 18;
constexpr int kAttributeNamesLength = 29;
constexpr int kStartupDriveFieldColumn = 61, kStartupDriveFieldWidth = 3;  // 61-63
constexpr int kStartupDriveColumn = 62;

// Banner.
constexpr int kBannerProductRow = 11;
constexpr int kBannerMakerRow = 12;
constexpr int kBannerArrows = 6;

// "Sort Sequence" and "Drives Available".
constexpr int kSortBoxTop = 14, kSortBoxBottom = 17;
constexpr int kSortBoxLeft = 8, kSortBoxRight = 34;
constexpr int kDrivesBoxLeft = 37, kDrivesBoxRight = 68;
constexpr int kSortLabelRow = 15;
constexpr int kSortFieldRow = 16;
constexpr int kSortLabelColumn = 15;
constexpr int kDrivesLabelColumn = 45;
constexpr int kSortFieldColumn = 16, kSortFieldWidth = 11;  // 16-26
constexpr int kSortNameColumn = 18;
constexpr int kSortArrowColumn = 24;
constexpr int kDrivesFieldColumn = 40, kDrivesFieldWidth = 26;  // 40-65

// Lock keys and memory.
constexpr int kLocksBoxTop = 18, kLocksBoxBottom = 21;
constexpr int kLocksBoxLeft = 3, kLocksBoxRight = 78;
constexpr int kLocksLabelRow = 19;
constexpr int kLocksFieldRow = 20;
constexpr int kCapsLabelColumn = 7;
constexpr int kNumLabelColumn = 18;
constexpr int kScrollLabelColumn = 30;
constexpr int kMemoryLabelColumn = 54;
constexpr int kCapsFieldColumn = 10;
constexpr int kNumFieldColumn = 21;
constexpr int kScrollFieldColumn = 34;
constexpr int kLockFieldWidth = 3;
// The memory line with its two blanks on each side; its text lies at columns 45-73.
constexpr int kMemoryLineColumn = 43;
constexpr int kInstalledColumn = 56;
constexpr int kFreeColumn = 69;

constexpr int kTitleRow = 23;
constexpr int kReturnHintRow = 24;
// Where the cursor waits: just after the closing bracket of row 24's text.
constexpr int kWaitRow = 24;
constexpr int kWaitColumn = 61;
}  // namespace status_screen

}  // namespace screen

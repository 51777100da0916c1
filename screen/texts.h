// The fixed texts of TVN's two template screens and of the field formatters, in the PC code
// page.
#pragma once

#include <array>
#include <cstdint>

#include "pc/base/cp437.h"

namespace screen {

// The characters the screens draw with are the machine's code page's.
namespace glyph = pc::glyph;

// The main screen.
namespace main_text {
constexpr char kMenuBar[] =
    "Directory  Tag  View  Copy  Move  Find  Erase  Rename  Space  Attribute  Print";
constexpr char kPathLabel[] = "   PATH   >> ";
constexpr char kCountHeadings[] = " Count          Total Size    ";
constexpr char kFileNameHeading[] = "  File Name   ";
constexpr char kSizeHeading[] = "    Size     ";
constexpr char kDateHeading[] = "   Date   ";
constexpr char kTimeHeading[] = "  Time  ";
constexpr char kFilesLabel[] = "Files";
constexpr char kDirectoriesLabel[] = "Directories";
constexpr char kTaggedLabel[] = "Tagged";
constexpr std::array<const char*, 7> kLegend = {
    " F1- Help       F2- Status    ", " F3- Chg Drive  F4- Prev Dir  ",
    " F5- Chg Dir    F6- DOS Cmd   ", " F7- Srch Spec  F8- Sort      ",
    " F9- Edit      F10- Quit      ", "   SPACE BAR- Tag file        ",
    "   ESC- Abort Command         ",
};
constexpr std::array<const char*, 3> kBanner = {
    "   TARVO II Network Manager   ",
    "        Copyright 1988        ",
    "  Branmor Systems, Millbrook  ",
};
}  // namespace main_text

// The status screen.
namespace status_text {
constexpr char kFilesSelected[] = "Files Selected for Display";
constexpr char kStartupDrive[] = "Current Startup Drive";
constexpr char kBannerProduct[] = "    TARVO II NETWORK MANAGER    ";
constexpr char kBannerMaker[] = "Copyright 1988   Branmor Systems, Millbrook";
constexpr char kSortSequence[] = "Sort Sequence";
constexpr char kDrivesAvailable[] = "Drives Available";
constexpr char kCapsLock[] = "Caps Lock";
constexpr char kNumLock[] = "Num Lock";
constexpr char kScrollLock[] = "Scroll Lock";
constexpr char kRamMemory[] = "Ram Memory";
constexpr char kMemoryLine[] = "  Installed:     K  Free:     K  ";
constexpr char kTitle[] = "System Status Screen";
constexpr char kReturnHint[] = "(press any key to return to main screen)";
}  // namespace status_text

// Names of the attribute bits, in the order format_attribute_names lays them out.
namespace attribute_text {
// The program's own bit for ordinary files in the search attribute set.
constexpr uint8_t kNormalBit = 0x80;
constexpr int kNameWidth = 4;
constexpr int kNameSpacing = 5;
struct AttributeName {
  uint8_t bit;
  char name[kNameWidth + 1];
};
constexpr std::array<AttributeName, 6> kNames = {{
    {0x80, "NORM"},
    {0x10, "DIR "},
    {0x02, "HID "},
    {0x04, "SYS "},
    {0x01, "R/O "},
    {0x20, "ARC "},
}};
}  // namespace attribute_text

}  // namespace screen

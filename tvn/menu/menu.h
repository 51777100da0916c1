// The menu: the item table (the eleven commands of the menu bar and the choices of the
// sub-choice lines, each a name and a one-line description), the Help topics, the menu bar with
// its description line, and the sub-choice line that commands working on several kinds of
// object show in the place of the menu bar.
#pragma once

#include <array>
#include <cstdint>

namespace screen {
class Screen;
}

namespace tvn {

struct Program;

struct MenuItem {
  const char* name;
  const char* description;
};

constexpr int kMenuItems = 32;
constexpr int kMenuBarItems = 11;
extern const std::array<MenuItem, kMenuItems> kMenu;

// The menu-bar items, by their position on the bar.
enum MenuPosition : uint8_t {
  kMenuDirectory = 0,
  kMenuTag = 1,
  kMenuView = 2,
  kMenuCopy = 3,
  kMenuMove = 4,
  kMenuFind = 5,
  kMenuErase = 6,
  kMenuRename = 7,
  kMenuSpace = 8,
  kMenuAttribute = 9,
  kMenuPrint = 10,
};

// The Help topic of each menu-bar item.
inline constexpr std::array<uint8_t, kMenuBarItems> kMenuHelpTopics = {5,  17, 20, 4, 13, 11,
                                                                       10, 15, 16, 3, 14};

// The column (1-based) of menu-bar item i: the sum of (name length + 2) over the items before it.
int menu_column(int item);

// A sub-choice line: the command name shown, its first item in the table and how many there are.
struct SubChoice {
  const char* command;
  int first;
  int count;
};
constexpr SubChoice kTagChoices{"Tag", 11, 5};
constexpr SubChoice kCopyChoices{"Copy", 16, 3};
constexpr SubChoice kMoveChoices{"Move", 19, 2};
constexpr SubChoice kEraseChoices{"Erase", 21, 2};
constexpr SubChoice kRenameChoices{"Rename", 23, 2};
constexpr SubChoice kPrintChoices{"Print", 25, 4};
constexpr SubChoice kAttributeChoices{"Attribute", 29, 3};

namespace sub_choice {
constexpr char kFilesText[] = " files:";
constexpr int kItemsGap = 4;  // cells between " files:" and the first item
constexpr int kItemGap = 2;   // cells after each item name
// The answer for "Highlighted" when Move, Erase or Rename has no tagged file to offer.
constexpr uint8_t kHighlightedAnswer = 1;
constexpr uint8_t kNoBlinkMask = 0x7F;
}  // namespace sub_choice

// The menu bar's eleven names on row 1 (characters only), each followed by two cells.
void write_menu_bar(screen::Screen& scr);
// Row 1's attributes (the selected item in the highlight class) and the selected item's
// description on row 2.
void show_menu_line(Program& p);
// Shows the sub-choice line and returns the user's choice, which is also the last key: the
// first letter of the chosen item's name, ESC, or kHighlightedAnswer (see above).
uint8_t choose_sub_command(Program& p, const SubChoice& choice);

}  // namespace tvn

// The menu item table: the eleven commands of the menu bar and the choices of the sub-choice
// lines, each a name and a one-line description.
#pragma once

#include <array>
#include <cstdint>

namespace tvn {

struct MenuItem {
  const char* name;
  const char* description;
};

constexpr int kMenuItems = 32;
constexpr int kMenuBarItems = 11;
extern const std::array<MenuItem, kMenuItems> kMenu;

// The Help topic of each menu-bar item.
extern const std::array<uint8_t, kMenuBarItems> kMenuHelpTopics;

// The column (1-based) of menu-bar item i: the sum of (name length + 2) over the items before it.
int menu_column(int item);

}  // namespace tvn

/*
 * Keeps the texts of the menu bar and of its sub-choices in one table, with a parallel array of
 * Help topics for the bar, and derives the column where a bar item starts from the lengths of the
 * names before it.
 */
#include "tvn/menu.h"

#include <cstring>

namespace tvn {

// An entry's position is its identity: 0 to 10 are the bar from left to right, and 11 to 31 are
// the sub-choices in consecutive runs, such as 11 to 15 for Tag and 16 to 18 for Copy. Inserting
// an entry shifts the index of every entry after it.
const std::array<MenuItem, kMenuItems> kMenu = {{
    {"Directory", "Change current directory, make or remove directory, see directory tree"},
    {"Tag", "Tag groups of files, or clear all tags -- SPACE BAR tags highlighted file"},
    {"View", "View the contents of any file on the screen (in \"ASCII\" or \"HEX\")"},
    {"Copy", "Copy one or several files to another disk or directory"},
    {"Move", "Move one or several files from this directory to another directory"},
    {"Find", "Search all directories on the disk to find specified file(s)"},
    {"Erase", "Erase one or several files in this directory"},
    {"Rename", "Rename one or several files in this directory"},
    {"Space", "Show the total, used, and free space on any disk"},
    {"Attribute", "Display/change file attributes"},
    {"Print", "Print files, the directory map, or the current directory listing"},
    {"All", "Tag all files in this directory"},
    {"Clear All", "Clear all tags from all files in this directory"},
    {"Invert", "\"Flip\" file tags (change all tagged to untagged, untagged to tagged)"},
    {"Several", "Tag all files matching the 'wildcard' specification you enter"},
    {"Retag", "Retag the files, marked with a #, from the previous Copy or Rename command"},
    {"Highlighted", "Copy the highlighted file to another disk or directory"},
    {"Tagged", "Copy all the tagged files"},
    {"Directory", "Copy one or more directories to another disk"},
    {"Highlighted", "Move the highlighted file to another directory"},
    {"Tagged", "Move all the tagged files"},
    {"Highlighted", "Erase the highlighted file from the disk"},
    {"Tagged", "Erase all the tagged files"},
    {"Highlighted", "Rename the highlighted file"},
    {"Tagged", "Rename all the tagged files"},
    {"Highlighted", "Print the highlighted file"},
    {"Tagged", "Print the tagged files"},
    {"Map", "Print the complete directory map"},
    {"Dir listing", "Print the file listing displayed on the main screen"},
    {"Highlighted", "Change attributes of the highlighted file"},
    {"Tagged", "Change attributes of the tagged files"},
    {"Display", "Display file attributes"},
}};

// Runs parallel to the first eleven entries of kMenu, so both must keep the same order: item 5,
// Find, has topic 11.
const std::array<uint8_t, kMenuBarItems> kMenuHelpTopics = {5,  17, 20, 4, 13, 11,
                                                            10, 15, 16, 3, 14};

// Item 0 gives column 1. For item 2 the names before it add 9 + 2 and 3 + 2, so View starts in
// column 17.
int menu_column(int item) {
  int column = 1;
  for (int i = 0; i < item; ++i) column += int(std::strlen(kMenu[size_t(i)].name)) + 2;
  return column;
}

}  // namespace tvn

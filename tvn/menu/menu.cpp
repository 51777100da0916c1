// The menu bar, its description line and the sub-choice lines.
#include "tvn/menu/menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tvn/app/program.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

// Draws the menu row and the description row, and runs the one-line choice that follows a menu
// command. Names and descriptions come from one table by index. Text is written a whole row at a
// time and colour is laid on separately, so a highlight can move along the bar without rewriting
// the names. write_menu_bar therefore has to come before show_menu_line, which recolours the names
// already there. choose_sub_command saves the screen, redraws its line until an item or ESC is
// given, then refreshes the saved list and returns a key.
constexpr int kLineWidth = screen::kColumns;
constexpr int kMenuRow = screen::main_screen::kMenuRow;
constexpr int kDescriptionRow = screen::main_screen::kDescriptionRow;
// The sub-choice line copies the list as the user left it into the whole-screen save area.
constexpr int kSavedListFirstRow = screen::main_screen::kListFirstRow;
// The + 1 counts both ends: from the first list row to the bottom row of the screen.
constexpr int kSavedListRows = screen::kRows - kSavedListFirstRow + 1;

using Line = std::array<char, kLineWidth + 1>;

Line blank_line() {
  Line line;
  std::fill(line.begin(), line.end() - 1, ' ');
  line.back() = 0;
  return line;
}

void write_line(screen::Screen& scr, int row, const Line& line) {
  scr.write_text(line.data(), screen::cell_offset(row, 1), kLineWidth);
}

// Item names one after another from `column` (1-based), each followed by two cells of which the
// first holds the name's terminating NUL.
int lay_out_names(Line& line, int column, int first, int count) {
  int at = column - 1;
  for (int i = first; i < first + count; ++i) {
    const int len = int(std::strlen(kMenu[size_t(i)].name));
    const int n = std::min(len, kLineWidth - at);
    // Past the right edge n is zero or negative, and a negative n cast to size_t would become a
    // huge copy length.
    if (n > 0) std::memcpy(line.data() + at, kMenu[size_t(i)].name, size_t(n));
    if (at + len < kLineWidth) line[size_t(at + len)] = 0;
    at += len + sub_choice::kItemGap;
  }
  return at;
}

void write_description(screen::Screen& scr, int item) {
  // Starting from blanks wipes the tail of a longer description shown before.
  Line line = blank_line();
  const char* d = kMenu[size_t(item)].description;
  std::memcpy(line.data(), d, std::min<size_t>(std::strlen(d), kLineWidth));
  write_line(scr, kDescriptionRow, line);
}

void fill_row_attributes(screen::Screen& scr, screen::ColourClass c) {
  scr.fill_cells(screen::attribute_offset(kMenuRow, 1), scr.attribute_of(c), kLineWidth);
}

void highlight_name(screen::Screen& scr, int column, int item, uint8_t attribute) {
  const int len =
      std::min<int>(int(std::strlen(kMenu[size_t(item)].name)), kLineWidth - column + 1);
  // A column beyond the right edge gives a length of zero or less, which the cast to uint16_t
  // would turn into a long run of cells.
  if (len > 0) {
    scr.fill_cells(screen::attribute_offset(kMenuRow, column), attribute, uint16_t(len));
  }
}

// The column of the sub-choice line's item `index` (0-based within the line).
int sub_choice_column(const SubChoice& c, int index) {
  int column =
      int(std::strlen(c.command) + std::strlen(sub_choice::kFilesText)) + sub_choice::kItemsGap + 1;
  // Adds up the same lengths and gaps as lay_out_names, so the highlight falls exactly on the
  // name.
  for (int i = 0; i < index; ++i) {
    column += int(std::strlen(kMenu[size_t(c.first + i)].name)) + sub_choice::kItemGap;
  }
  return column;
}

// The line of command `c`'s items with item `selected` highlighted, on the menu row of the menu
// item at `menu_position`.
void show_sub_choice_line(screen::Screen& scr, uint8_t menu_position, const SubChoice& c,
                          int selected) {
  // Clears the previous highlight first; the new one is laid on after the text.
  fill_row_attributes(scr, screen::ColourClass::kNormal);
  Line line = blank_line();
  const std::string title = std::string(c.command) + sub_choice::kFilesText;
  std::memcpy(line.data(), title.data(), std::min<size_t>(title.size(), kLineWidth));
  lay_out_names(line, sub_choice_column(c, 0), c.first, c.count);
  write_line(scr, kMenuRow, line);
  write_description(scr, c.first + selected);
  highlight_name(scr, sub_choice_column(c, selected), c.first + selected,
                 scr.attribute_of(screen::ColourClass::kHighlight));
  // Help asked for while this line is up is then about the command being chosen.
  scr.keys().help_topic = kMenuHelpTopics[menu_position];
}

bool has_tags(const Listing& window) {
  return window.tagged_count != 0;
}

}  // namespace

// The order is part of the interface: the first eleven entries are indexed by the menu position,
// as kMenuHelpTopics is, and the rest form runs that a SubChoice names by first index and count.
// Initials must differ within a run, because choose_sub_command picks by initial and returns it as
// the answer. Copy's run, for example, answers H, T or D.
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

int menu_column(int item) {
  int column = 1;
  // The 2 must equal sub_choice::kItemGap, by which lay_out_names spaces the bar. Tag starts at 1
  // + 9 + 2 = 12 and View at 12 + 3 + 2 = 17.
  for (int i = 0; i < item; ++i) column += int(std::strlen(kMenu[size_t(i)].name)) + 2;
  return column;
}

void write_menu_bar(screen::Screen& scr) {
  Line line = blank_line();
  lay_out_names(line, 1, 0, kMenuBarItems);
  write_line(scr, kMenuRow, line);
}

void show_menu_line(Program& p) {
  fill_row_attributes(p.scr, screen::ColourClass::kNormal);
  highlight_name(p.scr, menu_column(p.loop.menu_position), p.loop.menu_position,
                 p.scr.attribute_of(screen::ColourClass::kHighlight));
  write_description(p.scr, p.loop.menu_position);
}

uint8_t choose_sub_command(Program& p, const SubChoice& c) {
  screen::Screen& scr = p.scr;
  screen::KeyState& keys = scr.keys();
  // Done before the save, so that the saved screen holds the menu row without a highlight.
  fill_row_attributes(p.scr, screen::ColourClass::kNormal);
  scr.save_screen();
  int selected = 0;
  int chosen = -1;
  const uint8_t position = p.loop.menu_position;
  // These three commands offer just the highlighted file or the tagged ones. Without tags one
  // answer is left, so it is given without showing the line or waiting for a key.
  if (!has_tags(p.windows.window()) &&
      (position == kMenuMove || position == kMenuErase || position == kMenuRename)) {
    keys.last_key = sub_choice::kHighlightedAnswer;
    chosen = 0;
  } else {
    for (;;) {
      show_sub_choice_line(scr, p.loop.menu_position, c, selected);
      const screen::Key k = p.dialogs.read_key();
      keys.last_key = k.value;
      if (!k.extended) {
        if (k.value != screen::ascii::kEsc) {
          for (int i = 0; i < c.count; ++i) {
            if (uint8_t(kMenu[size_t(c.first + i)].name[0]) == k.value) chosen = i;
          }
        }
        // Return takes the highlighted item, but a matching initial found above goes first.
        if (chosen < 0 && keys.return_flag) chosen = selected;
        if (chosen >= 0) {
          // The caller gets the item's initial whether it was picked by letter or by Return.
          keys.last_key = uint8_t(kMenu[size_t(c.first + chosen)].name[0]);
          break;
        }
        // ESC leaves chosen at -1 and stays in last_key, which is how the caller learns that
        // nothing was picked.
        if (k.value == screen::ascii::kEsc) break;
        // Tagging works while the line is up, so the tag count may differ from the one tested at
        // the start; it is read again after the loop.
        if (k.value == screen::ascii::kSpace) tag_key(p);
        continue;
      }
      if (k.value == screen::scan::kLeft) {
        // Both arrows wrap around: in a line of three, Left from 0 goes to 2 and Right from 2 goes
        // to 0.
        selected = selected == 0 ? c.count - 1 : selected - 1;
      } else if (k.value == screen::scan::kRight) {
        selected = (selected + 1) % c.count;
      } else {
        // Other extended keys go to the file list, so the user can still move through it before
        // choosing.
        navigate(p, k.value);
      }
    }
  }
  // The saved screen carries the list as the user left it.
  scr.blank_display();
  // One offset serves both sides, as the save area is laid out like video memory. The rows above
  // the list are not copied, so the save area keeps the menu and description from before the
  // sub-choice line.
  const uint16_t from = screen::cell_offset(kSavedListFirstRow, 1);
  scr.block_copy(uint32_t(kSavedListRows * screen::kRowBytes), scr.video_memory(from),
                 scr.screen_save_area() + from);
  scr.unblank_display();
  fill_row_attributes(p.scr, screen::ColourClass::kNormal);
  // The choice stays marked only while files are tagged. This also covers the shortcut above,
  // which never drew the sub-choice line: it runs without tags, so no highlight lands on the menu
  // bar.
  if (chosen >= 0 && has_tags(p.windows.window())) {
    highlight_name(
        p.scr, sub_choice_column(c, chosen), c.first + chosen,
        uint8_t(scr.attribute_of(screen::ColourClass::kHighlight) & sub_choice::kNoBlinkMask));
  }
  return keys.last_key;
}

}  // namespace tvn

// The command loop: the menu bar on row 1, its description on row 2, and the keys.
#include <cstring>

#include "tvn/menu.h"
#include "tvn/program.h"

namespace tvn {

namespace {
constexpr int kLineWidth = screen::kColumns;

// The extended flag is required because these values are scan codes, which can equal ordinary
// characters.
bool is_quit_key(screen::Key k) {
  return k.extended && (k.value == screen::scan::kF10 || k.value == screen::scan::kShiftF10 ||
                        k.value == screen::scan::kCtrlF10 || k.value == screen::scan::kAltF10 ||
                        k.value == screen::scan::kCtrlBreak);
}

void write_menu_bar(Program& p) {
  // Exactly one row with no room for a terminator, so write_text is given the length. The names,
  // each with its two-cell gap, must fit in it.
  char line[kLineWidth] = {};
  std::memset(line, ' ', sizeof line);
  int at = 0;
  for (int i = 0; i < kMenuBarItems; ++i) {
    const size_t len = std::strlen(kMenu[size_t(i)].name);
    std::memcpy(line + at, kMenu[size_t(i)].name, len);
    line[at + int(len)] = 0;  // the name's terminator shows as an empty cell
    // A four-letter name at 0 has its zero cell at 4 and a blank at 5; the next name starts at 6.
    at += int(len) + 2;
  }
  p.scr.write_text(line, screen::cell_offset(screen::main_screen::kMenuRow, 1), kLineWidth);
}
}  // namespace

// Sets only the colours of the menu row, whose characters come from write_menu_bar, and rewrites
// the whole description row. menu_position must be a valid index into kMenu.
void show_menu_line(Program& p) {
  screen::Screen& scr = p.scr;
  const uint8_t normal = scr.attribute_of(screen::ColourClass::kNormal);
  const uint8_t highlight = scr.attribute_of(screen::ColourClass::kHighlight);
  scr.fill_cells(screen::attribute_offset(screen::main_screen::kMenuRow, 1), normal, kLineWidth);
  const MenuItem& item = kMenu[p.loop.menu_position];
  // Follows the fill of the whole row, which removes the highlight from the item chosen before.
  scr.fill_cells(
      screen::attribute_offset(screen::main_screen::kMenuRow, menu_column(p.loop.menu_position)),
      highlight, uint16_t(std::strlen(item.name)));
  char line[kLineWidth + 1];
  std::memset(line, ' ', kLineWidth);
  line[kLineWidth] = 0;
  // Copied without its terminator and cut at the row's width; the blanks behind it wipe out a
  // longer earlier description.
  std::memcpy(line, item.description, std::min<size_t>(std::strlen(item.description), kLineWidth));
  scr.write_text(line, screen::cell_offset(screen::main_screen::kDescriptionRow, 1), kLineWidth);
}

void command_loop(Program& p) {
  while (p.loop.running) {
    write_menu_bar(p);
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    p.scr.keys().extended = k.extended;
    if (k.extended && k.value == screen::scan::kLeft) {
      // Left from item 0 wraps to the last item; a plain subtraction would turn into 255 in the
      // uint8_t.
      p.loop.menu_position =
          uint8_t(p.loop.menu_position == 0 ? kMenuBarItems - 1 : p.loop.menu_position - 1);
    } else if (k.extended && k.value == screen::scan::kRight) {
      p.loop.menu_position = uint8_t((p.loop.menu_position + 1) % kMenuBarItems);
    } else if (is_quit_key(k)) {
      p.loop.running = false;
    }
    // Runs after every key, the quit keys included, as loop.running is tested only at the top.
    show_menu_line(p);
  }
}

}  // namespace tvn

// The directory map screen and the Directory command.
#include "tvn/tree/map_window.h"

#include <algorithm>
#include <cstring>

#include "config/config_block.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/dos/file_calls.h"
#include "tvn/listing/reader.h"
#include "tvn/menu/menu.h"
#include "tvn/tree/directory_dialogs.h"
#include "tvn/tree/directory_engine.h"
#include "tvn/tree/scan.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

using namespace map_screen;
using screen::ColourClass;

void fill_attributes(screen::Screen& scr, int row, int column, int count, ColourClass c) {
  scr.fill_cells(screen::attribute_offset(row, column), scr.attribute_of(c), uint16_t(count));
}

void write_at(screen::Screen& scr, int row, int column, const char* text) {
  scr.write_text(text, screen::cell_offset(row, column));
}

// A text in a field of `width` characters, blank-padded.
void write_field(screen::Screen& scr, int row, int column, int width, const char* text) {
  // `width` must not exceed the screen's columns, the size of this buffer.
  char field[screen::kColumns + 1];
  std::memset(field, ' ', size_t(width));
  // A longer text is cut at the field's width. The field gets no closing NUL, so it is written by
  // its length.
  std::memcpy(field, text, std::min(std::strlen(text), size_t(width)));
  scr.write_text(field, screen::cell_offset(row, column), uint16_t(width));
}

// The selected node's name cells on the screen, if it is in view.
void colour_selected_name(screen::Screen& scr, const DirectoryMap& map, ColourClass c) {
  const DirectoryNode& n = map.selected();
  // A selection outside the view has no cells to colour; without these two tests the row or column
  // would fall outside the map area.
  if (n.line < map.vertical_scroll || n.line > map.vertical_scroll + kLastViewLine) return;
  if (n.depth < map.horizontal_scroll || n.depth >= map.horizontal_scroll + kLevels) return;
  const int row = kFirstMapRow + (n.line - map.vertical_scroll);
  // Levels count from 0 and screen columns from 1, hence the 1 added.
  const int column = (n.depth - map.horizontal_scroll) * kLevelWidth + 1 + kNameOffset;
  fill_attributes(scr, row, column, kNameWidth, c);
}

void write_selected_path(screen::Screen& scr, const DirectoryMap& map) {
  char path[kNodePathSize + 1];
  // The result can be ignored: for a path that does not fit, the buffer holds the root path and
  // that is shown.
  node_path(map, map.selected_node, path);
  write_field(scr, kPathRow, kPathColumn, kPathWidth, path);
}

// --- The cursor keys -------------------------------------------------------------------------

int key_up(const DirectoryMap& map, int s) {
  // Finds the nearest earlier node of the same depth, under whatever parent, or the parent when
  // there is none. With depths 0, 1, 2, 1, 2, Up from node 4 gives node 2, passing over its
  // parent, node 3.
  const uint8_t depth = map.nodes[size_t(s)].depth;
  int best = -1;
  for (int i = 0; i < s; ++i) {
    const uint8_t d = map.nodes[size_t(i)].depth;
    // `>=` lets a later node of equal depth replace an earlier one, so the nearest wins. Deeper
    // nodes than the selected one are passed over.
    if (d <= depth && (best < 0 || d >= map.nodes[size_t(best)].depth)) best = i;
  }
  return best < 0 ? s : best;
}

int key_down(const DirectoryMap& map, int s) {
  // No other node has the root's depth, so the general search would jump to the map's end; Down
  // goes to the first subdirectory instead.
  if (s == 0) return map.last_node > 0 ? 1 : 0;
  const uint8_t depth = map.nodes[size_t(s)].depth;
  int best = -1;
  for (int i = s + 1; i <= map.last_node; ++i) {
    const uint8_t d = map.nodes[size_t(i)].depth;
    // `>` keeps the first node found of each depth, and a deeper one still displaces it. With
    // depths 0, 1, 2, 1, 2, Down from node 2 first takes node 3, then settles on node 4.
    if (d <= depth && (best < 0 || d > map.nodes[size_t(best)].depth)) best = i;
  }
  // With nothing at this depth or above it further on, the selection goes to the end of the map.
  return best < 0 ? map.last_node : best;
}

int last_node_of_line(const DirectoryMap& map, int line) {
  int i = first_node_of_line(map, line);
  // A line without nodes falls back to the root.
  if (i < 0) return 0;
  while (i < map.last_node && map.nodes[size_t(i + 1)].line == line) ++i;
  return i;
}

int key_page_up(const DirectoryMap& map, int s) {
  const int top = map.vertical_scroll;
  const DirectoryNode& n = map.nodes[size_t(s)];
  int target;
  // The first press goes to the top line of the view; only from there does a further one go back
  // by a view.
  if (n.line != top) {
    target = last_node_of_line(map, top);
  } else if (n.line == 0) {
    target = 0;
  } else {
    target = last_node_of_line(map, top > kLastViewLine ? top - kLastViewLine : 0);
  }
  // From the end of the line the target moves left to the first node still within the horizontal
  // scroll, so that paging does not shift the view sideways to the left.
  while (target > 0 && map.nodes[size_t(target - 1)].line == map.nodes[size_t(target)].line &&
         map.nodes[size_t(target - 1)].depth >= map.horizontal_scroll) {
    --target;
  }
  return target;
}

int key_page_down(const DirectoryMap& map, int s) {
  const int bottom = map.vertical_scroll + kLastViewLine;
  const int last_line = map.nodes[size_t(map.last_node)].line;
  const DirectoryNode& n = map.nodes[size_t(s)];
  // This stands when no later node qualifies, as on the map's last line.
  int target = map.last_node;
  // As with Page Up, the first press goes to the edge of the view, or to the map's last node if
  // the map ends before it.
  if (n.line != bottom) {
    for (int i = s + 1; i <= map.last_node; ++i) {
      if (map.nodes[size_t(i)].line >= bottom) {
        target = i;
        break;
      }
    }
  } else if (n.line != last_line) {
    for (int i = s + 1; i <= map.last_node; ++i) {
      const int line = map.nodes[size_t(i)].line;
      // The map's last line is accepted even when it is less than a view away, so the search stops
      // at that line's first node.
      if (line >= bottom + kLastViewLine || line == last_line) {
        target = i;
        break;
      }
    }
  }
  // The target moves right along its line as far as the view's last level, the mirror of what Page
  // Up does.
  while (target < map.last_node &&
         map.nodes[size_t(target + 1)].line == map.nodes[size_t(target)].line &&
         map.nodes[size_t(target + 1)].depth < map.horizontal_scroll + kLevels) {
    ++target;
  }
  return target;
}

int key_jump(const DirectoryMap& map, int s, char c) {
  // The search starts behind the selected node and wraps round. The last step comes back to the
  // node itself, so repeated presses go through all names with that first character, and a single
  // match stays selected.
  for (int k = 1; k <= map.node_count(); ++k) {
    const int i = (s + k) % map.node_count();
    if (map.nodes[size_t(i)].name[0] == uint8_t(c)) return i;
  }
  return s;
}

// The new selection for a key, or -1 for a key the map does not handle.
int move_for_key(const DirectoryMap& map, screen::Key k) {
  const int s = map.selected_node;
  if (!k.extended) {
    // Backspace and the Right key step through the nodes in index order, without regard to depth;
    // both stop at the ends of the map.
    if (k.value == screen::ascii::kBackspace) return s > 0 ? s - 1 : s;
    return -1;
  }
  switch (k.value) {
    case screen::scan::kHome:
      return 0;
    case screen::scan::kEnd:
      return map.last_node;
    case screen::scan::kUp:
      return key_up(map, s);
    case screen::scan::kDown:
      return key_down(map, s);
    case screen::scan::kLeft:
      return parent_node(map, s);
    case screen::scan::kRight:
      return s < map.last_node ? s + 1 : s;
    case screen::scan::kPgUp:
      return key_page_up(map, s);
    case screen::scan::kPgDn:
      return key_page_down(map, s);
    default:
      // An Alt key that stands for a character jumps to the next directory whose name begins with
      // it. Other extended keys go back to the caller.
      if (const char c = screen::alt_key_character_of_scan(k.value)) return key_jump(map, s, c);
      return -1;
  }
}

// The view follows the selection: whole redraws for a sideways move or a long jump, BIOS
// scrolls for short ones.
void adjust_view(Program& p) {
  DirectoryMap& map = p.map;
  const DirectoryNode& n = map.selected();
  const uint16_t old_v = map.vertical_scroll;
  const uint8_t old_h = map.horizontal_scroll;
  // The view moves only as far as needed: a selection below it ends up on the last line, one above
  // it on the first.
  if (n.line > map.vertical_scroll + kLastViewLine)
    map.vertical_scroll = uint16_t(n.line - kLastViewLine);
  if (n.line < map.vertical_scroll) map.vertical_scroll = n.line;
  // The same sideways: a node right of the view lands on the last level shown, one left of it on
  // the first.
  if (n.depth > map.horizontal_scroll + kLevels - 1) {
    map.horizontal_scroll = uint8_t(n.depth - (kLevels - 1));
  }
  if (n.depth < map.horizontal_scroll) map.horizontal_scroll = n.depth;
  screen::Screen& scr = p.scr;
  scr.use_class(ColourClass::kNormal);
  // The scroll calls count rows and columns from 0, the map's row constants from 1.
  constexpr uint8_t kTop = kFirstMapRow - 1, kBottom = kLastMapRow - 1;
  constexpr uint8_t kRight = screen::kColumns - 1;
  // Tested first, because a sideways move changes every line and makes a scroll of the old picture
  // useless, whatever the vertical move.
  if (map.horizontal_scroll != old_h) {
    draw_whole_map(p);
  } else if (map.vertical_scroll > old_v) {
    const int k = map.vertical_scroll - old_v;
    if (k < kScrollRedraw) {
      scr.scroll_up(uint8_t(k), kTop, 0, kBottom, kRight);
      // The lines uncovered at the bottom hold nothing of the map yet. The drawing counts lines of
      // the view and takes the new vertical scroll, which is already set.
      draw_map_lines(p, kLastViewLine - k, kLastViewLine);
    } else {
      draw_whole_map(p);
    }
  } else if (map.vertical_scroll < old_v) {
    const int k = old_v - map.vertical_scroll;
    if (k < kScrollRedraw) {
      scr.scroll_down(uint8_t(k), kTop, 0, kBottom, kRight);
      draw_map_lines(p, 0, k - 1);
    } else {
      draw_whole_map(p);
    }
  }
  // The record follows each move, so that restore_view can bring this place back. Scrolls and
  // selection do not touch the nodes, so the old checksum still holds. A map of the root alone
  // counts as no map and is not recorded.
  if (map.last_node > 0) save_view(map, map.drive, map.views[size_t(map.drive - 'A')].checksum);
}

// Back to the main screen as it was when the command started.
void leave_map(Program& p, int window) {
  // The map screen works in the destination slot, so the slot of the window that was active must
  // be put back.
  p.windows.current_slot = uint8_t(window);
  p.scr.set_text_window(screen::kFullScreen);
  p.scr.restore_screen();
}

// After a dialog over the map: the full screen and the whole map again.
void back_to_map(Program& p) {
  // The path and the highlighted name are missing here: map_keys writes both at the start of its
  // next round.
  p.scr.set_text_window(screen::kFullScreen);
  draw_map_header(p);
  draw_map_commands(p.scr);
  draw_whole_map(p);
}

}  // namespace

// --- Load or scan ----------------------------------------------------------------------------

void load_or_scan_map(Program& p) {
  DirectoryMap& map = p.map;
  screen::Screen& scr = p.scr;
  const bool starting = scr.state().initialising;
  // The caller must have made the slot current that names the drive, and set drive_to_load for a
  // load.
  Listing& where = p.windows.slot();
  const bool loaded = load_map(p, map, where);
  ScanOutcome scanned;
  if (!loaded) {
    // The box appears only while the program starts with log files in use; later, drive_prompt has
    // its own message up.
    if (starting && tvn_configuration.log_files != 0) {
      p.dialogs.open_message_box();
      scr.draw_title(map_text::kInitialisationTitle);
      scr.centre_text(map_text::kScanningMapLine, map_text::kScanningMap);
    }
    scanned = scan_map(p, map, where);
    // The scan leaves a failing medium unreported in the DOS error state, so it is shown here,
    // before the map is settled and drawn.
    report_pending_disk_error(p);
    if (scanned.kind == ScanOutcome::kTooManyDirectories) {
      scr.centre_text(map_text::kTooManyLine, map_text::kTooManyDirectories);
      p.dialogs.show_message_and_wait(screen::message_box::kPressAnyKeyRow,
                                      screen::message_box::kPressAnyKeyColumn - 6, "");
    }
  }
  // Runs after a load as well; `scanned` then still has its default value.
  settle_map(p, map, scanned);
  if (!loaded) record_outcome(p, scanned.outcome());
  choose_view(p, map, where);
  if (starting) {
    scr.set_text_window(screen::kFullScreen);
    restore_list_area(p);
  }
  // At the start no map is drawn, since the list area has just been put back; a quiet caller
  // redraws the screen itself.
  if (map.quiet || starting) return;
  scr.set_text_window(screen::kFullScreen);
  draw_whole_map(p);
}

void load_start_drive_map(Program& p) {
  DirectoryWindows& d = p.windows;
  Listing& s = d.slots[kDestinationSlot];
  std::memset(s.path, 0, sizeof s.path);
  s.path[0] = p.start.start_drive;
  s.path[1] = ':';
  s.path[2] = '\\';
  // load_or_scan_map reads the current slot, so the destination slot is made current for the call
  // and the active window's slot afterwards.
  d.current_slot = kDestinationSlot;
  p.map.drive_to_load = p.start.start_drive;
  load_or_scan_map(p);
  d.current_slot = d.current;
  // A failure met while loading the start drive's map must not be taken for one of the next
  // command.
  clear_dos_error(p);
}

// --- Drawing ---------------------------------------------------------------------------------

void draw_map_header(Program& p) {
  screen::Screen& scr = p.scr;
  const MapScreenState& ms = p.map_screen;
  fill_attributes(scr, kHeaderRow, 1, screen::kColumns, ColourClass::kNormal);
  scr.fill_cells(screen::cell_offset(kHeaderRow, 1), ' ', screen::kColumns);
  scr.fill_cells(screen::cell_offset(kPathRow, 1), ' ', screen::kColumns);
  if (ms.header == MapHeader::kDirectory) {
    fill_attributes(scr, kPathRow, 1, screen::kColumns, ColourClass::kNormal);
    // Centring goes by the text window in force, so it is widened to the full screen for the title
    // and then put back.
    const screen::TextWindow saved = scr.text_window();
    scr.set_text_window(screen::kFullScreen);
    scr.centre_text(kHeaderRow, map_text::kTitle);
    scr.set_text_window(saved);
    write_at(scr, kPathRow, map_text::kPathLabelColumn, map_text::kPathLabel);
  } else {
    fill_attributes(scr, kHeaderRow, 1, screen::kColumns, ColourClass::kLabel);
    fill_attributes(scr, kPathRow, 1, screen::kColumns, ColourClass::kLabel);
    if (ms.header == MapHeader::kMove) {
      write_at(scr, kHeaderRow, 2, map_text::kMovingFrom);
    } else {
      write_at(scr, kHeaderRow, 1,
               ms.header == MapHeader::kCopy ? map_text::kCopyingFrom : map_text::kPrintFrom);
    }
    // A directory copy shows no source path and no "to:", but its heading and field colours stay.
    if (!ms.directory_copy) {
      write_field(scr, kHeaderRow, kPathColumn, kPathWidth, ms.source_path);
      write_at(scr, kPathRow, map_text::kToColumn, map_text::kTo);
    }
    // The path fields are coloured after the rows they lie in; the other way round the row colour
    // would cover them.
    fill_attributes(scr, kHeaderRow, kPathColumn, kPathWidth, ColourClass::kNormal);
  }
  fill_attributes(scr, kPathRow, kPathColumn, kPathWidth, ColourClass::kHighlight);
  for (int row : {kTopLineRow, kBottomLineRow}) {
    scr.fill_cells(screen::cell_offset(row, 1), map_glyph::kHorizontal, screen::kColumns);
    fill_attributes(scr, row, 1, screen::kColumns, ColourClass::kFrame);
  }
}

void draw_map_commands(screen::Screen& scr) {
  for (int row : {kCommandRow, kHintRow}) {
    scr.fill_cells(screen::cell_offset(row, 1), ' ', screen::kColumns);
    fill_attributes(scr, row, 1, screen::kColumns, ColourClass::kLabel);
  }
  write_at(scr, kCommandRow, map_text::kCommandsColumn, map_text::kCommands);
  // The character behind each opening bracket is the command's key and gets its own colour. The
  // command text alone thus decides which letters stand out.
  for (const char* c = map_text::kCommands; *c; ++c) {
    if (*c == '(') {
      fill_attributes(scr, kCommandRow,
                      map_text::kCommandsColumn + int(c - map_text::kCommands) + 1, 1,
                      ColourClass::kNormal);
    }
  }
  write_at(scr, kHintRow, map_text::kHintColumn, map_text::kHint);
  for (const char* word : {"RETURN", "ESC"}) {
    // Both words must occur in the hint text, because the result of the search is used untested. A
    // changed hint has to keep them.
    const char* at = std::strstr(map_text::kHint, word);
    fill_attributes(scr, kHintRow, map_text::kHintColumn + int(at - map_text::kHint),
                    int(std::strlen(word)), ColourClass::kNormal);
  }
}

void draw_map_lines(Program& p, int first, int last) {
  MapScreenState& ms = p.map_screen;
  screen::Screen& scr = p.scr;
  // Only a full redraw clears the area first; a partial one follows a scroll whose lines must
  // stay. A scroll by 0 lines blanks the whole BIOS window.
  if (!ms.build_only && first == 0 && last == kLastViewLine && !ms.directory_copy) {
    scr.use_class(ColourClass::kNormal);
    scr.scroll_up(0, kFirstMapRow - 1, 0, kLastMapRow - 1, screen::kColumns - 1);
  }
  // `first` and `last` count lines of the view, not of the map, and are held within it.
  for (int i = std::max(first, 0); i <= last && i <= kLastViewLine; ++i) {
    build_map_line(p.map, p.map.vertical_scroll + i, ms.line.data());
    // Each pass overwrites the same line buffer, so after a call for several lines only the last
    // one is left in it.
    if (ms.build_only) continue;
    scr.write_text(reinterpret_cast<const char*>(ms.line.data()),
                   screen::cell_offset(kFirstMapRow + i, 1), kLineWidth);
    fill_attributes(scr, kFirstMapRow + i, 1, screen::kColumns, ColourClass::kNormal);
  }
}

void draw_whole_map(Program& p) {
  draw_map_lines(p, 0, kLastViewLine);
}

// --- Keys ------------------------------------------------------------------------------------

screen::Key map_keys(Program& p) {
  DirectoryMap& map = p.map;
  for (;;) {
    write_selected_path(p.scr, map);
    colour_selected_name(p.scr, map, ColourClass::kHighlight);
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    // The highlight is taken off before the selection or the scrolls change: afterwards the old
    // cells could no longer be found, and a scroll would carry the colour along.
    colour_selected_name(p.scr, map, ColourClass::kNormal);
    const int next = move_for_key(map, k);
    // A key the map does not handle ends the loop with the selection as it was. Cursor keys never
    // reach the caller, even when they move nothing.
    if (next < 0) return k;
    map.selected_node = uint16_t(next);
    adjust_view(p);
  }
}

bool drive_prompt(Program& p, const char* title, bool load) {
  screen::Dialogs& dialogs = p.dialogs;
  screen::Screen& scr = p.scr;
  DirectoryMap& map = p.map;
  dialogs.open_message_box();
  scr.draw_title(title);
  for (;;) {
    dialogs.clear_box_body();
    const screen::Key k = dialogs.prompt_for_key(
        map_text::kDrivePromptRow, map_text::kDrivePromptColumn, map_text::kDrivePrompt);
    if (scr.keys().esc_flag) return false;
    Listing& s = p.windows.slot();
    // An extended key becomes 0, which is no drive letter, and so ends in the message for an
    // invalid drive.
    uint8_t letter = k.extended ? 0 : k.value;
    // Return alone takes the drive the slot names, or the start drive while its path is empty, and
    // echoes the letter as if typed.
    if (scr.keys().return_flag) {
      letter = uint8_t(s.path[0] != 0 ? s.path[0] : p.start.start_drive);
      scr.go_to(map_text::kDrivePromptRow,
                map_text::kDrivePromptColumn + int(std::strlen(map_text::kDrivePrompt)));
      scr.echo_character(letter);
    }
    if (letter >= 'a' && letter <= 'z') letter = uint8_t(letter - 'a' + 'A');
    if (dialogs.drive_value(letter) != kNoDrive) {
      map.drive_to_load = char(letter);
      // Without loading, drive_to_load 0 asks for a scan, and the fresh map is marked for writing
      // to the log file.
      if (!load) {
        map.drive_to_load = 0;
        map.needs_saving = true;
      }
      std::memset(s.path, 0, sizeof s.path);
      s.path[0] = char(letter);
      s.path[1] = ':';
      s.path[2] = '\\';
      write_at(p.scr, map_text::kScanningRow, map_text::kScanningColumn, map_text::kScanningDrive);
      load_or_scan_map(p);
      // True means only that a drive was chosen and tried; whether its medium failed is in the DOS
      // error state, which the callers test next.
      return true;
    }
    scr.centre_text(map_text::kInvalidDriveLine, map_text::kInvalidDrive);
    // After the message the loop asks again; only Esc or a valid drive ends it.
    dialogs.show_message_and_wait(map_text::kPressKeyRow, map_text::kPressKeyColumn, "");
  }
}

bool enter_selected_directory(Program& p, int window) {
  DirectoryWindows& d = p.windows;
  DirectoryMap& map = p.map;
  d.current_slot = kDestinationSlot;
  // The directory may have gone since the map was made, so the node is checked on the disk before
  // any window is changed.
  const NodePlace place = selected_node_place(p, map, d.slot());
  if (place == NodePlace::kCritical) {
    report_pending_disk_error(p);
    return false;
  }
  if (place == NodePlace::kMoved) {
    p.dialogs.open_message_box();
    p.scr.draw_title(map_text::kDirectoryTitle);
    p.dialogs.show_message_and_wait(map_text::kNotAvailableLine,
                                    screen::message_box::kMessageColumn, map_text::kNotAvailable);
    // Any state but kDosCritical tells directory_command to stay on the map; it clears this one
    // before the next key.
    p.dos_error.state = kDosFailed;
    back_to_map(p);
    return false;
  }
  // The path and start sector are taken from the map before the slot changes from the map's to a
  // window's.
  char path[kNodePathSize + 1];
  node_path(map, map.selected_node, path);
  const uint32_t start = map.selected().start_sector;
  d.current = uint8_t(window);
  d.current_slot = uint8_t(window);
  choose_window_for_new_directory(p);
  // The slot is fetched only now, since choosing the window may have made another one current.
  Listing& s = d.slot();
  std::memset(s.path, 0, sizeof s.path);
  std::memcpy(s.path, path, strnlen(path, kNodePathSize));
  // The path must name the new drive before its geometry and FAT window are read. A failure of
  // either is reported before the directory itself is read.
  read_drive_geometry(p, s);
  load_fat_window(p, s);
  report_pending_disk_error(p);
  s.start_sector = start;
  p.scr.set_text_window(screen::kFullScreen);
  if (!p.map_screen.directory_copy) p.scr.restore_screen();
  d.path_source = PathSource::kReread;
  show_path(p);
  read_directory(p);
  // A medium that failed during the read leaves no usable list, so the window is emptied. The
  // false returned below then makes the caller leave the map screen.
  if (p.dos_error.state == kDosCritical) clear_window(p, d.current_slot);
  write_path(p);
  return p.dos_error.state != kDosCritical;
}

void directory_command(Program& p) {
  DirectoryWindows& d = p.windows;
  DirectoryMap& map = p.map;
  screen::Screen& scr = p.scr;
  screen::KeyState& keys = scr.keys();
  p.loop.menu_position = kMenuDirectory;
  save_list_area(p);
  // leave_map and enter_selected_directory restore this picture, so it is saved before the map
  // screen clears anything.
  scr.save_screen();
  scr.set_text_window(screen::kFullScreen);
  scr.clear_text_window();
  // Kept for every way out, because the current slot belongs to the map from here on.
  const int window = d.current;
  d.current_slot = kDestinationSlot;
  // Settings left by a copy, move or print are dropped, so the header comes up in its Directory
  // form.
  p.map_screen = MapScreenState{};
  draw_map_header(p);
  draw_map_commands(p.scr);
  const bool log_files = tvn_configuration.log_files != 0;
  // last_node 0 stands for no map in memory, so a drive is asked for first. Esc or any DOS error
  // at this point ends the command.
  if (map.last_node == 0) {
    keys.help_topic = map_topic::kDrivePrompt;
    if (!drive_prompt(p, map_text::kScanDrive, log_files) || !dos_error_none(p)) {
      return leave_map(p, window);
    }
  } else {
    draw_whole_map(p);
  }
  for (;;) {
    keys.help_topic = map_topic::kMap;
    scr.set_text_window(screen::kFullScreen);
    screen::Key k = map_keys(p);
    // F5 is turned into Return before the next test throws away the remaining extended keys.
    if (k.extended && k.value == screen::scan::kF5) k = screen::Key{screen::ascii::kReturn, false};
    if (k.extended) continue;
    if (k.value == screen::ascii::kEsc) return leave_map(p, window);
    if (k.value == screen::ascii::kReturn) {
      if (enter_selected_directory(p, window)) return;
      // Entering failed: a failing medium ends the command, while a directory no longer there
      // leaves the user on the map, with the slot that enter_selected_directory may have changed
      // set back.
      if (p.dos_error.state == kDosCritical) return leave_map(p, window);
      d.current_slot = kDestinationSlot;
      clear_dos_error(p);
      continue;
    }
    if (k.value == 'S' || k.value == 'L') {
      keys.help_topic = map_topic::kDrivePrompt;
      // S always scans afresh. L tries the log file first, but only when log files are in use;
      // otherwise it scans too.
      const bool scanned = drive_prompt(p, k.value == 'S' ? map_text::kScanDrive : map_text::kLogOn,
                                        k.value == 'L' && log_files);
      if (p.dos_error.state == kDosCritical) return leave_map(p, window);
      clear_dos_error(p);
      // Esc leaves the prompt's box on the screen, so the map is drawn again. After a chosen drive
      // load_or_scan_map has already dealt with the drawing.
      if (!scanned) back_to_map(p);
      scr.set_text_window(screen::kFullScreen);
      continue;
    }
    if (k.value == 'M' || k.value == 'R') {
      keys.help_topic = k.value == 'M' ? map_topic::kMakeDirectory : map_topic::kRemoveDirectory;
      if (k.value == 'M') {
        make_directory(p);
      } else {
        remove_directory(p);
      }
      // Only a failing medium ends the command; any other error of making or removing a directory
      // is cleared and the map goes on.
      if (p.dos_error.state == kDosCritical) return leave_map(p, window);
      clear_dos_error(p);
    }
  }
}

}  // namespace tvn

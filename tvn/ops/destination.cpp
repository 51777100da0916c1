// The destination on the directory map: the map of the destination directory path's drive in
// the command's header mode, the command lines of Copy or Move, the map's keys, and S and L to
// scan a drive or log on to another.
#include "tvn/ops/destination.h"

#include <cstdio>
#include <cstring>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/ops/operations.h"
#include "tvn/tree/map.h"
#include "tvn/tree/map_window.h"

namespace tvn {

namespace {

namespace ms = map_screen;
constexpr char kChooseLine[] =
    " Files: Use arrow to highlight destination directory; then, press RETURN";
constexpr char kCopyKeys[] =
    "Press  'S' to scan or 'L' to logon another drive, or press ESC to quit";
constexpr char kMoveKeys[] = "Press ESC to quit";
constexpr int kCommandColumn = 1;
constexpr int kMoveKeysColumn = 33;
constexpr uint8_t kScanKey = 'S', kLogOnKey = 'L';

void blank_row(Program& p, int row) {
  p.scr.fill_cells(screen::cell_offset(row, 1), ' ', screen::kColumns);
  p.scr.fill_cells(screen::attribute_offset(row, 1),
                   p.scr.attribute_of(screen::ColourClass::kLabel), screen::kColumns);
}

void draw_command_lines(Program& p, MapPurpose purpose, const char* title) {
  blank_row(p, ms::kCommandRow);
  blank_row(p, ms::kHintRow);
  char line[screen::kColumns + 1];
  std::snprintf(line, sizeof line, "%s%s", title, kChooseLine);
  write_keyed_line(p, ms::kCommandRow, kCommandColumn, line, {"RETURN"});
  if (purpose == MapPurpose::kMove) {
    write_keyed_line(p, ms::kHintRow, kMoveKeysColumn, kMoveKeys, {"ESC"});
  } else {
    write_keyed_line(p, ms::kHintRow, kCommandColumn, kCopyKeys, {"'S'", "'L'", "ESC"});
  }
}

// The drive's map in memory: loaded from its log file or scanned when it is not the map held.
void make_map_current(Program& p, char drive, bool quiet) {
  DirectoryMap& map = p.map;
  DirectoryWindows& d = p.windows;
  Listing& s = d.slots[kDestinationSlot];
  const uint8_t slot = d.current_slot;
  d.current_slot = kDestinationSlot;
  std::memset(s.path, 0, sizeof s.path);
  s.path[0] = drive;
  s.path[1] = ':';
  s.path[2] = '\\';
  map.drive_to_load = tvn_configuration.log_files ? drive : 0;
  if (!tvn_configuration.log_files) map.needs_saving = false;
  map.quiet = quiet;
  load_or_scan_map(p);
  map.quiet = false;
  d.current_slot = slot;
}

}  // namespace

bool map_current_directory(Program& p, char drive, char out[68]) {
  if (p.map.drive != drive) make_map_current(p, drive, true);
  clear_dos_error(p);
  if (p.map.drive != drive) return false;
  return node_path(p.map, p.map.selected_node, out);
}

void map_check_after_copy(Program& p, char noted) {
  if (!tvn_configuration.log_files || noted == 0) return;
  if (p.map.drive == noted || p.map.last_node != 0) return;
  make_map_current(p, noted, true);
  clear_dos_error(p);
  destination_directory(p)[0] = noted;
}

bool choose_destination_on_map(Program& p, MapPurpose purpose, const char* title) {
  DirectoryMap& map = p.map;
  DirectoryWindows& d = p.windows;
  screen::Screen& scr = p.scr;
  char* destination = destination_directory(p);
  const char drive = destination[0];
  scr.set_text_window(screen::kFullScreen);
  scr.clear_text_window();
  p.map_screen = MapScreenState{};
  p.map_screen.header = purpose == MapPurpose::kMove ? MapHeader::kMove : MapHeader::kCopy;
  std::snprintf(p.map_screen.source_path, sizeof p.map_screen.source_path, "%s", d.window().path);
  draw_map_header(p);
  draw_command_lines(p, purpose, title);
  const int least = purpose == MapPurpose::kMove ? 2 : 1;
  if (map.drive == drive && map.node_count() > least) {
    draw_whole_map(p);
  } else {
    make_map_current(p, drive, false);
    if (p.dos_error.state == kDosCritical) return false;
    clear_dos_error(p);
  }
  const uint8_t window = d.current_slot;
  for (;;) {
    scr.set_text_window(screen::kFullScreen);
    const screen::Key k = map_keys(p);
    if (purpose == MapPurpose::kMove) save_view(map, map.drive, map_checksum(map));
    if (k.extended) continue;
    if (k.value == screen::ascii::kEsc) return false;
    if (k.value == screen::ascii::kReturn) {
      char path[kNodePathSize + 1];
      node_path(map, map.selected_node, path);
      std::snprintf(destination, kPathSize + 1, "%s", path);
      return true;
    }
    if (purpose == MapPurpose::kCopy && (k.value == kScanKey || k.value == kLogOnKey)) {
      d.current_slot = kDestinationSlot;
      const bool done =
          drive_prompt(p, k.value == kScanKey ? map_text::kScanDrive : map_text::kLogOn,
                       k.value == kLogOnKey && tvn_configuration.log_files);
      d.current_slot = window;
      if (p.dos_error.state == kDosCritical) return false;
      clear_dos_error(p);
      scr.set_text_window(screen::kFullScreen);
      draw_map_header(p);
      draw_command_lines(p, purpose, title);
      if (!done) draw_whole_map(p);
    }
  }
}

}  // namespace tvn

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
constexpr char kTagLine[] = "Use SPACE BAR to tag or untag highlighted directory. TAGGED SIZE: ";
constexpr char kTagKeys[] =
    "(T)ag all subdirs  (U)ntag all subdirs  RETURN when finished or ESC to quit";
constexpr int kCommandColumn = 1;
constexpr int kMoveKeysColumn = 33;
constexpr uint8_t kScanKey = 'S', kLogOnKey = 'L';
constexpr uint8_t kTagKey = ' ', kTagAllKey = 'T', kUntagAllKey = 'U';

void blank_row(screen::Screen& scr, int row) {
  scr.fill_cells(screen::cell_offset(row, 1), ' ', screen::kColumns);
  scr.fill_cells(screen::attribute_offset(row, 1), scr.attribute_of(screen::ColourClass::kLabel),
                 screen::kColumns);
}

// The two command lines under the map; a directory copy's shows the map's tagged size.
void draw_command_lines(screen::Screen& scr, MapPurpose purpose, const char* title,
                        const DirectoryMap& map) {
  blank_row(scr, ms::kCommandRow);
  blank_row(scr, ms::kHintRow);
  char line[screen::kColumns + 1];
  if (purpose == MapPurpose::kDirectoryCopy) {
    std::snprintf(line, sizeof line, "%s%llu", kTagLine,
                  static_cast<unsigned long long>(map.tagged_size));
    write_keyed_line(scr, ms::kCommandRow, kCommandColumn, line, {});
    write_keyed_line(scr, ms::kHintRow, kCommandColumn, kTagKeys, {"T", "U", "RETURN", "ESC"});
    return;
  }
  std::snprintf(line, sizeof line, "%s%s", title, kChooseLine);
  write_keyed_line(scr, ms::kCommandRow, kCommandColumn, line, {"RETURN"});
  if (purpose == MapPurpose::kMove) {
    write_keyed_line(scr, ms::kHintRow, kMoveKeysColumn, kMoveKeys, {"ESC"});
  } else {
    write_keyed_line(scr, ms::kHintRow, kCommandColumn, kCopyKeys, {"'S'", "'L'", "ESC"});
  }
}

// The drive's map in memory: loaded from its log file or scanned when it is not the map held.
// `scan` always scans (and sums the per-directory sizes of a directory copy).
void make_map_current(Program& p, char drive, bool quiet, bool scan = false) {
  DirectoryMap& map = p.map;
  DirectoryWindows& d = p.windows;
  Listing& s = d.slots[kDestinationSlot];
  const uint8_t slot = d.current_slot;
  d.current_slot = kDestinationSlot;
  std::memset(s.path, 0, sizeof s.path);
  s.path[0] = drive;
  s.path[1] = ':';
  s.path[2] = '\\';
  map.drive_to_load = tvn_configuration.log_files && !scan ? drive : 0;
  if (!tvn_configuration.log_files) map.needs_saving = false;
  map.quiet = quiet;
  load_or_scan_map(p);
  map.quiet = false;
  d.current_slot = slot;
}

// SPACE flips the highlighted directory, T tags and U untags it with its whole subtree; the
// tagged size follows.
void tag_directories(DirectoryMap& map, uint8_t key) {
  const int s = map.selected_node;
  if (key == kTagKey) {
    DirectoryNode& n = map.nodes[size_t(s)];
    n.mark = n.mark == node_mark::kTagged ? node_mark::kNormal : node_mark::kTagged;
  } else {
    const uint8_t mark = key == kTagAllKey ? node_mark::kTagged : node_mark::kNormal;
    const int end = end_of_subtree(map, s);
    for (int i = s; i < end; ++i) map.nodes[size_t(i)].mark = mark;
  }
  map.tagged_size = 0;
  for (int i = 0; i <= map.last_node; ++i) {
    if (map.nodes[size_t(i)].mark == node_mark::kTagged) {
      map.tagged_size += map.directory_sizes[size_t(i)];
    }
  }
}

// A directory copy needs the per-directory sizes, which only a scan sums: the source drive's
// map is scanned in directory-copy mode, with its view record changed so that the view of the
// earlier showing is not put back.
void scan_for_directory_copy(Program& p, char drive) {
  DirectoryMap& map = p.map;
  ViewRecord& view = map.views[size_t(drive - 'A')];
  if (!view.never_shown()) view.checksum = uint16_t(~view.checksum);
  compile_pattern(tvn_configuration.search_spec, map.copy_pattern.data());
  map.mode = ScanMode::kDirectoryCopy;
  make_map_current(p, drive, false, true);
  map.mode = ScanMode::kNormal;
}

}  // namespace

bool map_current_directory(Program& p, char drive, char out[68]) {
  if (p.map.drive != drive) make_map_current(p, drive, true);
  if (p.dos_error.state == kDosCritical) return false;
  clear_dos_error(p);
  if (p.map.drive != drive) return false;
  return node_path(p.map, p.map.selected_node, out);
}

void map_check_after_copy(Program& p, char noted) {
  if (!tvn_configuration.log_files || noted == 0) return;
  if (p.map.drive == noted || p.map.last_node != 0) return;
  make_map_current(p, noted, true);
  clear_dos_error(p);
  destination_directory(p.windows)[0] = noted;
}

bool choose_destination_on_map(Program& p, MapPurpose purpose, const char* title) {
  DirectoryMap& map = p.map;
  DirectoryWindows& d = p.windows;
  screen::Screen& scr = p.scr;
  char* destination = destination_directory(p.windows);
  const char drive = destination[0];
  // Only a drive letter has a map (and a view record).
  if (drive < 'A' || drive > 'Z') return false;
  scr.set_text_window(screen::kFullScreen);
  scr.clear_text_window();
  p.map_screen = MapScreenState{};
  p.map_screen.header = purpose == MapPurpose::kMove ? MapHeader::kMove : MapHeader::kCopy;
  p.map_screen.directory_copy = purpose == MapPurpose::kDirectoryCopy;
  std::snprintf(p.map_screen.source_path, sizeof p.map_screen.source_path, "%s", d.window().path);
  draw_map_header(p);
  draw_command_lines(p.scr, purpose, title, p.map);
  const int least = purpose == MapPurpose::kMove ? 2 : 1;
  const bool directories = purpose == MapPurpose::kDirectoryCopy;
  // A directory copy reuses the map only with the tags of one abandoned before.
  if (map.drive == drive && map.node_count() > least && (!directories || map.tagged_size != 0)) {
    draw_whole_map(p);
  } else if (directories) {
    scan_for_directory_copy(p, drive);
    if (p.dos_error.state == kDosCritical) return false;
    clear_dos_error(p);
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
    if (directories && (k.value == kTagKey || k.value == kTagAllKey || k.value == kUntagAllKey)) {
      tag_directories(map, k.value);
      draw_whole_map(p);
      draw_command_lines(p.scr, purpose, title, p.map);
      continue;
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
      draw_command_lines(p.scr, purpose, title, p.map);
      if (!done) draw_whole_map(p);
    }
  }
}

}  // namespace tvn

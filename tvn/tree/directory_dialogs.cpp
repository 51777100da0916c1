// Make and remove directory on the map screen.
#include "tvn/tree/directory_dialogs.h"

#include <cctype>
#include <cstring>
#include <span>

#include "config/config_block.h"
#include "pc/base/dos_errors.h"
#include "pc/base/dos_names.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/dos/file_calls.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/map_window.h"

namespace tvn {

namespace {

constexpr char kSeparator = '\\';
constexpr uint8_t kDelete = 0x7F;
constexpr int kNameLength = entry::kNameSize;
constexpr int kExtensionLength = entry::kExtensionSize;
constexpr int kVisibleDepthBeyondScroll = map_screen::kLevels - 1;

// After a change on the map: display lines, the log file and the view record, then the map.
void map_changed(Program& p) {
  DirectoryMap& map = p.map;
  set_display_lines(map);
  if (drive_is_logged(map.drive)) {
    const uint8_t state = p.dos_error.state, code = p.dos_error.code;
    read_drive_geometry(p, p.windows.slots[kDestinationSlot]);
    {
      FileCalls dos(p);
      write_log_file(dos, p.reader.dos_mode, map, map.drive);
    }
    if (p.dos_error.state != kDosCritical) {
      p.dos_error.state = state;
      p.dos_error.code = code;
    }
    save_view(map, map.drive, map_checksum(map));
  }
}

void end_on_map(Program& p) {
  screen::Screen& scr = p.scr;
  scr.set_text_window(screen::kFullScreen);
  if (!dos_error_none(p)) clear_dos_error(p);
  draw_map_header(p);
  draw_map_commands(p);
  draw_whole_map(p);
}

void wait_for_key(Program& p) {
  p.scr.flush_keyboard();
  const screen::Key k = p.dialogs.read_key();
  p.scr.keys().last_key = k.value;
}

// Where a new subdirectory of `parent` goes among its sisters, by its 11-byte name.
int place_for_new_node(const DirectoryMap& map, int parent, const uint8_t* name) {
  const uint8_t depth = uint8_t(map.nodes[size_t(parent)].depth + 1);
  const int end = end_of_subtree(map, parent);
  for (int i = parent + 1; i < end; ++i) {
    const DirectoryNode& n = map.nodes[size_t(i)];
    if (n.depth == depth && std::memcmp(n.name.data(), name, node_layout::kNameSize) > 0) return i;
  }
  return end;
}

}  // namespace

void shorten_directory_name(char* name) {
  char* dot = std::strchr(name, '.');
  if (dot == nullptr) {
    if (std::strlen(name) > size_t(kNameLength)) name[kNameLength] = 0;
    return;
  }
  if (dot - name > kNameLength) std::memmove(name + kNameLength, dot, std::strlen(dot) + 1);
}

bool is_one_directory_name(const char* name) {
  const char* dot = std::strchr(name, '.');
  const size_t base = dot ? size_t(dot - name) : std::strlen(name);
  if (base == 0 || base > size_t(kNameLength)) return false;
  if (dot &&
      (std::strchr(dot + 1, '.') != nullptr || std::strlen(dot + 1) > size_t(kExtensionLength))) {
    return false;
  }
  for (const char* c = name; *c; ++c) {
    const uint8_t b = uint8_t(*c);
    if (*c != '.' && (!pc::is_dos_name_char(b) || b == kDelete)) return false;
  }
  return true;
}

void make_directory(Program& p) {
  screen::Screen& scr = p.scr;
  screen::Dialogs& dialogs = p.dialogs;
  DirectoryMap& map = p.map;
  dialogs.open_message_box();
  scr.draw_title(make_text::kTitle);
  if (map.last_node >= kLastMapSlot) {
    scr.centre_text(make_text::kMapFullLine, make_text::kMapFull);
    wait_for_key(p);
    p.dos_error.state = kDosFailed;
    return end_on_map(p);
  }
  scr.go_to(make_text::kPromptRow, make_text::kPromptColumn);
  scr.write_normal_string(make_text::kPrompt);
  char name[make_text::kFieldWidth + 1] = {};
  if (dialogs.edit_line(std::span<char>(name, sizeof name), make_text::kFieldRow,
                        make_text::kFieldColumn, make_text::kFieldWidth,
                        make_text::kFieldFlags) == screen::EditEnd::kEsc) {
    return end_on_map(p);
  }
  shorten_directory_name(name);
  char path[kNodePathSize + 1];
  node_path(map, map.selected_node, path);
  size_t length = std::strlen(path);
  const bool fits = length + 1 + std::strlen(name) <= size_t(kNodePathSize);
  bool made = false;
  uint8_t error = pc::err::kPathNotFound;
  if (is_one_directory_name(name) && fits) {
    if (path[length - 1] != kSeparator) path[length++] = kSeparator;
    std::strcpy(path + length, name);
    made = dos_make_directory(p, path);
    if (p.dos_error.state == kDosCritical) return;
    error = p.dos_error.code;
  }
  if (!made) {
    const char* message = make_text::kNotAvailable;
    if (error != pc::err::kPathNotFound) {
      pc::FreeSpace space;
      const bool known = dos_free_space(p, uint8_t(map.drive - 'A' + 1), space);
      if (p.dos_error.state == kDosCritical) return;
      message = known && space.free_clusters == 0 ? make_text::kDiskFull : make_text::kExists;
    }
    p.dos_error.state = kDosFailed;
    scr.go_to(make_text::kMessageRow, make_text::kMessageColumn);
    scr.write_normal_string(message);
    wait_for_key(p);
    return end_on_map(p);
  }
  DirectoryNode node;
  std::array<uint8_t, kPatternSize + 1> pattern{};
  compile_pattern(name, pattern.data());
  std::memcpy(node.name.data(), pattern.data(), node_layout::kNameSize);
  const int parent = map.selected_node;
  node.depth = uint8_t(map.nodes[size_t(parent)].depth + 1);
  DirectoryWindows& d = p.windows;
  Listing& s = d.slots[kDestinationSlot];
  std::memset(s.path, 0, sizeof s.path);
  std::memcpy(s.path, path, std::strlen(path));
  d.current_slot = kDestinationSlot;
  read_drive_geometry(p, s);
  if (!p.reader.dos_mode) {
    // F1 over the name may have lent the Work segment to help: the FAT window is loaded again.
    load_fat_window(p, s);
    node.start_sector =
        p.reader.dos_mode ? 0 : resolve_path(p, s, tvn_configuration.search_attributes);
    report_pending_disk_error(p);
    if (p.dos_error.state == kDosCritical) return;
    clear_dos_error(p);
  }
  const int at = place_for_new_node(map, parent, node.name.data());
  std::memmove(&map.nodes[size_t(at + 1)], &map.nodes[size_t(at)],
               size_t(map.last_node + 1 - at) * sizeof(DirectoryNode));
  map.nodes[size_t(at)] = node;
  ++map.last_node;
  map_changed(p);
  end_on_map(p);
}

void remove_directory(Program& p) {
  screen::Screen& scr = p.scr;
  screen::Dialogs& dialogs = p.dialogs;
  DirectoryMap& map = p.map;
  if (map.selected_node == 0) {
    dialogs.open_message_box();
    scr.draw_title(remove_text::kTitle);
    dialogs.show_message_and_wait(remove_text::kRootRow, remove_text::kRootColumn,
                                  remove_text::kRoot);
    return end_on_map(p);
  }
  char path[kNodePathSize + 1];
  node_path(map, map.selected_node, path);
  bool removed = dos_remove_directory(p, path);
  if (!removed && p.dos_error.code == pc::err::kCurrentDirectory &&
      p.dos_error.state == kDosFailed) {
    const char root[] = {map.drive, ':', kSeparator, 0};
    dos_change_directory(p, root);
    removed = dos_remove_directory(p, path);
  }
  if (p.dos_error.state == kDosCritical) return;
  if (!removed) {
    // A directory that is not there at all: DOS answers "path not found" (or "file not found").
    const bool missing =
        p.dos_error.code == pc::err::kPathNotFound || p.dos_error.code == pc::err::kFileNotFound;
    dos_change_directory(p, path);
    if (p.dos_error.state == kDosCritical) return;
    dialogs.open_message_box();
    scr.draw_title(remove_text::kTitle);
    if (!missing) {
      scr.go_to(remove_text::kHintRow, remove_text::kHintColumn);
      scr.write_normal_string(remove_text::kHiddenHint);
    }
    dialogs.show_message_and_wait(remove_text::kMessageRow, remove_text::kMessageColumn,
                                  missing ? remove_text::kNotAvailable : remove_text::kNotEmpty);
    p.dos_error.state = kDosFailed;
    return end_on_map(p);
  }
  for (char* c = path; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  char* original = p.start.original_directory;
  if (std::strcmp(path, original) == 0) original[kRootPathLength] = 0;
  // The node goes with its whole subtree: a map loaded from an old log file may still hold
  // directories below it that the disk no longer has.
  const int s = map.selected_node;
  const uint8_t depth = map.nodes[size_t(s)].depth;
  const int end = end_of_subtree(map, s);
  const int gone = end - s;
  std::memmove(&map.nodes[size_t(s)], &map.nodes[size_t(end)],
               size_t(map.last_node + 1 - end) * sizeof(DirectoryNode));
  map.last_node = uint16_t(map.last_node - gone);
  if (s > map.last_node || map.nodes[size_t(s)].depth < depth) {
    map.selected_node = uint16_t(s - 1);
    const DirectoryNode& n = map.selected();
    if (n.line < map.vertical_scroll) --map.vertical_scroll;
    if (n.depth > map.horizontal_scroll + kVisibleDepthBeyondScroll) {
      map.horizontal_scroll = uint8_t(n.depth - kVisibleDepthBeyondScroll);
    } else if (n.depth < map.horizontal_scroll) {
      map.horizontal_scroll = n.depth;
    }
  }
  map_changed(p);
  end_on_map(p);
}

}  // namespace tvn

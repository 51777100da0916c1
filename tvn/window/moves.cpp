// Change drive, enter directory and parent directory: the moves between directories that the
// command loop makes itself, all ending in a reading of the new directory into a window.
#include "tvn/window/moves.h"

#include <cstring>

#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/listing/reader.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr char kSeparator = '\\';
constexpr int kColonIndex = 1;
constexpr uint8_t kNameMatchMask = 0xFF;  // the name alone decides

// The drive's directory into the chosen window; `interactive` asks for the letter first.
void change_drive_with(Program& p, bool interactive, char preset) {
  screen::Dialogs& dialogs = p.dialogs;
  screen::Screen& scr = p.scr;
  uint8_t answer = uint8_t(preset);
  if (interactive) {
    dialogs.restore_list_area_for_dialog();
    scr.draw_title(change_drive_text::kTitle);
    const screen::Key key =
        dialogs.prompt_for_key(change_drive_text::kPromptRow, change_drive_text::kPromptColumn,
                               change_drive_text::kPrompt);
    // An extended key becomes 0, which fails the letter range below and so ends as an invalid
    // drive.
    answer = key.extended ? 0 : key.value;
  }
  if (answer >= 'a' && answer <= 'z') answer = uint8_t(answer - 'a' + 'A');
  // ESC also ends here because its code is no letter; esc_flag then tells it from a wrong letter.
  // With a preset letter nothing is reported: only the counts are redrawn, and the window keeps
  // its listing.
  if (dialogs.drive_value(answer) == kNoDrive || answer < 'A' || answer > 'Z') {
    if (interactive) {
      if (scr.keys().esc_flag) {
        dialogs.restore_list_area();
      } else {
        dialogs.show_error_in_box(change_drive_text::kInvalidDrive);
      }
    }
    scr.set_text_window(screen::kFullScreen);
    redraw_counts(p);
    return;
  }
  scr.set_text_window(screen::kFullScreen);
  DirectoryWindows& d = p.windows;
  // Has to come before d.slot(), so that the reference is taken to the listing chosen for the new
  // directory.
  choose_window_for_new_directory(p);
  Listing& w = d.slot();
  w.path[0] = char(answer);
  // If the geometry can't be read, the path falls back to the bare root, such as "A:\", so no
  // directory of the previous drive stays behind the new letter.
  if (!read_drive_geometry(p, w)) {
    std::memset(w.path, 0, sizeof w.path);
    w.path[0] = char(answer);
    w.path[1] = ':';
    w.path[2] = kSeparator;
  } else if (!p.reader.dos_mode) {
    load_fat_window(p, w);
    report_pending_disk_error(p);
  }
  if (!dos_error_none(p)) {
    restore_list_area(p);
  } else {
    show_path(p);
    read_directory(p);
    if (!dos_error_none(p)) clear_window(p, d.current_slot);
    write_path(p);
  }
  // Done after a failed reading too. parent_directory relies on this order: it moves the bar to
  // its own entry only afterwards.
  d.view().highlight_row = 0;
  move_bar(p, 0);
  redraw_counts(p);
}

// Reads a directory that the caller names, on the drive of its path.
void read_given_path(Program& p, const char* path) {
  DirectoryWindows& d = p.windows;
  // Clearing first and copying at most kPathSize characters keeps the final zero. The path passed
  // in must not be given_path itself, which is wiped before the copy.
  std::memset(d.given_path, 0, sizeof d.given_path);
  std::memcpy(d.given_path, path, strnlen(path, kPathSize));
  d.path_source = PathSource::kGiven;
  save_list_area(p);
  change_drive_with(p, false, path[0]);
}

}  // namespace

void change_drive(Program& p) {
  p.windows.path_source = PathSource::kCurrentDirectory;
  change_drive_with(p, true, 0);
}

void change_drive_to(Program& p, char letter) {
  change_drive_with(p, false, letter);
}

void change_directory_to(Program& p, const char* path) {
  read_given_path(p, path);
}

void enter_directory(Program& p) {
  const Listing& w = p.windows.window();
  const FileEntry* e = current_entry(p.windows);
  if (w.directory_count == 0 || e == nullptr || !e->is_directory()) return;
  char name[kDottedNameSize];
  const size_t name_length = dotted_name(*e, name);
  const size_t length = strnlen(w.path, kPathSize);
  const bool separator = length > 0 && w.path[length - 1] == kSeparator;
  // The joined path must fit in kPathSize: "C:\DOS" and "UTIL" need 6 + 1 + 4 = 11 characters,
  // while a root already ends in its separator and needs no other.
  if (length + (separator ? 0 : 1) + name_length > size_t(kPathSize)) return;
  char path[kPathSize + 1] = {};
  std::memcpy(path, w.path, length);
  size_t at = length;
  if (!separator) path[at++] = kSeparator;
  std::memcpy(path + at, name, name_length);
  read_given_path(p, path);
}

void parent_directory(Program& p) {
  const Listing& w = p.windows.window();
  const size_t length = strnlen(w.path, kPathSize);
  if (p.dialogs.drive_value(uint8_t(w.path[0])) == kNoDrive || length <= size_t(kRootPathLength)) {
    return;
  }
  const char* last = std::strrchr(w.path, kSeparator);
  if (last == nullptr) return;
  const size_t cut = size_t(last - w.path);
  char parent[kPathSize + 1] = {};
  // The root keeps its backslash: "C:\DOS" has its last one at index 2, so three characters
  // remain, "C:\". "C:\DOS\UTIL" has it at index 6 and becomes "C:\DOS".
  std::memcpy(parent, w.path, cut == kColonIndex + 1 ? cut + 1 : cut);
  // Copied before the reading, because `last` points into a path that the reading may overwrite.
  char kept[entry::kNameAndExtensionSize + 2] = {};
  std::memcpy(kept, last + 1, strnlen(last + 1, sizeof kept - 1));
  read_given_path(p, parent);
  // The directory just left goes under the bar.
  compile_pattern(p, kept);
  // Fetched again, since the reading may have gone to another window than `w`.
  const Listing& shown = p.windows.window();
  uint8_t state = 0;
  for (int k = 0; k < shown.entry_count(); ++k) {
    const FileEntry& e = p.windows.entry_at(shown.first_index + k);
    if (e.is_directory() &&
        match_record(e.bytes.data(), p.reader.pattern.data(), kNameMatchMask, state)) {
      // Takes a position in the whole display order, hence first_index is added. Without a match
      // the bar stays on row 0.
      go_to_entry(p, shown.first_index + k);
      return;
    }
  }
}

void log_onto_start_drive(Program& p) {
  p.windows.path_source = PathSource::kCurrentDirectory;
  change_drive_to(p, p.start.start_drive);
  // Reached whether or not the drive could be read, so a failed log-on doesn't leave the display
  // blank.
  p.scr.unblank_display();
}

}  // namespace tvn

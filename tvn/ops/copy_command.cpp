// The Copy command: the highlighted file or the tagged files to a directory of another drive (by
// its letter) or of any drive (on the directory map).
#include "tvn/ops/copy_command.h"

#include <cstdio>
#include <cstring>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/copy_talk.h"
#include "tvn/ops/destination.h"
#include "tvn/ops/directory_copy.h"
#include "tvn/ops/operations.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

namespace text = copy_move_text;
constexpr uint8_t kHighlightedKey = 'H';
constexpr uint8_t kTaggedKey = 'T';
constexpr uint8_t kDirectoryKey = 'D';
// These are indexes into kMenu, from which ask_destination_drive takes the name for its title;
// they must follow any change in the order of that table.
constexpr int kHighlightedItem = 16;  // the Copy sub-choice's items in the menu table
constexpr int kTaggedItem = 17;

void box_error(Program& p, const char* title, const char* message) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(title);
  p.dialogs.show_error_in_box(message);
}

// The default destination on another drive: the directory current on its map when log files
// are kept, else DOS's current directory of the drive. False after a critical error of the
// drive while its map was loaded (the user has been told): the command ends.
bool default_destination(Program& p, char drive) {
  char* destination = destination_directory(p.windows);
  if (tvn_configuration.log_files && map_current_directory(p, drive, destination)) return true;
  if (p.dos_error.state == kDosCritical) return false;
  current_directory_path(p, drive, destination);
  return true;
}

// The list as the command found it, with the copied files' retag marks.
void end_copy(Program& p) {
  // Reached after the run and also after an early end at either question, where the marks have not
  // been switched on yet.
  p.tags.retag_marks = false;
  p.scr.restore_screen();
  redraw_list(p);
  move_bar(p, p.windows.view().highlight_row);
  redraw_counts(p);
}

void copy_files(Program& p, uint8_t choice) {
  const Listing& w = p.windows.window();
  const bool highlighted = choice == kHighlightedKey;
  const FileEntry* e = current_entry(p.windows);
  if (highlighted && e != nullptr && e->is_directory()) {
    box_error(p, text::kCopyFiles, text::kCannotCopyDirectories);
    return;
  }
  if (!highlighted && w.tagged_count == 0) {
    box_error(p, text::kCopyFiles, text::kNoTaggedFiles);
    p.scr.keys().esc_flag = true;
    return;
  }
  const char drive = ask_destination_drive(p, highlighted ? kHighlightedItem : kTaggedItem, 0);
  if (drive == 0) return;
  p.ops.mode = highlighted ? OperationMode::kHighlighted : OperationMode::kTagged;
  const int count = highlighted ? 1 : w.tagged_count;
  bool use_map = drive == w.drive_letter();
  if (use_map) {
    std::memcpy(destination_directory(p.windows), w.path, sizeof w.path);
  } else if (!default_destination(p, drive)) {
    p.scr.restore_screen();
    redraw_counts(p);
    return;
  }
  for (;;) {
    if (use_map && !choose_destination_on_map(p, MapPurpose::kCopy, text::kCopyMapTitle)) {
      p.scr.restore_screen();
      redraw_counts(p);
      return;
    }
    use_map = true;
    const Confirmation c = confirm_destination(p, text::kCopyFiles, text::kCopying, count);
    if (c == Confirmation::kStart) break;
    if (c == Confirmation::kEnd) {
      end_copy(p);
      return;
    }
  }
  const uint8_t answer = ask_overwrite_all(p, destination_directory(p.windows)[0]);
  if (answer == screen::ascii::kEsc) {
    end_copy(p);
    return;
  }
  p.scr.keys().help_gate = screen::help_gate::kOff;
  p.tags.retag_marks = true;
  run_files(p, count, [&] { return copy_current_file(p, answer == 'Y'); });
  end_copy(p);
}

void copy_command_run(Program& p) {
  p.loop.menu_position = kMenuCopy;
  p.ops.directory_copy_phase = 0;
  const uint8_t choice = choose_sub_command(p, kCopyChoices);
  if (choice == screen::ascii::kEsc) return;
  const Listing& w = p.windows.window();
  if (w.entry_count() == 0 && choice != kDirectoryKey) {
    no_files_message(p);
    return;
  }
  if (choice == kHighlightedKey || choice == kTaggedKey) copy_files(p, choice);
  if (choice == kDirectoryKey) copy_directories(p);
}

}  // namespace

char ask_destination_drive(Program& p, int item, char refused, bool from_list) {
  char title[screen::kColumns + 1];
  std::snprintf(title, sizeof title, "%s%s%s", text::kCopyTitleStart, kMenu[size_t(item)].name,
                text::kCopyTitleEnd);
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(title);
  const screen::Key k =
      p.dialogs.prompt_for_key(text::kDrivePromptRow, text::kDrivePromptColumn, text::kDrivePrompt);
  if (!k.extended && k.value == screen::ascii::kEsc) {
    p.dialogs.restore_list_area();
    return 0;
  }
  uint8_t letter = k.extended ? 0 : k.value;
  if (letter >= 'a' && letter <= 'z') letter = uint8_t(letter - 'a' + 'A');
  const bool no_source = from_list && p.dialogs.drive_value(uint8_t(refused)) == kNoDrive;
  if (letter < 'A' || letter > 'Z' || p.dialogs.drive_value(letter) == kNoDrive || no_source) {
    p.dialogs.show_error_in_box(text::kInvalidDrive);
    return 0;
  }
  if (letter == uint8_t(refused)) {
    p.dialogs.show_error_in_box(text::kSameAsSource);
    return 0;
  }
  p.dialogs.restore_list_area();
  return char(letter);
}

uint8_t ask_overwrite_all(Program& p, char drive) {
  screen::Screen& scr = p.scr;
  p.dialogs.clear_message_line();
  char question[screen::kColumns + 1];
  std::snprintf(question, sizeof question, "%s%c%s", text::kOverwriteAll, drive,
                text::kOverwriteAllEnd);
  scr.write_normal_string(question);
  show_cursor_on_last_blank(p.scr);
  uint8_t answer = 0;
  while (answer == 0) {
    const screen::Key k = p.dialogs.read_key();
    if (k.extended) continue;
    if (k.value == 'Y' || k.value == 'N' || k.value == screen::ascii::kEsc) answer = k.value;
    if (k.value == screen::ascii::kReturn) answer = 'N';
  }
  scr.keys().last_key = answer;
  if (answer != screen::ascii::kEsc) scr.echo_character(answer);
  scr.cursor_shape(screen::CursorShape::kHidden);
  return answer;
}

void copy_command(Program& p) {
  // The map's drive is noted before the command runs, because choosing a destination may change
  // it. The check afterwards runs however the command ended, even after ESC.
  const char noted = p.map.drive;
  copy_command_run(p);
  map_check_after_copy(p, noted);
}

}  // namespace tvn

// The command table of the command loop.
#include "tvn/app/commands.h"

#include "screen/dialogs.h"
#include "tvn/app/program.h"
#include "tvn/app/quit.h"
#include "tvn/dos/command_line.h"
#include "tvn/dos/external_program.h"
#include "tvn/find/find.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/attribute_command.h"
#include "tvn/ops/copy_command.h"
#include "tvn/ops/erase_command.h"
#include "tvn/ops/move_command.h"
#include "tvn/ops/rename_command.h"
#include "tvn/print/print.h"
#include "tvn/status/space.h"
#include "tvn/status/status.h"
#include "tvn/tag/tagging.h"
#include "tvn/tree/map_window.h"
#include "tvn/viewer/viewer.h"
#include "tvn/window/file_list.h"
#include "tvn/window/moves.h"
#include "tvn/window/search_specification.h"
#include "tvn/window/sort_files.h"

namespace tvn {

namespace {

using screen::Key;
// With this topic run_command writes nothing, so the Help topic that the loop set from the menu
// position at the start of the pass stays in force.
constexpr uint8_t kKeep = help_topic::kMenuItemTopic;
// The empty-window check comes before the topic is set, so a refused key leaves the Help topic
// unchanged too.
constexpr bool kNeedsFiles = true;

constexpr uint8_t menu_topic(MenuPosition item) {
  return kMenuHelpTopics[item];
}

// The menu bar's selection moves left or right, round the ends.
void select_previous_item(Program& p, Key) {
  // Only the position changes here; the loop calls show_menu_line after the command and takes the
  // Help topic from the new position on its next pass.
  uint8_t& position = p.loop.menu_position;
  // Zero is tested first because 0 - 1 stored in a uint8_t would give 255, far past the end of the
  // menu tables.
  position = uint8_t(position == 0 ? kMenuBarItems - 1 : position - 1);
}
void select_next_item(Program& p, Key) {
  p.loop.menu_position = uint8_t((p.loop.menu_position + 1) % kMenuBarItems);
}

// Order matters, since the first matching row wins: the left and right arrows (4Bh and 4Dh) also
// lie in the kMovement range, so their rows must stay above it or navigate would take them. The
// letter rows also serve RETURN, which the loop turns into the first letter of the selected menu
// item.
constexpr Command kCommands[] = {
    // The menu's letters. "I" has no command but needs files all the same.
    {KeyMatch::kCharacter, 'A', menu_topic(kMenuAttribute), kNeedsFiles,
     [](Program& p, Key) { attribute_command(p); }},
    {KeyMatch::kCharacter, 'C', menu_topic(kMenuCopy), false,
     [](Program& p, Key) { copy_command(p); }},
    {KeyMatch::kCharacter, 'D', menu_topic(kMenuDirectory), false,
     [](Program& p, Key) { directory_command(p); }},
    {KeyMatch::kCharacter, 'E', menu_topic(kMenuErase), kNeedsFiles,
     [](Program& p, Key) {
       // The reset follows on every return from the command, whatever its outcome.
       erase_command(p);
       dos_disk_reset(p);
     }},
    {KeyMatch::kCharacter, 'F', menu_topic(kMenuFind), false,
     [](Program& p, Key) {
       find_command(p);
       dos_disk_reset(p);
     }},
    {KeyMatch::kCharacter, 'I', kKeep, kNeedsFiles, nullptr},
    {KeyMatch::kCharacter, 'M', menu_topic(kMenuMove), kNeedsFiles,
     [](Program& p, Key) {
       move_command(p);
       dos_disk_reset(p);
     }},
    {KeyMatch::kCharacter, 'P', menu_topic(kMenuPrint), false,
     [](Program& p, Key) { print_command(p); }},
    {KeyMatch::kCharacter, 'Q', help_topic::kQuit, false, [](Program& p, Key) { quit(p); }},
    {KeyMatch::kCharacter, 'R', menu_topic(kMenuRename), kNeedsFiles,
     [](Program& p, Key) { rename_command(p); }},
    {KeyMatch::kCharacter, 'S', menu_topic(kMenuSpace), false,
     [](Program& p, Key) { space_command(p); }},
    {KeyMatch::kCharacter, 'T', menu_topic(kMenuTag), kNeedsFiles,
     [](Program& p, Key) { tag_command(p); }},
    {KeyMatch::kCharacter, 'V', menu_topic(kMenuView), kNeedsFiles,
     [](Program& p, Key) { view_command(p); }},
    // The file list's keys.
    {KeyMatch::kCharacter, ' ', kKeep, false, [](Program& p, Key) { tag_key(p); }},
    {KeyMatch::kCharacter, '+', kKeep, false,
     [](Program& p, Key) { next_directory_entry(p, true); }},
    {KeyMatch::kCharacter, '-', kKeep, false,
     [](Program& p, Key) { next_directory_entry(p, false); }},
    {KeyMatch::kCharacter, '.', help_topic::kChangeDirectory, false,
     [](Program& p, Key) { parent_directory(p); }},
    // ESC leaves the attribute display.
    {KeyMatch::kCharacter, screen::ascii::kEsc, kKeep, false,
     [](Program& p, Key) { show_attribute_display(p, false); }},
    // The menu bar's selection.
    {KeyMatch::kScanCode, screen::scan::kLeft, kKeep, false, select_previous_item},
    {KeyMatch::kScanCode, screen::scan::kRight, kKeep, false, select_next_item},
    {KeyMatch::kScanCode, screen::scan::kCtrlBreak, help_topic::kQuit, false,
     [](Program& p, Key) { quit(p); }},
    // The function keys.
    {KeyMatch::kFunctionKey, 2, help_topic::kStatus, false,
     [](Program& p, Key) { status_screen(p); }},
    {KeyMatch::kFunctionKey, 3, help_topic::kChangeDrive, false,
     [](Program& p, Key) { change_drive(p); }},
    {KeyMatch::kFunctionKey, 4, help_topic::kPreviousDirectory, false,
     [](Program& p, Key) { swap_windows(p); }},
    {KeyMatch::kFunctionKey, 5, help_topic::kChangeDirectory, false,
     [](Program& p, Key) { enter_directory(p); }},
    {KeyMatch::kFunctionKey, 6, help_topic::kDosCommandLine, false,
     [](Program& p, Key) { dos_command_line(p); }},
    {KeyMatch::kFunctionKey, 7, help_topic::kSearchSpecification, false,
     [](Program& p, Key) { set_search_specification(p); }},
    {KeyMatch::kFunctionKey, 8, help_topic::kSort, false, [](Program& p, Key) { sort_files(p); }},
    {KeyMatch::kFunctionKey, 9, help_topic::kEdit, false,
     [](Program& p, Key k) { edit_file(p, k.value); }},
    {KeyMatch::kFunctionKey, 10, help_topic::kQuit, false, [](Program& p, Key) { quit(p); }},
    // Alt with a letter or digit: the next entry whose name begins with it.
    {KeyMatch::kAltCharacter, 0, kKeep, false,
     [](Program& p, Key k) {
       // The row matches only when this translation is not 0, so the jump always gets a real
       // character.
       jump_by_first_character(p, screen::alt_key_character_of_scan(k.value));
     }},
    {KeyMatch::kMovement, 0, kKeep, false, [](Program& p, Key k) { navigate(p, k.value); }},
};

// The extended flag is tested in each case because characters and scan codes share their values:
// 4Bh is "K" as a character and the left arrow as a scan code.
bool matches(const Command& c, Key k) {
  constexpr uint8_t kFirstMovementKey = 0x33, kLastMovementKey = 0x77;
  switch (c.match) {
    case KeyMatch::kCharacter:
      // The comparison is exact, with no folding of case here.
      return !k.extended && k.value == c.key;
    case KeyMatch::kScanCode:
      return k.extended && k.value == c.key;
    case KeyMatch::kFunctionKey:
      // Shifted forms share one row: F9 (43h) and Shift-F9 (5Ch) both give 9. A command that must
      // tell them apart, such as edit_file, gets the scan code itself.
      return k.extended && screen::function_key_number(k.value) == c.key;
    case KeyMatch::kAltCharacter:
      return k.extended && screen::alt_key_character_of_scan(k.value) != 0;
    case KeyMatch::kMovement:
      // Function keys have scan codes inside this range, F1 being 3Bh. Without the exclusion F1,
      // which has no row of its own, would end up in navigate.
      return k.extended && screen::function_key_number(k.value) == 0 &&
             k.value >= kFirstMovementKey && k.value <= kLastMovementKey;
  }
  return false;
}

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

// The pointer refers to the static table, so it stays valid and must not be freed. The loop
// ignores a key that gives null.
const Command* command_for(Key key) {
  for (const Command& c : kCommands) {
    if (matches(c, key)) return &c;
  }
  return nullptr;
}

}  // namespace tvn

// The command loop: one key per pass, dispatched to the menu, the commands, the function-key
// actions or the file list, each with the Help topic it sets first.
#include <array>

#include "tvn/app/program.h"
#include "tvn/app/quit.h"
#include "tvn/dos/command_line.h"
#include "tvn/dos/run_program.h"
#include "tvn/menu/menu.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"
#include "tvn/window/sort_files.h"

namespace tvn {

namespace {

constexpr char kNoFilesTitle[] = "No Files In Directory";
constexpr char kNoFilesMessage[] = "That command won't work when there are no files";
// The letters of the commands that need files in the directory window. "I" has no command.
constexpr char kNeedFiles[] = "AERVIMT";

// A letter of the menu: the Help topic it sets and its command, or none where a later stage of
// the program brings it.
struct LetterCommand {
  char key;
  uint8_t topic;
  void (*action)(Program&);
};
constexpr std::array<LetterCommand, 12> kLetterCommands = {{
    {'A', kMenuHelpTopics[kMenuAttribute], nullptr},
    {'C', kMenuHelpTopics[kMenuCopy], nullptr},
    {'D', kMenuHelpTopics[kMenuDirectory], nullptr},
    {'E', kMenuHelpTopics[kMenuErase], nullptr},
    {'F', kMenuHelpTopics[kMenuFind], nullptr},
    {'M', kMenuHelpTopics[kMenuMove], nullptr},
    {'P', kMenuHelpTopics[kMenuPrint], nullptr},
    {'Q', key_topic::kQuit, quit},
    {'R', kMenuHelpTopics[kMenuRename], nullptr},
    {'S', kMenuHelpTopics[kMenuSpace], nullptr},
    {'T', kMenuHelpTopics[kMenuTag], tag_command},
    {'V', kMenuHelpTopics[kMenuView], nullptr},
}};

void set_topic(Program& p, uint8_t topic) {
  p.scr.keys().help_topic = topic;
}

void no_files_message(Program& p) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(kNoFilesTitle);
  p.dialogs.show_error_in_box(kNoFilesMessage);
}

bool needs_files(uint8_t key) {
  for (const char* c = kNeedFiles; *c; ++c) {
    if (key == uint8_t(*c)) return true;
  }
  return false;
}

void function_key(Program& p, screen::Key k) {
  uint8_t& position = p.loop.menu_position;
  if (k.value == screen::scan::kLeft) {
    position = uint8_t(position == 0 ? kMenuBarItems - 1 : position - 1);
    return;
  }
  if (k.value == screen::scan::kRight) {
    position = uint8_t((position + 1) % kMenuBarItems);
    return;
  }
  if (k.value == screen::scan::kCtrlBreak) {
    set_topic(p, key_topic::kQuit);
    quit(p);
    return;
  }
  switch (screen::function_key_number(k.value)) {
    case 2:
      set_topic(p, key_topic::kStatus);
      return;
    case 6:
      set_topic(p, key_topic::kDosCommandLine);
      dos_command_line(p);
      return;
    case 7:
      set_topic(p, key_topic::kSearchSpecification);
      return;
    case 8:
      set_topic(p, key_topic::kSort);
      sort_files(p);
      return;
    case 9:
      set_topic(p, key_topic::kEdit);
      edit_file(p, k.value);
      return;
    case 10:
      set_topic(p, key_topic::kQuit);
      quit(p);
      return;
    default:
      // F3, F4, F5, the Alt jumps and the movement keys.
      file_list_key(p, k);
      return;
  }
}

void letter_key(Program& p, screen::Key k) {
  if (needs_files(k.value) && p.windows.window().entry_count() == 0) {
    no_files_message(p);
    return;
  }
  if (k.value == screen::ascii::kSpace) {
    tag_key(p);
    return;
  }
  for (const LetterCommand& c : kLetterCommands) {
    if (k.value != uint8_t(c.key)) continue;
    set_topic(p, c.topic);
    if (c.action) c.action(p);
    return;
  }
  // "+", "-" and ".".
  file_list_key(p, k);
}

void command_loop_pass(Program& p) {
  clear_dos_error(p);
  screen::KeyState& keys = p.scr.keys();
  keys.help_topic = kMenuHelpTopics[p.loop.menu_position];
  keys.help_gate = screen::help_gate::kOn;
  write_menu_bar(p);
  screen::Key k = p.dialogs.read_key();
  if (keys.return_flag) k = screen::Key{uint8_t(kMenu[p.loop.menu_position].name[0]), false};
  keys.last_key = k.value;
  if (k.extended) {
    function_key(p, k);
  } else {
    letter_key(p, k);
  }
  show_menu_line(p);
}

}  // namespace

void command_loop(Program& p) {
  while (p.loop.running) command_loop_pass(p);
}

}  // namespace tvn

// The command loop: one key per pass, looked up in the command table (commands.h), which gives
// the Help topic it sets and the command it runs.
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"

namespace tvn {

namespace {

constexpr char kNoFilesTitle[] = "No Files In Directory";
constexpr char kNoFilesMessage[] = "That command won't work when there are no files";

}  // namespace

void no_files_message(Program& p) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(kNoFilesTitle);
  p.dialogs.show_error_in_box(kNoFilesMessage);
}

namespace {

void run_command(Program& p, screen::Key k) {
  const Command* c = command_for(k);
  if (c == nullptr) return;
  if (c->needs_files && p.windows.window().entry_count() == 0) {
    no_files_message(p);
    return;
  }
  if (c->topic != help_topic::kMenuItemTopic) p.scr.keys().help_topic = c->topic;
  if (c->run) c->run(p, k);
}

void command_loop_pass(Program& p) {
  clear_dos_error(p);
  screen::KeyState& keys = p.scr.keys();
  keys.help_topic = kMenuHelpTopics[p.loop.menu_position];
  keys.help_gate = screen::help_gate::kOn;
  write_menu_bar(p.scr);
  screen::Key k = p.dialogs.read_key();
  if (keys.return_flag) k = screen::Key{uint8_t(kMenu[p.loop.menu_position].name[0]), false};
  keys.last_key = k.value;
  run_command(p, k);
  show_menu_line(p);
}

}  // namespace

void command_loop(Program& p) {
  while (p.loop.running) command_loop_pass(p);
}

}  // namespace tvn

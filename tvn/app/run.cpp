/*
 * Runs start-up, the command loop and the clean-up in order, then returns kExitNormal.
 */
#include "tvn/app/program.h"

namespace tvn {

void reset_screen(Program& p) {
  p.scr.reset_at_exit();
}

int run(pc::Machine& m) {
  Program p(m);
  start_up(p);
  show_menu_line(p);
  command_loop(p);
  remove_signature_stub(p);
  reset_screen(p);
  return kExitNormal;
}

}  // namespace tvn

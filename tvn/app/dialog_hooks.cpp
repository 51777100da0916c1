// The dialog layer's view of the program.
#include "tvn/app/dialog_hooks.h"

#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/help/help.h"

namespace tvn {

// The hooks hold p by reference and read it at each call, so they follow later changes; p must
// stay in place while they are in use.
void connect_dialog_hooks(Program& p) {
  screen::DialogHooks& hooks = p.dialogs.hooks();
  hooks.drive_kind = [&p](int drive) {
    // Out-of-range numbers give 0, kNoDrive.
    return drive >= 0 && drive < kDrives ? p.start.drive_table[size_t(drive)] : uint8_t(0);
  };
  hooks.dos_error_none = [&p] { return dos_error_none(p); };
  hooks.current_window = [&p] { return p.windows.current; };
  hooks.help_viewer = [&p] { show_help(p); };
}

}  // namespace tvn

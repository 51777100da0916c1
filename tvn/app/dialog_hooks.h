// What the dialog layer of the screen takes from the program.
#pragma once

namespace tvn {

struct Program;

// Start-up: gives the dialog layer the Drive table, the DOS error state and the current
// directory window. The file list adds its own hooks (the highlighted entry's name and the
// movement keys), and the help viewer its own.
void connect_dialog_hooks(Program& p);

}  // namespace tvn

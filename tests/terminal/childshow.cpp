// CHILDSHOW: a test program that lets a child process use the terminal, as EXEC does, and then
// draws on top of what the child wrote. The terminal tests check that the child gets a terminal
// in its normal modes and that its output stays until the program repaints its screen.
//
// 1. Shows a full screen of its own and waits for a key.
// 2. Clears the screen, steps aside, runs a shell command that prints "child output" and the
//    terminal's line mode, and comes back.
// 3. Writes "Press a key" on the last row and waits for a key.
// 4. Draws its full screen again, waits for a key and ends.
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/machine.h"

namespace {

constexpr uint8_t kScreenAttr = 0x1F;
constexpr uint8_t kPlainAttr = 0x07;
constexpr const char* kChildCommand =
    "echo child output; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon";

void write_at(pc::Machine& m, int row, int col, const char* text, uint8_t attr) {
  uint8_t* cells = m.memory().at(m.video().segment(), 0);
  for (int i = 0; text[i] && col + i < pc::kScreenCols; ++i) {
    cells[(row * pc::kScreenCols + col + i) * 2] = uint8_t(text[i]);
    cells[(row * pc::kScreenCols + col + i) * 2 + 1] = attr;
  }
}

// Its first row is blank, just where the child writes: the repaint must cover it all the same.
void full_screen(pc::Machine& m) {
  write_at(m, 0, 0, std::string(pc::kScreenCols, ' ').c_str(), kPlainAttr);
  for (int r = 1; r < pc::kScreenRows; ++r) {
    for (int c = 0; c < pc::kScreenCols; c += 10) write_at(m, r, c, "PROGRAM   ", kScreenAttr);
  }
}

int childshow_main(pc::Machine& m) {
  m.video().set_cursor_type(0x20, 0);
  full_screen(m);
  m.read_key();
  m.video().scroll_up(0, kPlainAttr, 0, 0, pc::kScreenRows - 1, pc::kScreenCols - 1);
  m.video().set_cursor_position(0, 0, 0);
  m.present();
  m.front_end().step_aside();
  const int status = system(kChildCommand);
  m.front_end().come_back();
  write_at(m, pc::kScreenRows - 1, 0, status == 0 ? "Press a key" : "The child failed", kPlainAttr);
  m.read_key();
  full_screen(m);
  m.read_key();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const pc::ProgramInfo info{"CHILDSHO.EXE", 0x0100, 0x0200};
  return pc::machine_main(argc, argv, info, childshow_main);
}

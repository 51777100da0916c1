// A front end shows the machine's screen and feeds its keyboard: the terminal (ncursesw) or a
// headless run driven by a key script.
#pragma once

#include <cstdint>

#include "pc/bios/video.h"

namespace pc {

class Machine;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Takes the terminal (or opens the key script); called once before the program starts.
  virtual void start(Machine& m) = 0;
  // Shows the screen as it is now; called whenever the program waits for a key or for time.
  virtual void present(const ScreenView& view) = 0;
  // Gathers input into the machine: keys go to the BIOS buffer (m.keyboard().push), Ctrl-Break
  // to m.ctrl_break(), the disk-change key to m.change_disk(), lock keys to the shift flags.
  // With block set it waits until at least one key is in the buffer. Returns false when no
  // key can ever come again (the key script is used up).
  virtual bool collect_input(Machine& m, bool block) = 0;
  // A full-screen program of this machine is about to run as a child (EXEC of a program that
  // joins the screen, pc/machine_join.h): instead of stepping aside, the front end may lend it
  // the screen as it is. A terminal stays in its modes on the same screen, and the child paints
  // and reads keys there; a headless run hands the child the rest of its key script, in a file
  // whose descriptor goes into `script_fd` (and stays open across the start of the child).
  // False when there is nothing to lend: the front end then steps aside as for any child.
  virtual bool lend_screen(int& script_fd) {
    script_fd = -1;
    return false;
  }
  // The child has ended: the screen is the front end's again (all of it is painted anew; a
  // headless run goes on after the keys the child used).
  virtual void take_screen_back(int script_fd) { (void)script_fd; }
  // A child process takes the terminal, and gives it back.
  virtual void step_aside() = 0;
  virtual void come_back() = 0;
  // Where the child left the cursor on the screen (0-based, within 25 x 80), when the front end
  // can know it: the program's output goes on from there.
  virtual bool child_cursor(int& row, int& col) {
    (void)row;
    (void)col;
    return false;
  }
  // A tone of the speaker started (hz) for ms milliseconds; or the bell of teletype output.
  virtual void tone(unsigned hz, unsigned ms) {
    (void)hz;
    (void)ms;
  }
  // The program has ended with this exit status: dump the screen, give the terminal back.
  // Returns false when a screen dump could not be written (the error is on stderr).
  virtual bool finish(const ScreenView& view, int status) = 0;
};

}  // namespace pc

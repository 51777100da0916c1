// A front end shows the machine's screen and feeds its keyboard: the terminal (ncursesw) or a
// headless run driven by a key script.
#pragma once

#include <cstdint>

#include "pc/bios/timer.h"
#include "pc/bios/video.h"

namespace pc {

// Where a front end hands the input it collects, event by event in the order they came, and
// what it reads of the keyboard and the clock meanwhile. The machine is one.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // A key for the BIOS buffer, entered as the PC's keyboard handler enters it
  // (pc/frontend/key_entry.h). False when the buffer is full: the key is not taken.
  virtual bool enter_key(uint16_t code) = 0;
  virtual void ctrl_break() = 0;
  // The disk-change key: the next medium of a drive (0: of the first drive with several).
  virtual bool change_disk(char letter) = 0;
  // The printer key: paper put in, the printer on line again.
  virtual void printer_ready() = 0;
  // Does a key wait in the BIOS buffer that the program has not taken yet?
  virtual bool key_in_buffer() = 0;
  virtual uint8_t shift_flags() = 0;
  virtual void set_shift_flags(uint8_t flags) = 0;
  // The clock: a headless run moves virtual time on while it waits.
  virtual Timer& timer() = 0;
  // The user left the program from the front end: the run ends where the program waits, with
  // this exit status (the drives hold nothing back, the terminal is given back).
  [[noreturn]] virtual void end_run(int status) = 0;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Takes the terminal (or opens the key script); called once before the program starts.
  virtual void start(InputSink& input) = 0;
  // Shows the screen as it is now; called whenever the program waits for a key or for time.
  virtual void present(const ScreenView& view) = 0;
  // Gathers input and hands it to `input`: keys, Ctrl-Break, the disk-change and printer keys and
  // the lock keys' states. Returns false when no key can ever come again (the key script is used
  // up).
  // - With block set (the program waits for a key) it waits until at least one key is in the
  //   buffer; a terminal waits at most wait_ms when it is not negative (the next timer tick that
  //   a program's hook must see) and then returns without one.
  // - Without block (the program looks at the keyboard) it takes what has come. A terminal waits
  //   for input only for wait_ms, which the machine makes non-zero only when the program is idle
  //   (it does nothing but look); a headless run moves its virtual time on instead.
  virtual bool collect_input(InputSink& input, bool block, int wait_ms) = 0;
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
  // The terminal shows no colours: the machine starts with a monochrome adapter.
  virtual bool monochrome() const { return false; }
};

}  // namespace pc

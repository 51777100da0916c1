// What DOS needs of the machine it runs on: its memory, screen and clock, the interrupts a
// program hooks (the critical-error handler, 24h), the running process, and the terminal and
// the join description for a child that EXEC starts. The machine implements it (pc/machine.h).
#pragma once

#include <cstdint>
#include <string>

#include "pc/bios/memory.h"
#include "pc/bios/regs.h"
#include "pc/bios/timer.h"
#include "pc/bios/video.h"

namespace pc {

// The variable of a child's environment that tells a program of this machine how to join its
// parent's PC (pc/machine_join.h).
constexpr const char* kJoinVariable = "TVN_PC_JOIN";
// Names a file into which a program that ends normally writes the host directory it left DOS
// in (a shell function reads it and changes there). EXEC does not pass it on: a child has it
// only when it was set for that child itself.
constexpr const char* kExitDirectoryVariable = "TVN_LASTDIR";

// How a child has the terminal while it runs: lent the screen as it is (a program of this
// machine, where the front end can lend it), or given the terminal as the front end steps aside.
struct ChildTerminal {
  bool lent = false;
  int script_fd = -1;  // headless and lent: the rest of the parent's key script
};

class DosMachine {
 public:
  virtual ~DosMachine() = default;

  virtual Memory& memory() = 0;
  virtual Video& video() = 0;
  virtual Timer& timer() = 0;
  // The running program's PSP (0 before a program is loaded).
  virtual uint16_t psp_segment() const = 0;
  // Runs interrupt n as INT n would (the critical-error handler, 24h): false when its vector
  // points at no routine.
  virtual bool call_interrupt(uint8_t n, Regs& r) = 0;
  // Shows the screen as it is now.
  virtual void present() = 0;

  // A child is about to run from the host file `host_program`: a program of this machine is
  // lent the screen where the front end can; any other child gets the terminal as the front
  // end steps aside.
  virtual ChildTerminal lend_terminal(const std::string& host_program) = 0;
  // The child has ended (or could not start): the front end takes the screen back or comes
  // back.
  virtual void take_terminal_back(const ChildTerminal& terminal) = 0;
  // Where the child left the cursor on the real screen, when the front end can tell.
  virtual bool child_cursor(int& row, int& col) = 0;
  // The value of kJoinVariable for the child: how it joins this PC. `dos_program` is the DOS
  // path EXEC runs ("C:\TARVO\TVCOLOR.COM"), empty when no drive holds it.
  virtual std::string join_for_child(const ChildTerminal& terminal,
                                     const std::string& dos_program) = 0;
};

}  // namespace pc

// Joining the parent's PC: a program of this machine that another program of this machine
// started through EXEC (directly, or through a command interpreter that EXEC started) runs on
// the same PC. It maps the parent's shared memory block instead of a fresh one (so it sees the
// parent's interrupt vectors, BIOS data, memory arena and screen), mounts the same drives and
// takes the parent's current drive and directories.
//
// EXEC hands this over in one environment variable (kJoinVariable, pc/dos/dos_machine.h) and by
// leaving the memory block's descriptor open across the start of the child. The variable's value is
// a line of fields separated by ";", each text field hex-encoded so that no byte of a path can
// break it:
//
//   version ; memory fd ; headless (0/1) ; current drive (0 = A) ;
//   machine options (hex, joined by ",") ; current directories A to Z (hex, joined by ",") ;
//   screen lent (0/1) ; key script fd (-1: none) ; the program's DOS path (hex)
//
// A program of this machine says so in its executable, by a note (kJoinNote) near the start of
// the file. EXEC of such a program lends it the screen (FrontEnd::lend_screen) instead of
// stepping aside: in a terminal the child paints and reads keys on the parent's screen without
// the terminal leaving and re-entering it; in a headless run the child takes its keys from
// the rest of the parent's key script, and the parent goes on after the keys the child used.
//
// A variable that does not describe a usable block (a descriptor that is closed, or is not
// the 1 MiB block of a machine) is ignored: the program then starts a PC of its own.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"
#include "pc/frontend/front_end.h"

namespace pc {

class Machine;

struct JoinDescription {
  static constexpr int kVersion = 2;
  int memory_fd = -1;
  bool headless = false;                  // the parent runs headless: so does the child
  std::vector<std::string> machine_args;  // the parent's machine options, as on a command line
  uint8_t current_drive = 0;              // 0 = A
  std::array<std::string, kDriveCount> current_directories;  // "DOS\UTIL", "" for the root
  bool screen_lent = false;  // the parent's terminal is the child's, in the modes it is in
  int script_fd = -1;   // headless: the rest of the parent's key script (pc/frontend/headless.h)
  std::string program;  // the DOS path EXEC ran, "C:\TARVO\TVCOLOR.COM"; may be empty
};

// Does the host program carry the note of a program of this machine? (Read from the first
// bytes of the file; false when it cannot be read.)
bool joins_this_machine(const std::string& host_program);

std::string encode_join(const JoinDescription& d);
bool decode_join(std::string_view text, JoinDescription& out);

// What a parent hands to a child: its memory block, front end kind, options and DOS state.
JoinDescription describe_for_child(Machine& m);

// The description in the environment, when it names a usable memory block.
std::optional<JoinDescription> join_from_environment();
// Does the descriptor stand for a machine's memory block?
bool is_machine_memory(int fd);

// After the drives are mounted: the parent's current drive and directories.
void take_parent_state(Machine& m, const JoinDescription& d);

// At the end of a program on its parent's PC: its memory blocks (environment, PSP and whatever
// it allocated) go back to the shared arena, as DOS frees a process's memory when it ends.
void give_back_process_memory(Machine& m);

// A front end for programs that do not use the screen (command-line tools): nothing is shown,
// no key ever comes, and the terminal is left as it is.
std::unique_ptr<FrontEnd> make_quiet_front_end();

// Writes the host directory of DOS's current directory into the file that kExitDirectoryVariable
// names, if it is set. Returns false when the file cannot be written.
bool report_exit_directory(Machine& m);

}  // namespace pc

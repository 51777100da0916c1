// TVN, the file manager: the program object that owns the state of every subsystem, so that a
// test can start a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "screen/dialogs.h"
#include "screen/display.h"
#include "tvn/app/core.h"
#include "tvn/dos/shell_state.h"
#include "tvn/menu/pattern_prompt_state.h"
#include "tvn/ops/operation_state.h"
#include "tvn/print/print_state.h"
#include "tvn/tag/tag_state.h"
#include "tvn/tree/map_screen_state.h"
#include "tvn/tree/map_state.h"
#include "tvn/viewer/viewer_state.h"
#include "tvn/window/window_state.h"

namespace tvn {

// The program as DOS loads it: PSP, code segment, then the data segment (data and stack).
constexpr uint16_t kCodeParagraphs = 0x0E00;           // 56 KB of code
constexpr uint16_t kLoadParagraphs = 0x0E10 + 0x0400;  // PSP, code and initialised data
constexpr uint16_t kStackTop = 64724;                  // FCD4h above the data segment
constexpr uint16_t kWorkSegmentParagraphs = 0x1000;    // 64 KB

// Exit codes.
constexpr int kExitNormal = 0;
constexpr int kExitOldDos = 1;
constexpr int kExitNoMemory = 2;
constexpr int kExitNoWorkSegment = 8;

// The resident signature stub that interrupt 5 points at while TVN runs.
struct SignatureStub {
  pc::FarPtr address;   // in the data segment
  pc::FarPtr previous;  // the interrupt 5 vector before TVN took it
  bool installed = false;
};

// The interrupt vectors TVN takes over, as they were, and row 1 under the critical-error
// message.
struct Interrupts {
  pc::FarPtr old_critical;  // 24h
  pc::FarPtr old_break;     // 23h
  SignatureStub stub;
  std::array<uint8_t, screen::kRowBytes> critical_row_save{};
};

// The command loop's state.
struct LoopState {
  bool running = false;
  uint8_t menu_position = 0;
};

// The program: the engines' part (core.h) with the screen, the windows and the commands' state.
struct Program : Core {
  explicit Program(pc::Machine& machine) : Core(machine), scr(machine) {}
  screen::Screen scr;
  Interrupts interrupts;
  DirectoryWindows windows;
  LoopState loop;
  screen::Dialogs dialogs{scr};
  ShellState shell;
  DirectoryMap map;
  MapScreenState map_screen;
  TagState tags;              // the retag-mark flag
  PatternPromptState prompt;  // the last find pattern
  OperationState ops;         // the run of a command on several files
  ViewerState viewer;         // the viewer's mode and filter, kept between views
  PrintState printing;        // the Print command
};

// The whole program: start-up, the command loop, the end. Returns the exit code.
int run(pc::Machine& m);

// Start-up, in its order; each ends the program (through end_program) on failure.
bool check_memory(Program& p);
void split_command_tail(Program& p);
void start_up(Program& p);
void build_drive_table(Program& p);
void apply_drive_options(Program& p);
void choose_start_drive(Program& p);
void make_original_directory(Program& p);
void allocate_work_segment(Program& p);
void install_signature_stub(Program& p);
void remove_signature_stub(Program& p);
void install_error_handlers(Program& p);

// Ends the program with the exit code, through DOS (4Ch) or the PSP's end-of-program entry.
[[noreturn]] void end_program(Program& p, int code);

// The menu bar and description line, and the loop that reads keys until quit.
void show_menu_line(Program& p);
void command_loop(Program& p);
// Puts the screen back for DOS at the end of the run.
void reset_screen(Program& p);

}  // namespace tvn

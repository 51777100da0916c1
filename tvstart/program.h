// TVSTART, the installer and configurator: the program object that owns the state of every
// part, so that a test can start a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "pc/machine.h"
#include "tvstart/screen.h"

namespace tvstart {

// The program as DOS loads it: PSP, code segment, then the data segment (data and stack).
constexpr uint16_t kCodeParagraphs = 0x0400;           // 16 KB of code
constexpr uint16_t kLoadParagraphs = 0x0410 + 0x0100;  // PSP, code and initialised data
constexpr uint32_t kStackTop = 0xC000;                 // data and stack: 48 KB

// Exit codes.
constexpr int kExitNormal = 0;
constexpr int kExitErrorScreen = 1;
constexpr int kExitNoMemory = 2;

// Places in the data segment that DOS and the BIOS reach by address.
namespace place {
constexpr uint16_t kCriticalHandler = 0x0100;  // the I/O error handler, interrupt 24h
constexpr uint16_t kTickHandler = 0x0104;      // the pause's counter, interrupt 1Ch
constexpr uint16_t kParameterBlock = 0x0200;   // 14 bytes
constexpr uint16_t kCommandTail = 0x0210;      // length, text, CR
constexpr uint16_t kFirstFcb = 0x0290;         // 37 bytes each
constexpr uint16_t kSecondFcb = 0x02B8;
}  // namespace place

// Menu rows and selections.
constexpr int kFirstMenuRow = 11;
constexpr int kLastMenuRow = 15;
enum Selection : uint8_t { kInstall = 0, kConfigure = 1, kExit = 2 };

// Paths: "X:\", up to 48 characters, "\" and a name of 12 characters.
constexpr int kDestinationPartLength = 48;
constexpr int kPathSize = 3 + kDestinationPartLength + 1 + 12 + 1;
constexpr int kSourcePathSize = 3 + 64 + 1 + 1;  // DOS's longest current directory and "\"

struct MainState {
  int menu_row = kFirstMenuRow;
  uint8_t selection = kInstall;  // also the configurator's field index
  bool abort = false;
  bool installed = false;
  char source_drive = 0;  // 0 until an installation records it
  char source_path[kSourcePathSize] = {};
};

struct PauseState {
  bool active = false;
  int count = 0;
  pc::FarPtr previous{};  // the interrupt 1Ch vector before the pause
};

struct InstallState {
  char destination_drive = 0;
  char destination_path[kPathSize] = {};
  bool existed = false;
  std::vector<uint8_t> copy_buffer;
};

struct ConfigureState {
  config::FieldArea file_image = {};
  config::FieldArea working = {};
  std::array<uint8_t, 6> flags = {};  // attribute flags in screen order
};

struct Program {
  explicit Program(pc::Machine& machine) : m(machine), scr(machine) {}
  pc::Machine& m;
  Screen scr;
  MainState main;
  PauseState pause;
  InstallState install;
  ConfigureState configure;
};

// The whole program. Returns the exit code.
int run(pc::Machine& m);

// --- Shared screens and services ----------------------------------------------------------------
enum class ErrorScreen {
  kFloppy,
  kDiskSpace,
  kSamePath,
  kDestinationPath,
  kSourceFile,
  kDestinationFile,
  kColourProgram,
  kReadTvn,
  kUpdateTvn,
};
// Shows the error screen and ends the program; `name` is the file of the two file errors.
[[noreturn]] void show_error_screen(Program& p, ErrorScreen which, const char* name = nullptr);
// Writes "Press any key to continue..." and waits; ESC sets the abort flag.
void continue_prompt(Program& p);
void show_startup_menu(Program& p);
void show_closing_screen(Program& p);
void install_io_error_handler(Program& p);
// Makes the source drive current again (nothing before an installation recorded it), and with
// `directory` the source directory too.
void restore_source(Program& p, bool directory);

// Beep kinds and pauses.
enum class Beep { kError = 0, kWarning = 1, kAlert = 2, kExit = 3, kRefusal = 4 };
void beep(Program& p, Beep kind);
void pause_ticks(Program& p, int ticks);

// The line editor: edits `text` in place at a screen position, at most `max_length` characters.
// On ESC the text is unchanged and the abort flag is set.
void line_editor(Program& p, char* text, int row, int column, int max_length);

// The installation steps and the configurator.
void drive_step(Program& p);
void path_step(Program& p);
void copy_step(Program& p);
void colour_step(Program& p);
void configure(Program& p);

}  // namespace tvstart

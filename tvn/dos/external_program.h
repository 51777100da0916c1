// Running external programs: run_external_program gives DOS the directory of the file list,
// gives back the Work segment and the error vectors, clears the screen, runs the program through
// DOS EXEC and takes everything back afterwards; the rescan question or the "Error Executing" box
// follows. edit_file (F9) runs the editor of the configuration on the highlighted file.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/memory.h"
#include "tvn/dos/shell_state.h"

namespace tvn {

struct Program;

// Places in TVN's data segment that DOS reads by address while it runs a program.
namespace exec_place {
constexpr uint16_t kParameterBlock = 0x0400;  // 14 bytes
constexpr uint16_t kCommandTail = 0x0410;     // length, up to 126 characters, CR
constexpr uint16_t kFirstFcb = 0x0490;        // 37 bytes each
constexpr uint16_t kSecondFcb = 0x04B8;
}  // namespace exec_place

namespace run_text {
constexpr char kTypeExit[] = "Type 'EXIT' to return to TARVO.";
constexpr int kShellCursorRow = 3;
constexpr int kLineFeeds = 4;
constexpr int kQuestionRow = 24;
constexpr char kQuestion[] =
    "Press ESC to return to TARVO without rescanning the   "
    "\ncurrent directory, any other key to return and rescan.";
constexpr char kErrorTitle[] = "Error Executing";
constexpr int kErrorRow = 6;
constexpr int kErrorColumn = 10;
constexpr char kNoMemory[] = "Not enough memory";
constexpr char kNotAvailable[] = "Path (or file) not available";
}  // namespace run_text

// Runs the program at `path` with the command tail `tail` and brings TVN's world back.
void run_external_program(Program& p, const char* path, const char* tail);
// DOS EXEC with a parameter block built from the tail: 0 when DOS ran the program, else the DOS
// error number.
uint16_t exec_with_tail(Program& p, const char* path, const char* tail);
// F9 and Alt-F9: the editor on the highlighted file (Alt-F9, or an empty list: on no file).
void edit_file(Program& p, uint8_t key);

}  // namespace tvn

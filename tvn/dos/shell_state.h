// What the DOS command line and the editor keep, apart from their functions
// (external_program.h, command_line.h), so that the program object can hold it.
#pragma once

#include <array>

namespace tvn {

// What is shared by the DOS command line and the editor: the program to run and the tail.
constexpr int kProgramPathSize = 80;
constexpr int kCommandTextSize = 79;  // 78 characters and the NUL
constexpr char kCommandSwitch[] = "/c";
constexpr int kCommandSwitchLength = 2;
constexpr int kCommandBufferSize = kCommandSwitchLength + kCommandTextSize;

struct ShellState {
  std::array<char, kCommandTextSize> previous_command{};  // recalled by F3 and Ctrl-R
  std::array<char, kCommandBufferSize> command_buffer{};  // "/c" and the command text
  std::array<char, kProgramPathSize + 1> program_path{};
};

}  // namespace tvn

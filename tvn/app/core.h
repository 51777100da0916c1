// The part of the program that the engines work with: the machine, what start-up found out (the
// Drive table above all), the DOS error state and the directory reader. It draws nothing and
// knows no screen; the Program (program.h) is one, with the screen and the windows added.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "tvn/app/machine_port.h"
#include "tvn/dos/dos_calls.h"
#include "tvn/listing/listing.h"
#include "tvn/listing/reader_state.h"

namespace tvn {

constexpr int kMaxArguments = 64;

// Drive table values.
enum DriveKind : uint8_t { kNoDrive = 0, kDirectDrive = 1, kNetworkDrive = 2 };
constexpr int kDrives = pc::kDriveCount;

// What start-up leaves behind.
struct StartupState {
  uint16_t psp_segment = 0;
  bool ends_through_dos = true;  // DOS 2 or later: end through function 4Ch
  int argc = 0;
  std::array<std::string, kMaxArguments> argv;  // argument 0 is the empty string
  std::array<uint8_t, kDrives> drive_table{};
  char start_drive = 'A';
  char original_directory[kPathSize + 1] = {};
  uint16_t work_segment = 0;
  uint8_t dos_major = 0;
};

struct Core {
  explicit Core(pc::Machine& machine) : m(machine) {}
  MachinePort m;  // everything of the machine but DOS (tvn/dos/dos_calls.h)
  StartupState start;
  DosError dos_error;
  DirectoryReader reader;
};

}  // namespace tvn

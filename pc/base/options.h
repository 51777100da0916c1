// The machine's options: long options given before the program's own arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct DriveOption {
  char letter = 'C';
  std::vector<std::string> paths;  // a host directory, or one or more disk images
};

struct FaultOption {
  std::string target;            // "A".."Z" or "LPT1"
  std::string kind;              // readonly, notready, badsector, paper, offline
  uint32_t first = 0, last = 0;  // badsector=FIRST-LAST
};

struct Options {
  std::vector<DriveOption> drives;
  std::vector<FaultOption> faults;
  bool mono = false;
  std::optional<int> video_mode;
  uint8_t dos_major = 5, dos_minor = 0;
  int memory_kb = 640;
  std::optional<int64_t> clock;  // --clock, seconds since 1970 as local time
  std::optional<int> floppies;
  std::optional<std::string> keys;  // --keys FILE or "-": headless
  std::optional<std::string> dump;
  std::optional<std::string> dump_attrs;
  std::optional<std::string> tones;  // headless: where the tones of the run are written
  std::optional<std::string> printer;
  std::optional<std::string> start;       // --start X:\DIR: DOS's current drive and directory
  std::vector<std::string> program_args;  // the program's own command line
  bool help = false;
  bool version = false;
};

// Parses argv (argv[0] is the program). On a bad option returns false with a one-line message.
// Drive paths are checked here: a path that does not exist is refused.
bool parse_options(int argc, char** argv, Options& out, std::string& error);
// The text of --help.
std::string options_help(const char* program);

constexpr int kExitBadOption = 64;
constexpr int kExitScriptDry = 3;
// The run ended but its screen dump (--dump, --dump-attrs) could not be written.
constexpr int kExitDumpFailed = 74;

}  // namespace pc

// The machine's options: long options given before the program's own arguments.
//
// Each option is one row of machine_options(): its name, the value it takes, its help lines,
// its parser and what a child machine is given of it. The parser, --help, a child's arguments
// and the manual pages' option list are all made from that table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct DriveOption {
  char letter = 'C';
  std::vector<std::string> paths;  // a host directory, or one or more disk images
  bool product = false;            // the installed product folder (pc/drives/mount.h)
};

struct FaultOption {
  std::string target;            // "A".."Z" or "LPT1"
  std::string kind;              // readonly, notready, badsector, kill, paper, offline
  uint32_t first = 0, last = 0;  // badsector=FIRST-LAST, kill=N (first)
};

// Where the files a program keeps in the root of a drive for itself (its map files) are kept:
// apart, in the user's state directory (the default); in the drive's root; nowhere.
enum class MapFiles { kStateDirectory, kRoot, kOff };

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
  MapFiles map_files = MapFiles::kStateDirectory;  // --map-files, else $TVN_MAP_FILES
  // The dotted DOS names of the program's map files (its ProgramInfo gives them, not an option).
  std::vector<std::string> map_file_names;
  std::vector<std::string> program_args;  // the program's own command line
  bool help = false;
  bool version = false;
};

// One way of writing an option, as --help and the manual page show it: the value's form
// ("X=PATH"; empty for an option without a value) and what it does.
struct OptionForm {
  std::string_view value;
  std::string_view help;
};

enum class OptionValue : uint8_t { none, required };

struct MachineOption {
  std::string_view name;  // given as --name (and --name=VALUE)
  char short_name;        // given as -c too; 0 for none
  OptionValue value;
  std::span<const OptionForm> forms;
  // Takes the option's value (empty for OptionValue::none) into the options; on a bad value
  // returns false with a one-line message.
  bool (*parse)(std::string_view value, Options& o, std::string& error);
  // The values a child machine is given, each passed as --name VALUE (an option without a value
  // is passed once when the list holds one element); null when a child gets nothing of it.
  std::vector<std::string> (*for_child)(const Options& o);
};

// Every machine option, in the order --help lists them.
std::span<const MachineOption> machine_options();

// Parses argv (argv[0] is the program). On a bad option returns false with a one-line message.
// Drive paths are checked here: a path that does not exist is refused.
bool parse_options(int argc, char** argv, Options& out, std::string& error);
// The list of options in --help, one form a line, wrapped to 79 columns.
std::string options_help();
// The option list of a manual page, in roff: one tagged paragraph per form.
std::string options_man_page();
// The arguments that give a child machine what it takes of these options (machine_join.cpp
// makes paths absolute and the clock current before it asks).
std::vector<std::string> child_arguments(const Options& o);

// The environment variable that gives --map-files where the command line does not.
constexpr char kMapFilesVariable[] = "TVN_MAP_FILES";
// "state", "root" or "off" as a MapFiles; false for anything else.
bool parse_map_files(std::string_view value, MapFiles& out);

constexpr int kExitBadOption = 64;
constexpr int kExitScriptDry = 3;
// The run ended but its screen dump (--dump, --dump-attrs) could not be written.
constexpr int kExitDumpFailed = 74;

}  // namespace pc

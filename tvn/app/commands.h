// The command table: every key of the command loop with the Help topic it sets and the command
// it runs. A reader looking for what a key does finds it here, and from the command's name the
// file that holds it.
#pragma once

#include <cstdint>
#include <span>

#include "screen/keys.h"

namespace tvn {

struct Program;

// The Help topics of the keys (the menu-bar items have theirs in menu.h).
namespace help_topic {
constexpr uint8_t kStatus = 22;
constexpr uint8_t kChangeDrive = 23;
constexpr uint8_t kPreviousDirectory = 24;
constexpr uint8_t kChangeDirectory = 25;
constexpr uint8_t kDosCommandLine = 26;
constexpr uint8_t kSearchSpecification = 27;
constexpr uint8_t kSort = 30;
constexpr uint8_t kEdit = 31;
constexpr uint8_t kQuit = 32;
// The key leaves the topic that the menu bar's selected item set.
constexpr uint8_t kMenuItemTopic = 0xFF;
}  // namespace help_topic

// How a command's key is matched.
enum class KeyMatch : uint8_t {
  kCharacter,     // an ordinary key: its character
  kScanCode,      // an extended key: its scan code
  kFunctionKey,   // a function key with or without Shift, Ctrl or Alt: its number
  kAltCharacter,  // Alt with a letter or a digit (the key field is unused)
  kMovement,      // the cursor and editing keys (extended keys 33h to 77h but the function keys)
};

struct Command {
  KeyMatch match;
  uint8_t key;
  uint8_t topic;     // set before the command runs, or help_topic::kMenuItemTopic
  bool needs_files;  // refused with "No Files In Directory" when the window is empty
  void (*run)(Program& p, screen::Key key);  // none where a later stage of the program brings it
};

// The table, in the order in which a key is looked up: the first command whose key matches.
std::span<const Command> command_table();
// The command of a key, or none.
const Command* command_for(screen::Key key);

// The box shown when a command needs files and the current directory window holds none.
void no_files_message(Program& p);

}  // namespace tvn

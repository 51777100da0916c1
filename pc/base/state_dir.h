// Where the machine keeps what it needs between runs, apart from the user's files and disks:
// the user's state directory of the XDG base directories, in a folder of the product's own.
#pragma once

#include <string>

namespace pc {

// $XDG_STATE_HOME/tvn, else $HOME/.local/state/tvn (an empty or relative $XDG_STATE_HOME is
// passed over, as the XDG rules say). Empty when neither gives an absolute path. Nothing is
// made on the host.
std::string state_directory();

// Makes a directory (mode 0700) and the parents it lacks (as the umask gives them); an existing
// directory is fine. False with a one-line message.
bool make_private_directory(const std::string& path, std::string& error);

// The state directory, made where it is missing (its own folder with mode 0700, parents as the
// umask gives them). False with a one-line message when there is none or it cannot be made.
bool make_state_directory(std::string& path, std::string& error);

}  // namespace pc

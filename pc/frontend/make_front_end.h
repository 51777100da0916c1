// The front end the options ask for: headless with --keys, else the terminal.
#pragma once

#include <memory>
#include <string>

#include "pc/base/options.h"
#include "pc/frontend/front_end.h"

namespace pc {

// Null with a message when the key script cannot be read or holds a bad token.
std::unique_ptr<FrontEnd> make_front_end(const Options& o, std::string& error);

}  // namespace pc

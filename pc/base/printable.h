// Text from outside (an option's value, a key script, a name on a disk) shown in a message on the
// user's terminal: control bytes would be obeyed by the terminal, so they are written escaped.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// `text` with every C0 and C1 control, DEL and every byte that is not part of well-formed UTF-8
// written as \xNN; everything else as it is.
std::string printable(std::string_view text);

}  // namespace pc

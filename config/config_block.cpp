#include "config/config_block.h"

#include <cstring>

// The one copy of the block. It is external, writable data: the compiler cannot fold its values
// into the code, so a copy of TVN.EXE whose block was rewritten runs by the new values.
config::ConfigBlock tvn_configuration __attribute__((used)) = {
    {0x55, 0xAA, 'C', 'O', 'N', 'F', 'I', 'G', 0xAA, 0x55},
    config::search::kNormal | config::search::kDirectory,
    "*.*",
    config::kSortName,
    config::kAscending,
    1,
    'C',
    "C:\\TARVO\\TVE.EXE",
    "C:\\TARVO\\TVN.HLP",
};

namespace config {

void make_signature(uint8_t out[kSignatureSize]) {
  // Kept apart from the block's initialiser: the letters come from a string without the frame
  // bytes, the frame bytes from arithmetic.
  static const char kWord[] = "CONFIG";
  volatile uint8_t low = 0x55;
  out[0] = low;
  out[1] = uint8_t(~low);
  std::memcpy(out + 2, kWord, 6);
  out[8] = uint8_t(~low);
  out[9] = low;
}

}  // namespace config

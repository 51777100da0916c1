#include "config/config_block.h"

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

// What reading and patching TVN.EXE's configuration block and its colour tables have in common:
// a search of the whole open file in chunks for the place, and a read or a write of a few bytes
// there. The DOS paths, the searches' patterns and their error codes stay with each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "pc/machine.h"

namespace config {

// Called with the bytes not yet looked at, `bytes[0]` at file offset `base`: each position below
// `ready` is to be looked at now, with `window` bytes after it in the buffer (fewer only at the
// end of the file, where every position left is ready).
using LookAt = std::function<void(const uint8_t* bytes, size_t have, size_t ready, uint32_t base)>;

// Reads the open file from where it stands to its end, once, and lets `look` see every position
// with the `window` bytes that follow it. False when DOS fails to read.
bool search_file(pc::Dos& dos, uint16_t handle, size_t window, const LookAt& look);

enum class Transfer { kDone, kFailed, kShort };

// Reads `size` bytes at `offset` of the open file: kFailed when DOS fails, kShort when the file
// ends first.
Transfer read_at(pc::Dos& dos, uint16_t handle, uint32_t offset, uint8_t* bytes, uint16_t size);
// Writes `size` bytes at `offset` of the open file and closes it: true when every byte was
// written and the file closed.
bool write_at_and_close(pc::Dos& dos, uint16_t handle, uint32_t offset, const uint8_t* bytes,
                        uint16_t size);

}  // namespace config

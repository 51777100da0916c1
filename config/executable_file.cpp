/*
 * Searches an open DOS file and transfers a few bytes at a known place in it. search_file slides a
 * window over the file in chunks; read_at and write_at_and_close seek to an absolute offset, so it
 * does not matter where a search left the handle.
 */
#include "config/executable_file.h"

#include <cstring>
#include <vector>

namespace config {

namespace {
constexpr uint16_t kChunk = 0x8000;
constexpr uint8_t kFromStart = 0;
}  // namespace

bool search_file(pc::Dos& dos, uint16_t handle, size_t window, const LookAt& look) {
  // At most window - 1 bytes carry over, which leaves room for a full chunk after them.
  std::vector<uint8_t> buffer(kChunk + window);
  size_t carried = 0;  // bytes kept from the previous chunk, not yet looked at
  uint32_t base = 0;   // file offset of buffer[0]
  for (;;) {
    uint16_t got = 0;
    if (dos.read(handle, buffer.data() + carried, kChunk, got) != pc::err::kNone) return false;
    const size_t have = carried + got;
    if (got == 0) {
      look(buffer.data(), have, have, base);
      return true;
    }
    // Positions whose whole window is here; the rest are looked at with the next chunk.
    const size_t ready = have >= window ? have - window + 1 : 0;
    look(buffer.data(), have, ready, base);
    // With window 10 and a full first chunk, ready is 32759: 9 bytes move to the front and base
    // becomes 32759, so the next read lands at file offset 32768.
    carried = have - ready;
    std::memmove(buffer.data(), buffer.data() + ready, carried);
    base += uint32_t(ready);
  }
}

Transfer read_at(pc::Dos& dos, uint16_t handle, uint32_t offset, uint8_t* bytes, uint16_t size) {
  uint32_t position = 0;
  uint16_t got = 0;
  if (dos.seek(handle, kFromStart, int32_t(offset), position) != pc::err::kNone ||
      dos.read(handle, bytes, size, got) != pc::err::kNone) {
    return Transfer::kFailed;
  }
  return got == size ? Transfer::kDone : Transfer::kShort;
}

bool write_at_and_close(pc::Dos& dos, uint16_t handle, uint32_t offset, const uint8_t* bytes,
                        uint16_t size) {
  uint32_t position = 0;
  uint16_t done = 0;
  const bool written = dos.seek(handle, kFromStart, int32_t(offset), position) == pc::err::kNone &&
                       dos.write(handle, bytes, size, done) == pc::err::kNone && done == size;
  const bool closed = dos.close(handle) == pc::err::kNone;
  return written && closed;
}

}  // namespace config

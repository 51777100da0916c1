// Fuzz target: the reader of an undo journal's file, which lies in the user's state directory
// and may hold anything (a torn write, another program's bytes). Nothing may crash or read past
// the input; every record it gives lies inside the input, has the shape its kind allows and the
// checksum it carries, and they follow each other from the input's first byte, all of one call. The
// input is read as it is, and once more with the checksum of every record that has room for one put
// right, so that the fuzzer reaches records that are whole.
#include <cstdint>
#include <vector>

#include "pc/base/bytes.h"
#include "pc/base/crc32.h"
#include "pc/drives/image/undo_journal.h"

namespace {

using namespace pc::undo_record;

void check(const uint8_t* data, size_t size) {
  size_t at = 0;
  for (const pc::UndoRecord& r : pc::parse_undo_records(data, size)) {
    const size_t body = kHeaderBytes + r.length;
    if (at + body + kChecksumBytes > size) __builtin_trap();
    if (r.old != data + at + kHeaderBytes) __builtin_trap();
    if (r.kind == kOldBytes ? (r.length == 0 || r.length > kMaxLength) : r.length != 0)
      __builtin_trap();
    if (pc::crc32(data + at, body) != pc::load32(data + at + body)) __builtin_trap();
    if (r.call != pc::load32(data + kCall)) __builtin_trap();
    at += body + kChecksumBytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(data, size);
  std::vector<uint8_t> mended(data, data + size);
  for (size_t at = 0; size - at >= kHeaderBytes + kChecksumBytes;) {
    const uint32_t length = pc::load32(mended.data() + at + kLength) % 1024;
    pc::store32(mended.data() + at + kLength, length);
    const size_t body = kHeaderBytes + length;
    if (size - at - kChecksumBytes < body) break;
    pc::store32(mended.data() + at + body, pc::crc32(mended.data() + at, body));
    at += body + kChecksumBytes;
  }
  check(mended.data(), mended.size());
  return 0;
}

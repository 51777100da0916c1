#include "config/config_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace config {

void make_signature(uint8_t out[kSignatureSize]) {
  // The letters come from a string without the frame bytes, the frame bytes from arithmetic.
  static const char kWord[] = "CONFIG";
  volatile uint8_t low = 0x55;
  out[0] = low;
  out[1] = uint8_t(~low);
  std::memcpy(out + 2, kWord, 6);
  out[8] = uint8_t(~low);
  out[9] = low;
}

namespace {
constexpr uint16_t kChunk = 0x8000;
constexpr uint8_t kReadOnly = 0, kWriteOnly = 1;
constexpr uint8_t kFromStart = 0;

// Finds the signature in the open file. Counts every occurrence, so that a file holding two is
// refused rather than patched in the wrong place.
FileError locate_block(pc::Dos& dos, uint16_t handle, uint32_t& block_offset) {
  uint8_t sig[kSignatureSize];
  make_signature(sig);
  std::vector<uint8_t> buf(kChunk + kSignatureSize);
  size_t carried = 0;  // bytes kept from the previous chunk
  uint32_t base = 0;   // file offset of buf[0]
  int found = 0;
  while (true) {
    uint16_t got = 0;
    if (dos.read(handle, buf.data() + carried, kChunk, got) != pc::err::kNone)
      return FileError::kReadFailed;
    const size_t have = carried + got;
    for (size_t i = 0; i + kSignatureSize <= have; ++i) {
      if (buf[i] == sig[0] && std::memcmp(&buf[i], sig, kSignatureSize) == 0) {
        if (++found == 1) block_offset = base + uint32_t(i);
      }
    }
    if (got == 0) break;
    carried = std::min(have, kSignatureSize - 1);
    std::memmove(buf.data(), buf.data() + have - carried, carried);
    base += uint32_t(have - carried);
  }
  if (found == 0) return FileError::kNoBlock;
  if (found > 1) return FileError::kSeveralBlocks;
  return FileError::kNone;
}

FileError open_and_locate(pc::Dos& dos, const char* path, uint8_t mode, uint16_t& handle,
                          uint32_t& field_offset) {
  uint16_t reader = 0;
  if (dos.open(path, kReadOnly, reader) != pc::err::kNone) return FileError::kCannotOpen;
  uint32_t block = 0;
  FileError e = locate_block(dos, reader, block);
  uint32_t size = 0;
  if (e == FileError::kNone && dos.seek(reader, 2, 0, size) != pc::err::kNone)
    e = FileError::kReadFailed;
  if (e == FileError::kNone && size < block + kBlockSize) e = FileError::kShort;
  if (e != FileError::kNone || mode == kReadOnly) {
    if (e == FileError::kNone) {
      handle = reader;
      field_offset = block + uint32_t(kFieldAreaOffset);
      return e;
    }
    dos.close(reader);
    return e;
  }
  dos.close(reader);
  if (dos.open(path, mode, handle) != pc::err::kNone) return FileError::kCannotOpen;
  field_offset = block + uint32_t(kFieldAreaOffset);
  return FileError::kNone;
}
}  // namespace

FileError read_configuration(pc::Dos& dos, const char* path, FieldArea image,
                             BlockLocation& where) {
  uint16_t h = 0;
  uint32_t offset = 0;
  FileError e = open_and_locate(dos, path, kReadOnly, h, offset);
  if (e != FileError::kNone) return e;
  uint8_t area[kFieldAreaSize];
  uint32_t pos = 0;
  uint16_t got = 0;
  if (dos.seek(h, kFromStart, int32_t(offset), pos) != pc::err::kNone ||
      dos.read(h, area, kFieldAreaSize, got) != pc::err::kNone) {
    e = FileError::kReadFailed;
  } else if (got != kFieldAreaSize) {
    e = FileError::kShort;
  }
  dos.close(h);
  if (e != FileError::kNone) return e;
  std::memcpy(image, area, kFieldAreaSize);
  where.field_offset = offset;
  return FileError::kNone;
}

FileError write_configuration(pc::Dos& dos, const char* path, const FieldArea image) {
  uint16_t h = 0;
  uint32_t offset = 0;
  FileError e = open_and_locate(dos, path, kWriteOnly, h, offset);
  if (e != FileError::kNone) return e;
  uint32_t pos = 0;
  uint16_t done = 0;
  if (dos.seek(h, kFromStart, int32_t(offset), pos) != pc::err::kNone ||
      dos.write(h, image, kFieldAreaSize, done) != pc::err::kNone || done != kFieldAreaSize)
    e = FileError::kWriteFailed;
  if (dos.close(h) != pc::err::kNone && e == FileError::kNone) e = FileError::kWriteFailed;
  return e;
}

const char* describe(FileError e) {
  switch (e) {
    case FileError::kNone:
      return "no error";
    case FileError::kCannotOpen:
      return "the file cannot be opened";
    case FileError::kNoBlock:
      return "the file holds no configuration block";
    case FileError::kSeveralBlocks:
      return "the file holds more than one configuration block";
    case FileError::kShort:
      return "the file ends inside the configuration block";
    case FileError::kReadFailed:
      return "the file cannot be read";
    case FileError::kWriteFailed:
      return "the configuration could not be written";
  }
  return "unknown error";
}

}  // namespace config

/*
 * Finds the configuration block by its signature and reads or replaces the 140 bytes behind it.
 * read_configuration and write_configuration both start with open_and_locate, which has
 * locate_block search the file and then hands back an open handle with the field offset. The
 * search is repeated on each call, so a write does not depend on an offset from an earlier read.
 */
#include "config/config_file.h"

#include <cstring>

#include "config/executable_file.h"

namespace config {

void make_signature(uint8_t out[kSignatureSize]) {
  // The letters come from a string without the frame bytes, the frame bytes from arithmetic.
  static const char kWord[] = "CONFIG";
  // volatile keeps the compiler from working out the frame bytes beforehand and storing the whole
  // signature as constants; locate_block would count such a copy as a second block. ~55h cut to a
  // byte gives AAh.
  volatile uint8_t low = 0x55;
  out[0] = low;
  out[1] = uint8_t(~low);
  std::memcpy(out + 2, kWord, 6);
  out[8] = uint8_t(~low);
  out[9] = low;
}

namespace {
constexpr uint8_t kReadOnly = 0, kWriteOnly = 1;
constexpr uint8_t kFromEnd = 2;

// Finds the signature in the open file. Counts every occurrence, so that a file holding two is
// refused rather than patched in the wrong place.
FileError locate_block(pc::Dos& dos, uint16_t handle, uint32_t& block_offset) {
  uint8_t sig[kSignatureSize];
  make_signature(sig);
  int found = 0;
  const bool read =
      search_file(dos, handle, kSignatureSize,
                  [&](const uint8_t* bytes, size_t have, size_t ready, uint32_t base) {
                    // The last call marks all leftover positions ready though fewer than 10 bytes
                    // remain; the second bound keeps memcmp inside them.
                    for (size_t i = 0; i < ready && i + kSignatureSize <= have; ++i) {
                      if (bytes[i] == sig[0] && std::memcmp(&bytes[i], sig, kSignatureSize) == 0) {
                        if (++found == 1) block_offset = base + uint32_t(i);
                      }
                    }
                  });
  if (!read) return FileError::kReadFailed;
  if (found == 0) return FileError::kNoBlock;
  if (found > 1) return FileError::kSeveralBlocks;
  return FileError::kNone;
}

// On success the caller must close handle; on error none is handed over.
FileError open_and_locate(pc::Dos& dos, const char* path, uint8_t mode, uint16_t& handle,
                          uint32_t& field_offset) {
  uint16_t reader = 0;
  if (dos.open(path, kReadOnly, reader) != pc::err::kNone) return FileError::kCannotOpen;
  uint32_t block = 0;
  FileError e = locate_block(dos, reader, block);
  uint32_t size = 0;
  if (e == FileError::kNone && dos.seek(reader, kFromEnd, 0, size) != pc::err::kNone)
    e = FileError::kReadFailed;
  // With the block at 1000 the file needs at least 1150 bytes.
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
  // The search needs a handle that can read, so the one for writing is opened after it.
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
  // The size check left the handle at the file's end; read_at seeks back to the fields.
  const Transfer read = read_at(dos, h, offset, area, kFieldAreaSize);
  if (read == Transfer::kFailed) e = FileError::kReadFailed;
  if (read == Transfer::kShort) e = FileError::kShort;
  dos.close(h);
  if (e != FileError::kNone) return e;
  std::memcpy(image, area, kFieldAreaSize);
  where.field_offset = offset;
  return FileError::kNone;
}

FileError write_configuration(pc::Dos& dos, const char* path, const FieldArea image) {
  uint16_t h = 0;
  uint32_t offset = 0;
  const FileError e = open_and_locate(dos, path, kWriteOnly, h, offset);
  if (e != FileError::kNone) return e;
  return write_at_and_close(dos, h, offset, image, kFieldAreaSize) ? FileError::kNone
                                                                   : FileError::kWriteFailed;
}

}  // namespace config

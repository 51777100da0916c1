// TVSTART's two operations on the Configuration block inside the file TVN.EXE: read the
// 140-byte field area into the file image, and write the file image back. Everything else in
// the file, and its length, stays as it was.
#pragma once

#include <cstdint>

#include "config/config_block.h"
#include "pc/dos/dos.h"

namespace config {

// The signature that marks the block: 55h AAh "CONFIG" AAh 55h. Built at run time, so that no
// second copy of the bytes lands in an executable.
void make_signature(uint8_t out[kSignatureSize]);

using FieldArea = uint8_t[kFieldAreaSize];

enum class FileError {
  kNone,
  kCannotOpen,     // the file cannot be opened (missing, or read-only for a write)
  kNoBlock,        // no signature: not a TVN.EXE
  kSeveralBlocks,  // more than one signature: the block TVN uses cannot be told
  kShort,          // the file ends inside the field area
  kReadFailed,     // DOS failed while reading
  kWriteFailed,    // DOS failed or wrote fewer than 140 bytes
};

// Where the field area is and what it holds.
struct BlockLocation {
  uint32_t field_offset = 0;  // file offset of the field area
};

// Reads the field area of the executable at `path` (a DOS path). On any error the image is left
// untouched.
FileError read_configuration(pc::Dos& dos, const char* path, FieldArea image, BlockLocation& where);
// Writes the field area back: the file is located again (by its signature) and opened for
// writing without being created or truncated. Nothing is written when the block cannot be found
// exactly once.
FileError write_configuration(pc::Dos& dos, const char* path, const FieldArea image);

// The working copy's fields from the image, and back, as the configurator copies them: the
// bytes, and the strings up to and with their NUL (the image keeps older bytes behind a new NUL).
// A string with no NUL in its field is cut to the field's length (one byte less), so the copy is
// always terminated: the configurator shows it cut and writes it back so.
void copy_fields(const uint8_t* from, uint8_t* to);

}  // namespace config

// The DOS attributes a host drive keeps beside a host file: system, archive, a hidden mark
// without a leading dot and read-only on directories live in the extended attribute
// user.DOSATTRIB, a "0x.." hex number (other writers may append more after a NUL). A file
// without it reads as archive, a directory as plain.
#pragma once

#include <cstdint>
#include <string>

#include "pc/base/dos_errors.h"
#include "pc/drives/drive.h"

namespace pc {

// The bits the extended attribute keeps (read-only only for directories), and those DOS may set.
constexpr uint8_t kStoredBits = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
constexpr uint8_t kSettableBits = kStoredBits;
constexpr uint8_t kFileDefaultBits = attr::kArchive;  // a host file without the attribute
constexpr uint8_t kDirectoryDefaultBits = 0;

// The stored bits of `name` in the directory `dir_fd`, a link there not followed; of the file
// `dir_fd` holds (an O_PATH descriptor too) when name is "". present tells whether there are
// any.
uint8_t read_stored_bits(int dir_fd, const char* name, bool& present);
// Stores the bits at a full host path (present: whether the attribute is there now). A host
// that cannot keep it refuses with error 5.
Status store_bits(const std::string& full, uint8_t bits, bool dir, bool present);
// Puts back what read_stored_bits read (after a change that failed half-way).
void restore_bits(const std::string& full, uint8_t bits, bool dir, bool present);

// For an open file: DOS marks a written file for backup, so a stored attribute without the
// archive bit gets it.
void mark_archive(int fd);
// For a new or emptied file: its bits, stored only where they are not what a file without the
// attribute reads as. fresh: the host file is new (it has no attribute to remove). True when
// the file now reads with the archive bit (as the bits say, or without the attribute).
bool set_new_file_bits(int fd, uint8_t bits, bool fresh);

}  // namespace pc

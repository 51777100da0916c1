// Long names on a FAT volume: the long-name entries (dirent::kLongName) stored before a short
// entry, made from a name in UTF-8 and read back into one, and the short name's case flags
// (dirent::kCase) that other systems write for a name that differs from its short name only in
// the case of its letters.
//
// A long name is written only where the short name cannot say it: "README.TXT" needs nothing,
// "readme.txt" and "readme.TXT" the case flags, "ReadMe.txt" and "A long file name.txt" long-name
// entries. A name that a long name cannot hold (empty, more than 255 UTF-16 units, a control
// character, one of \ / : * ? " < > |, bytes that are no UTF-8, a blank or a dot at its end) gets
// none: the short name alone stands for the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/base/dos_layout.h"
#include "pc/base/dos_names.h"

namespace pc {

using LongEntry = std::array<uint8_t, dirent::kBytes>;

// The checksum of a stored short name (11 bytes) that each of its long-name entries carries.
uint8_t short_name_checksum(const uint8_t* name);

// What a name needs beside the short name `short_name` (11 bytes, FCB form) it belongs to.
struct LongNameForm {
  enum Kind { kNone, kCaseFlags, kEntries } kind = kNone;
  uint8_t case_flags = 0;  // kCaseFlags: the dirent::kCase bits
  std::u16string units;    // kEntries: the name in UTF-16
  // kEntries: the entries in the order they are stored (the last part first), each with the
  // checksum of short_name.
  std::vector<LongEntry> entries(const uint8_t* short_name) const;
};
LongNameForm long_name_form(const std::string& name, const uint8_t short_name[kFcbNameSize]);

// The name that the long-name entries `parts` (in stored order) give the short entry `entry`:
// empty when they are no whole long name of it (a part missing, out of order or with another
// checksum). `parts` may hold entries of other names before the ones that belong: only the
// run that ends at the short entry counts.
std::u16string read_long_name(const std::vector<LongEntry>& parts, const uint8_t* entry);
// The name a copy is to keep of a short entry with the long name `units` (empty: none): the long
// name in UTF-8, or the short name in the case its flags give when it has flags; else empty.
std::string carried_name(const std::u16string& units, const uint8_t* entry);

// Whether two long names are one to a directory (letters compared without their case).
bool same_long_name(const std::u16string& a, const std::u16string& b);
// The short entry's name as a long name would spell it ("README.TXT"), for the same test.
std::u16string short_name_units(const uint8_t* entry);

}  // namespace pc

// The dotted form of a File entry's name, and the size text of the list and the printout.
#include "tvn/listing/file_entry.h"

#include <algorithm>
#include <cstring>

namespace tvn {

// Turns two fields of a File entry into text. The name is copied forward with only its trailing
// blanks dropped, while the size is built backward from the right edge of a blank field. The two
// functions share no state, and each puts a closing NUL into the caller's buffer.
size_t dotted_name(const FileEntry& e, char* out) {
  const auto used = [](const uint8_t* field, int size) {
    while (size > 0 && field[size - 1] == ' ') --size;
    return size;
  };
  size_t n = 0;
  const int name = used(e.name(), entry::kNameSize);
  for (int i = 0; i < name; ++i) out[n++] = char(e.name()[i]);
  const int extension = used(e.extension(), entry::kExtensionSize);
  if (extension > 0) {
    out[n++] = '.';
    for (int i = 0; i < extension; ++i) out[n++] = char(e.extension()[i]);
  }
  out[n] = 0;
  return n;
}

void format_size_into(char out[kSizeTextWidth + 1], uint64_t size) {
  constexpr int kDigitGroup = 3;
  constexpr char kGroupSeparator = ',';
  constexpr char kUnits[] = {'K', 'M', 'G', 'T'};
  constexpr uint64_t kUnitBytes = 1024;
  std::memset(out, ' ', kSizeTextWidth);
  out[kSizeTextWidth] = 0;
  int at = kSizeTextWidth;
  uint64_t n = size;
  if (n > kLargestSizeShown) {
    uint64_t unit = 1;
    size_t letter = 0;
    for (;; ++letter) {
      unit *= kUnitBytes;
      // Rounds up from the original size: 1,000,000,000 bytes is 976,562.5 K and shows as
      // 976,563K. The largest 64-bit size ends as 16,777,216T, which just fits.
      n = size / unit + (size % unit != 0);
      if (n <= kLargestSizeInUnits || letter + 1 == std::size(kUnits)) break;
    }
    out[--at] = kUnits[letter];
  }
  int digits = 0;
  // The test comes last so that size 0 still shows a digit.
  do {
    if (digits > 0 && digits % kDigitGroup == 0) out[--at] = kGroupSeparator;
    out[--at] = char('0' + n % 10);
    n /= 10;
    ++digits;
  } while (n != 0);
}

}  // namespace tvn

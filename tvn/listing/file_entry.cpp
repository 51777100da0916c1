// The dotted form of a File entry's name.
#include "tvn/listing/file_entry.h"

namespace tvn {

size_t dotted_name(const FileEntry& e, char* out) {
  // Counts back from the end of the field, so a blank inside a name stays: "A B" padded to eight
  // gives 3.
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
  // At most 8 + 1 + 3 characters come before this NUL.
  out[n] = 0;
  return n;
}

}  // namespace tvn

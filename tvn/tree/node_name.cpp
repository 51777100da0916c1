// Directory names in 8.3 form, as paths and the map show them.
#include <cstring>

#include "tvn/tree/map.h"

namespace tvn {

// Trailing blanks are dropped: README, two blanks and TXT give README.TXT and the length 10. `out`
// needs 13 bytes: eight, the dot, three and the terminator.
size_t dotted_node_name(const uint8_t name[node_layout::kNameSize], char* out) {
  size_t n = 0;
  int base_end = entry::kNameSize;
  while (base_end > 0 && name[base_end - 1] == ' ') --base_end;
  for (int i = 0; i < base_end && name[i] != 0; ++i) out[n++] = char(name[i]);
  int extension_end = entry::kExtensionSize;
  while (extension_end > 0 && name[entry::kExtension + extension_end - 1] == ' ') --extension_end;
  // A zero byte among the name's eight ends the whole text, so the extension is left off.
  if (extension_end > 0 && std::memchr(name, 0, entry::kNameSize) == nullptr) {
    out[n++] = '.';
    for (int i = 0; i < extension_end && name[entry::kExtension + i] != 0; ++i) {
      out[n++] = char(name[entry::kExtension + i]);
    }
  }
  out[n] = 0;
  return n;
}

size_t dotted_name_length(const uint8_t name[node_layout::kNameSize]) {
  char text[entry::kNameAndExtensionSize + 2];
  return dotted_node_name(name, text);
}

}  // namespace tvn

// The configurator's copy of the fields between the file image and the working copy. Apart
// from the file's reading and writing, so that the fuzz target of the block takes it alone.
#include "config/config_file.h"

namespace config {

void copy_fields(const uint8_t* from, uint8_t* to) {
  // A string that fills its field without a NUL is cut to the field's length and terminated.
  auto copy_string = [&](size_t at, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      to[at + i] = i + 1 < size ? from[at + i] : 0;
      if (to[at + i] == 0) break;
    }
  };
  to[field::kSearchAttributes] = from[field::kSearchAttributes];
  copy_string(field::kSearchSpec, kSearchSpecSize);
  to[field::kSortMethod] = from[field::kSortMethod];
  to[field::kSortDirection] = from[field::kSortDirection];
  to[field::kLogFiles] = from[field::kLogFiles];
  to[field::kFirstLoggedDrive] = from[field::kFirstLoggedDrive];
  copy_string(field::kEditorPath, kPathSize);
  copy_string(field::kHelpPath, kPathSize);
}

}  // namespace config

// The Configuration block: TVN's configurable settings, kept as initialised data inside its own
// executable. TVN reads its fields as ordinary globals; TVSTART rewrites the 140-byte field area
// inside the file TVN.EXE (config_file.h). The block is found in the file by its signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/base/dos_layout.h"

namespace config {

constexpr size_t kBlockSize = 150;
constexpr size_t kSignatureSize = 10;
constexpr size_t kFieldAreaOffset = 10;  // within the block
constexpr size_t kFieldAreaSize = 140;
constexpr size_t kSearchSpecSize = 13;  // 12 characters and the NUL
constexpr size_t kPathSize = 61;        // 60 characters and the NUL

// Field offsets within the field area.
namespace field {
constexpr size_t kSearchAttributes = 0;
constexpr size_t kSearchSpec = 1;
constexpr size_t kSortMethod = 14;
constexpr size_t kSortDirection = 15;
constexpr size_t kLogFiles = 16;
constexpr size_t kFirstLoggedDrive = 17;
constexpr size_t kEditorPath = 18;
constexpr size_t kHelpPath = 79;
}  // namespace field

// Search attribute set bits.
namespace search {
constexpr uint8_t kNormal = 0x80;  // normal files: the program's own bit
constexpr uint8_t kDirectory = pc::attr::kDirectory;
constexpr uint8_t kHidden = pc::attr::kHidden;
constexpr uint8_t kSystem = pc::attr::kSystem;
constexpr uint8_t kReadOnly = pc::attr::kReadOnly;
constexpr uint8_t kArchive = pc::attr::kArchive;
}  // namespace search

// A text field of the block as a NUL-terminated string: its bytes up to the first NUL or to the
// field's end, whichever comes first. A block edited by hand or damaged may hold a field with no
// NUL at all; every reader takes the field's text through this.
template <size_t N>
struct FieldText {
  char text[N + 1] = {};
};
template <size_t N>
FieldText<N> field_text(const char (&field)[N]) {
  FieldText<N> t;
  std::memcpy(t.text, field, strnlen(field, N));
  return t;
}

enum SortMethod : uint8_t {
  kSortName = 0,
  kSortExtension = 1,
  kSortSize = 2,
  kSortDate = 3,
  kSortNone = 4
};
enum SortDirection : uint8_t { kAscending = 0, kDescending = 1 };

struct ConfigBlock {
  uint8_t signature[kSignatureSize];
  uint8_t search_attributes;
  char search_spec[kSearchSpecSize];
  uint8_t sort_method;
  uint8_t sort_direction;
  uint8_t log_files;
  char first_logged_drive;
  char editor_path[kPathSize];
  char help_path[kPathSize];
};
static_assert(sizeof(ConfigBlock) == kBlockSize, "the block is 150 bytes without padding");
static_assert(offsetof(ConfigBlock, search_attributes) ==
              kFieldAreaOffset + field::kSearchAttributes);
static_assert(offsetof(ConfigBlock, sort_method) == kFieldAreaOffset + field::kSortMethod);
static_assert(offsetof(ConfigBlock, editor_path) == kFieldAreaOffset + field::kEditorPath);
static_assert(offsetof(ConfigBlock, help_path) == kFieldAreaOffset + field::kHelpPath);

}  // namespace config

// TVN's settings. Defined with their defaults in config_block.cpp and nowhere else; the running
// program reads them from this object, which the loader fills from the executable's bytes.
extern "C" config::ConfigBlock tvn_configuration;

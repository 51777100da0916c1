// Fuzz target: the readers of the Configuration block's field area, which a user may have edited
// by hand or a disk may have damaged. Every text field is read only up to its NUL or its field's
// end, whichever comes first (TVN's field_text and search-specification pattern, TVSTART's copy
// into its working copy); the configurator's working copy is always terminated, and writing it
// back changes no byte of the file image but the fields' texts and their terminators.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/config_block.h"
#include "config/config_file.h"
#include "tvn/listing/pattern.h"

namespace {

struct TextField {
  size_t at, size;
};
constexpr TextField kTextFields[] = {{config::field::kSearchSpec, config::kSearchSpecSize},
                                     {config::field::kEditorPath, config::kPathSize},
                                     {config::field::kHelpPath, config::kPathSize}};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

template <size_t N>
void check_text(const char (&field)[N]) {
  const config::FieldText<N> t = config::field_text(field);
  const size_t n = strnlen(field, N);
  check(std::strlen(t.text) == n && std::memcmp(t.text, field, n) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The field area as the file holds it: the input, cut or padded with NULs to 140 bytes. Each
  // area sits in a buffer of its own exact size, so that a read past it is caught.
  std::vector<uint8_t> image(config::kFieldAreaSize, 0);
  std::memcpy(image.data(), data, std::min(size, image.size()));

  // TVN reads the fields in place, inside its block.
  config::ConfigBlock block{};
  std::memcpy(reinterpret_cast<uint8_t*>(&block) + config::kFieldAreaOffset, image.data(),
              image.size());
  check_text(block.search_spec);
  check_text(block.editor_path);
  check_text(block.help_path);
  uint8_t pattern[tvn::kPatternSize + 1];
  tvn::compile_pattern(block.search_spec, pattern);

  // TVSTART's working copy: each text terminated inside its field, the text the image's up to
  // the field's length.
  std::vector<uint8_t> working(config::kFieldAreaSize, 0xFF);
  config::copy_fields(image.data(), working.data());
  for (const TextField& f : kTextFields) {
    const char* text = reinterpret_cast<const char*>(working.data() + f.at);
    const size_t n = strnlen(text, f.size);
    check(n < f.size);
    check(n == std::min(strnlen(reinterpret_cast<const char*>(image.data() + f.at), f.size),
                        f.size - 1));
    check(std::memcmp(text, image.data() + f.at, n) == 0);
  }
  // Written back: the image keeps every byte behind each terminator.
  std::vector<uint8_t> back = image;
  config::copy_fields(working.data(), back.data());
  for (const TextField& f : kTextFields) {
    const size_t n = strnlen(reinterpret_cast<const char*>(working.data() + f.at), f.size);
    check(back[f.at + n] == 0);
    check(std::memcmp(back.data() + f.at + n + 1, image.data() + f.at + n + 1, f.size - n - 1) ==
          0);
  }
  return 0;
}

// Writes a help-file path, and an editor path when one is given, into the Configuration block of
// a copy of TVN's executable, as the configurator would: `make run` starts such a copy, and
// `make install` installs one, which find the help file and TVE on the product drive T:.
//
//   configure_help_path SOURCE DESTINATION HELP-PATH [EDITOR-PATH]
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "config/config_file.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || std::strlen(argv[3]) >= config::kPathSize ||
      (argc == 5 && std::strlen(argv[4]) >= config::kPathSize)) {
    fprintf(stderr,
            "usage: %s SOURCE DESTINATION HELP-PATH [EDITOR-PATH] (each at most %zu characters)\n",
            argv[0], config::kPathSize - 1);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint8_t signature[config::kSignatureSize];
  config::make_signature(signature);
  const char* sig = reinterpret_cast<const char*>(signature);
  size_t found = 0, count = 0;
  for (auto it = file.begin();
       (it = std::search(it, file.end(), sig, sig + config::kSignatureSize)) != file.end(); ++it) {
    found = size_t(it - file.begin());
    ++count;
  }
  const size_t fields = found + config::kFieldAreaOffset;
  if (count != 1 || fields + config::kFieldAreaSize > file.size()) {
    fprintf(stderr, "%s: %s holds %zu configuration blocks, not one\n", argv[0], argv[1], count);
    return 1;
  }
  const auto set_path = [&](size_t field, const char* path) {
    std::memset(file.data() + fields + field, 0, config::kPathSize);
    std::memcpy(file.data() + fields + field, path, std::strlen(path));
  };
  set_path(config::field::kHelpPath, argv[3]);
  if (argc == 5) set_path(config::field::kEditorPath, argv[4]);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(file.data(), std::streamsize(file.size()));
  out.close();
  if (!out || chmod(argv[2], 0755) != 0) {
    fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}

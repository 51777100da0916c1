// The help compiler of the build: compile_help SOURCE.TXT OUTPUT.HLP (help_compiler.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_compiler.h"

// Compiles the whole source in memory before the output file is opened, so a refused source leaves
// an earlier output untouched. The exit status is 2 for a wrong argument count and 1 when reading,
// compiling or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: compile_help SOURCE.TXT OUTPUT.HLP\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "compile_help: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!help::compile_help(text.str(), bytes, error)) {
    std::fprintf(stderr, "compile_help: %s, %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Buffered bytes may reach the disk only here, so a write error would go unnoticed without the
  // flush.
  if (!out.flush()) {
    std::fprintf(stderr, "compile_help: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

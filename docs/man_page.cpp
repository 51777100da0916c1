// Makes a manual page from its template: the line "@MACHINE_OPTIONS@" becomes the list of the
// machine's options (from the one table the parser and --help use too), "@VERSION@" anywhere
// becomes the version.
//
//   man_page TEMPLATE OUTPUT VERSION
#include <cstdio>
#include <fstream>
#include <string>

#include "pc/base/options.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT VERSION\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::string version = argv[3];
  std::string page, line;
  while (std::getline(in, line)) {
    if (line == "@MACHINE_OPTIONS@") {
      page += pc::options_man_page();
      continue;
    }
    for (size_t at; (at = line.find("@VERSION@")) != std::string::npos;)
      line.replace(at, 9, version);
    page += line + "\n";
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}

// TVE: the default editor of TVN (the editor path of the configuration names it). It opens the
// files it is given in the user's own editor ($VISUAL, else $EDITOR, else a common editor of the
// system) and ends with the editor's exit code.
//
// Exit codes: the editor's; 127 when no editor can be started (a message says why).
#include <cstdio>
#include <string>
#include <vector>

#include "pc/base/host_editor.h"

namespace {
constexpr int kExitNoEditor = 127;
}

int main(int argc, char** argv) {
  const std::vector<std::string> files(argv + 1, argv + argc);
  std::string error;
  const int status = pc::edit_with_users_editor(files, error);
  if (status < 0) {
    std::fprintf(stderr, "TVE: %s\n", error.c_str());
    return kExitNoEditor;
  }
  return status;
}

/*
 * Finds the command of the user's editor and runs it through the shell, waiting until it ends. The
 * command is shell text from the environment or a quoted path found in the PATH. The files travel
 * as positional parameters, so the shell never parses their names.
 */
#include "pc/base/host_editor.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace pc {

namespace {

constexpr const char* kShell = "/bin/sh";
// The editor's text is shell text; "$@" hands the file on untouched.
constexpr const char* kFileArguments = " \"$@\"";
constexpr std::array<const char*, 3> kDefaultEditors = {"editor", "nano", "vi"};
constexpr int kSignalStatusBase = 128;

// A variable of blanks counts as unset: as a command it would leave only "$@", and the shell would
// run the first file itself.
bool set_and_not_blank(const char* v) {
  if (!v) return false;
  for (; *v; ++v)
    if (*v != ' ' && *v != '\t') return true;
  return false;
}

// The first executable file of that name in the PATH.
std::string find_in_path(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The bound includes size() so that a trailing colon ("/bin:") still yields its last, empty
  // entry.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // An empty PATH entry means the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    // X_OK also holds for directories that may be searched, hence the test for a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace

std::string users_editor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* v = getenv(variable);
    if (set_and_not_blank(v)) return v;
  }
  for (const char* name : kDefaultEditors) {
    const std::string found = find_in_path(name);
    if (found.empty()) continue;
    // Quoted for the shell: a directory of the PATH may hold any character.
    std::string quoted = "'";
    // A quote inside single quotes closes them, adds an escaped quote and opens them again.
    for (char c : found) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  return "";
}

int edit_with_users_editor(const std::vector<std::string>& files, std::string& error) {
  const std::string editor = users_editor();
  if (editor.empty()) {
    error = "no editor found: set VISUAL or EDITOR";
    return -1;
  }
  // The word after the script becomes $0, so the files start at $1 and "$@" holds them alone.
  std::string shell = kShell, dash_c = "-c", script = editor + kFileArguments, name = "tve";
  std::vector<std::string> words = files;
  std::vector<char*> argv = {shell.data(), dash_c.data(), script.data(), name.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int e = posix_spawn(&pid, kShell, nullptr, nullptr, argv.data(), environ);
  if (e != 0) {
    error = std::string("cannot start ") + kShell + ": " + std::strerror(e);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("cannot wait for the editor: ") + std::strerror(errno);
      return -1;
    }
  }
  // SIGINT (2) gives 130, the shell's own convention.
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace pc

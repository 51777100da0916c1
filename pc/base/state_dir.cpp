/*
 * Finds the product's folder from the environment and makes it on the host when a caller needs it
 * there. make_state_directory joins the two steps: the path from state_directory, which touches
 * nothing on the host, goes to make_private_directory, which works down from the root. The failure
 * messages are built from errno.
 */
#include "pc/base/state_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {
constexpr char kProductFolder[] = "/tvn";
constexpr char kDefaultStateHome[] = "/.local/state";
constexpr mode_t kPrivateMode = 0700;

bool absolute(const char* p) {
  return p != nullptr && p[0] == '/';
}

// Makes one directory; an existing directory is fine.
bool make_one(const std::string& dir, mode_t mode) {
  // Making first and looking afterwards means that a directory another process makes in between
  // still counts as success. stat follows links, so a link to a directory passes too.
  if (mkdir(dir.c_str(), mode) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string state_directory() {
  if (const char* state = getenv("XDG_STATE_HOME"); absolute(state))
    return std::string(state) + kProductFolder;
  if (const char* home = getenv("HOME"); absolute(home))
    return std::string(home) + kDefaultStateHome + kProductFolder;
  return std::string();
}

bool make_private_directory(const std::string& path, std::string& error) {
  // The parents first, from the top: each one that is missing is made.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    // The search starts at 1, so the root itself is not tried: /home/u/tvn gives /home, then
    // /home/u, and the last part is left for the private mode below.
    const std::string parent = path.substr(0, slash);
    if (!make_one(parent, 0777)) {
      error = "cannot make " + parent + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!make_one(path, kPrivateMode)) {
    error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool make_state_directory(std::string& path, std::string& error) {
  path = state_directory();
  if (path.empty()) {
    error = "no state directory: neither $XDG_STATE_HOME nor $HOME is an absolute path";
    return false;
  }
  return make_private_directory(path, error);
}

}  // namespace pc

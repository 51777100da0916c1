// A machine for unit tests: no terminal, no key script (waiting for a key ends the program), and
// a temporary host directory that goes away with the test.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/drives/mount.h"
#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"

namespace test {

using NullFrontEnd = pc::NullFrontEnd;

// A machine with the given options and, for each (letter, drive), that drive mounted. The
// current drive is the first one mounted.
inline std::unique_ptr<pc::Machine> make_machine(
    const pc::Options& options = {},
    const std::vector<std::pair<char, std::shared_ptr<pc::Drive>>>& drives = {}) {
  auto m = std::make_unique<pc::Machine>(options, std::make_unique<NullFrontEnd>());
  for (const auto& [letter, drive] : drives) m->dos().mount(letter - 'A', drive);
  if (!drives.empty()) m->dos().select_disk(uint8_t(drives.front().first - 'A'));
  return m;
}

// A fresh directory under $TMPDIR (or /tmp), removed at the end of its scope.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tvn-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) tmpl.clear();
    path_ = tmpl;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Give back permissions a test took away, so that everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes a file (making its directories).
  void write(const std::string& rel, const std::string& content) const {
    const std::filesystem::path p = path_ + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const {
    std::filesystem::create_directories(path_ + "/" + rel);
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(path_ + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) const {
    struct stat st {};
    return lstat((path_ + "/" + rel).c_str(), &st) == 0;
  }

 private:
  std::string path_;
};

}  // namespace test

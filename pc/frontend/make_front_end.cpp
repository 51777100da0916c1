/*
 * Picks the front end and does the work that can fail before the program runs: it probes the dump
 * files, then either opens the terminal or reads and parses the key script. Each failure returns
 * null with the reason in the error text.
 */
#include "pc/frontend/make_front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/frontend/headless.h"
#include "pc/frontend/key_script.h"
#include "pc/frontend/terminal.h"

namespace pc {

namespace {

constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;
constexpr const char* kStdinName = "-";

bool read_script(const std::string& name, std::string& text, std::string& error) {
  const bool from_stdin = name == kStdinName;
  FILE* f = from_stdin ? stdin : fopen(name.c_str(), "rb");
  if (!f) {
    error = "--keys: cannot read " + name + ": " + strerror(errno);
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    // Checked after each chunk, so endless input stops at most one buffer past the limit.
    if (text.size() > kMaxScriptBytes) {
      error = "--keys: " + name + " is larger than a key script can be";
      if (!from_stdin) fclose(f);
      return false;
    }
  }
  // fread() gives 0 both at the end and on an error; the stream has to be asked before it is
  // closed, and errno saved before fclose() can change it.
  const bool failed = ferror(f);
  const int saved = errno;
  if (!from_stdin) fclose(f);
  if (failed) {
    error = "--keys: cannot read " + (from_stdin ? std::string("standard input") : name) + ": " +
            strerror(saved);
    return false;
  }
  return true;
}

// A dump that could not be written would leave a run that looks successful without its result:
// the file is opened (made when missing) before the program starts.
bool check_dump_path(const char* option, const std::optional<std::string>& path,
                     std::string& error) {
  if (!path) return true;
  if (path->empty()) {
    error = std::string(option) + " wants a file name";
    return false;
  }
  // Without O_TRUNC, an existing dump keeps its contents until a new one is written.
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = std::string(option) + ": cannot write " + *path + ": " + strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

std::unique_ptr<FrontEnd> make_front_end(const Options& o, std::string& error) {
  // Applies to both front ends; the first bad path ends the check, so its message is kept.
  if (!check_dump_path("--dump", o.dump, error) ||
      !check_dump_path("--dump-attrs", o.dump_attrs, error)) {
    return nullptr;
  }
  if (!o.keys) {
    auto t = TerminalFrontEnd::open(o, error);
    return t ? std::unique_ptr<FrontEnd>(std::move(t)) : nullptr;
  }
  std::string text;
  if (!read_script(*o.keys, text, error)) return nullptr;
  std::vector<ScriptStep> steps;
  std::string why;
  if (!parse_key_script(text, steps, why)) {
    error = "key script " + (*o.keys == kStdinName ? std::string("(standard input)") : *o.keys) +
            ", " + why;
    return nullptr;
  }
  auto headless = std::make_unique<HeadlessFrontEnd>(std::move(steps), o.dump, o.dump_attrs);
  if (o.tones) headless->record_tones_in(*o.tones);
  return headless;
}

}  // namespace pc

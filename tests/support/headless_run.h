// Runs a program of this machine headless, as a user's shell would, and collects what it left:
// the exit status, what it wrote on standard error, and the dumped screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;
  std::string err;
  std::vector<std::string> screen;  // 25 lines of UTF-8 text
  std::vector<std::string> attrs;   // 25 lines of hex attributes
};

// A fresh directory under the test temp dir, removed at exit of the test binary.
std::string make_temp_dir(const std::string& name);
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// Runs `program` with the machine and program arguments and the key script (empty: the program
// runs until it first waits for a key). The child's current directory is `cwd` when given.
RunResult run_headless(const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys, const std::string& cwd = "");

// What a run may add: text on the program's standard input (else it reads /dev/null) and
// environment variables ("NAME=VALUE") beyond the fixed ones; a later one of the same name wins.
struct RunExtras {
  std::string input;
  std::vector<std::string> env;
};
RunResult run_headless(const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys, const std::string& cwd, const RunExtras& extras);

// Runs a command line of the test's own making through /bin/sh, with standard input from
// /dev/null: what it wrote on standard output (add 2>&1 for its errors too) and its exit status
// (-1 when it did not exit).
std::pair<std::string, int> run_shell(const std::string& command);

// The screen as one string, lines joined by "\n", for readable failure messages.
std::string join(const std::vector<std::string>& lines);

}  // namespace testing_support

/*
 * Runs a test's program as a child process and gathers its results through files. Each run gets a
 * new numbered directory that holds the key script, the standard input, the captured standard
 * error and the two screen dumps; the child is spawned on these, waited for, and only then are its
 * files read back into the result. The directories share one root per test process, removed at
 * exit. A separate path runs shell commands through a pipe instead.
 */
#include "support/headless_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

std::string make_temp_dir(const std::string& name) {
  // Set up on the first call only. Removing the base first clears what an earlier process with the
  // same pid may have left.
  static const fs::path root = [] {
    fs::path base = fs::temp_directory_path() / ("tvn-tests-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    // The handler is registered before `root` is fully constructed, so it runs after `root` is
    // destroyed; that is why it builds the path again.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("tvn-tests-" + std::to_string(getpid())), ec);
    });
    return base;
  }();
  // One counter serves all names: "run", "tones", "run" give run-1, tones-2, run-3.
  static int counter = 0;
  fs::path dir = root / (name + "-" + std::to_string(++counter));
  fs::create_directories(dir);
  return dir.string();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
// A final newline adds no extra line: "a\n\n" gives "a" and "", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}
}  // namespace

RunResult run_headless(const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys, const std::string& cwd) {
  return run_headless(program, args, keys, cwd, RunExtras{});
}

RunResult run_headless(const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys, const std::string& cwd, const RunExtras& extras) {
  const std::string dir = make_temp_dir("run");
  const std::string key_file = dir + "/keys", dump = dir + "/screen.txt",
                    attrs = dir + "/attrs.txt", err = dir + "/stderr.txt";
  write_file(key_file, keys);
  std::vector<std::string> argv_s = {program, "--keys",       key_file, "--dump",
                                     dump,    "--dump-attrs", attrs};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into `argv_s`, which must not change until the spawn.
  for (std::string& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string input = dir + "/stdin.txt";
  write_file(input, extras.input);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // A small, fixed environment, so that the memory the program finds does not depend on the
  // environment of whoever runs the tests.
  // The program's own state (the drives' map files) goes to the run's directory too.
  std::vector<std::string> env_s = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir,
                                    "XDG_STATE_HOME=" + dir + "/state", "LANG=C.UTF-8",
                                    "SHELL=/bin/sh"};
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = getenv(keep)) env_s.push_back(std::string(keep) + "=" + v);
  for (const std::string& e : extras.env) {
    // The name keeps its '=', so that "LANG=" replaces only LANG and not a longer name such as
    // LANGUAGE.
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env_s, [&name](const std::string& s) { return s.rfind(name, 0) == 0; });
    env_s.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports as in a shell: signal 11 gives 139. If the spawn fails,
    // the status stays -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = read_file(err);
  r.screen = lines_of(read_file(dump));
  r.attrs = lines_of(read_file(attrs));
  return r;
}

std::pair<std::string, int> run_shell(const std::string& command) {
  FILE* p = popen((command + " </dev/null").c_str(), "r");
  if (!p) return {"", -1};
  std::string out;
  char buf[4096];
  // Appending by count keeps any zero bytes of the output.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its newline too: "a", "b" give "a\nb\n".
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace testing_support

// A private tmux server for terminal tests: one pane running a command, keys sent as a terminal
// sends them, the pane read back. Every wait polls with a timeout; never a fixed sleep.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace tmux_harness {

constexpr auto kTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The text quoted for the shell.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its standard output, and its exit status in *status.
inline std::string shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline bool have_tmux() {
  int status = 0;
  shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

// The CPU time a process has used so far (user and system), in clock ticks; -1 when it is gone.
inline long cpu_ticks(int pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buf[1024];
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  // Fields after the command's name (in parentheses, which may hold blanks): state is the 3rd,
  // utime the 14th and stime the 15th.
  const char* p = strrchr(buf, ')');
  if (!p) return -1;
  long utime = 0, stime = 0;
  if (sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
    return -1;
  return utime + stime;
}

// The process that the pane's shell started (the pane runs a command through sh -c).
inline int child_of_pane_pid(int pane_pid) {
  FILE* f = fopen(
      ("/proc/" + std::to_string(pane_pid) + "/task/" + std::to_string(pane_pid) + "/children")
          .c_str(),
      "r");
  if (!f) return 0;
  int child = 0;
  if (fscanf(f, "%d", &child) != 1) child = 0;
  fclose(f);
  return child;
}

// The share of one core that a process uses over the given time, in percent.
inline double cpu_percent_over(int pid, std::chrono::milliseconds period) {
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(period);
  const long after = cpu_ticks(pid);
  if (before < 0 || after < 0) return -1;
  return 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) /
         (double(period.count()) / 1000.0);
}

// A tmux server of our own with one pane of 80 x 25 (or another size). What the programs in it
// keep for themselves goes to a state directory of the server's own, never the user's.
class Tmux {
 public:
  explicit Tmux(const std::string& command, int cols = 80, int rows = 25) {
    std::string dir = "/tmp/tvn-tmux-state-XXXXXX";
    if (mkdtemp(dir.data())) state_ = dir;
    static int counter = 0;
    socket_ = "tvn_terminal_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    // Extended keys let tmux send what plain terminal bytes cannot tell apart (Ctrl-Backspace
    // as CSI 127;5u) to a program that asks for it with modifyOtherKeys, as ours does.
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
         quote(command) + " \\; set -s extended-keys on \\; set -g remain-on-exit on");
  }
  ~Tmux() {
    tmux("kill-server");
    if (!state_.empty()) shell("rm -rf " + quote(state_));
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string tmux(const std::string& args, int* status = nullptr) const {
    return shell("env -u TMUX XDG_STATE_HOME=" + quote(state_) + " tmux -L " + socket_ +
                     " -f /dev/null " + args + " 2>&1",
                 status);
  }
  void send(const std::string& key) const { tmux("send-keys -t 0 " + quote(key)); }
  void type(const std::string& text) const { tmux("send-keys -t 0 -l " + quote(text)); }
  std::string screen() const { return tmux("capture-pane -p -t 0"); }
  std::string screen_with_colours() const { return tmux("capture-pane -p -e -t 0"); }
  int pane_pid() const { return atoi(tmux("display -p -t 0 '#{pane_pid}'").c_str()); }

  // Polls the pane until the predicate holds; false after the timeout. *last gets the screen
  // seen last either way.
  bool wait_for(const std::function<bool(const std::string&)>& ok,
                std::string* last = nullptr) const {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    std::string s;
    do {
      s = screen();
      if (ok(s)) {
        if (last) *last = s;
        return true;
      }
      std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    if (last) *last = s;
    return false;
  }
  bool wait_for_text(const std::string& text, std::string* last) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; }, last);
  }

 private:
  std::string socket_;
  std::string state_;
};

}  // namespace tmux_harness

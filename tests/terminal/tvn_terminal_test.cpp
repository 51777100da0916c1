// TVN on a real terminal: a short session in a private tmux server. F6 runs a command whose
// output stays on the screen above the rescan question, TVN comes back, and F10 F10 gives the
// terminal back to the shell in its normal modes, with the command's file made.
//
// Every wait polls the pane with a timeout; on failure the last screen is printed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr auto kTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string shell(const std::string& command, int* status = nullptr) {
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

class Tmux {
 public:
  explicit Tmux(const std::string& command) {
    socket_ = "tvn_session_test_" + std::to_string(getpid());
    tmux("new-session -d -x 80 -y 25 " + quote(command) + " \\; set -g remain-on-exit on");
  }
  ~Tmux() { tmux("kill-server"); }
  std::string tmux(const std::string& args) const {
    return shell("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  void send(const std::string& key) const { tmux("send-keys -t 0 " + quote(key)); }
  void type(const std::string& text) const { tmux("send-keys -t 0 -l " + quote(text)); }
  std::string screen() const { return tmux("capture-pane -p -t 0"); }
  // Waits until the pane shows the text; false with the last screen after the timeout.
  bool wait_for(const std::string& text, std::string& last) const {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    do {
      last = screen();
      if (last.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

 private:
  std::string socket_;
};

TEST(TvnSession, CommandFromF6ThenQuitGivesTheTerminalBack) {
  int status = 0;
  shell("command -v tmux >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Tmux t("sh -c " + quote("cd " + quote(dir) + " && SHELL=/bin/sh " + TVN_BIN +
                          "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e "
                          "-icanon; sleep 60"));
  std::string s;
  ASSERT_TRUE(t.wait_for("F6- DOS Cmd", s)) << s;
  t.send("F6");
  ASSERT_TRUE(t.wait_for("Go To DOS", s)) << s;
  t.type("echo hi > x; echo CHILD-WROTE-THIS");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("any other key to return and rescan.", s)) << s;
  EXPECT_NE(s.find("CHILD-WROTE-THIS"), std::string::npos) << "the child's output stays\n" << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("Go To DOS", s)) << "the prompt again\n" << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("F6- DOS Cmd", s)) << s;
  EXPECT_EQ(s.find("CHILD-WROTE-THIS"), std::string::npos) << "the main screen is back\n" << s;
  t.send("F10");
  ASSERT_TRUE(t.wait_for("Press F10 again to quit", s)) << s;
  t.send("F10");
  ASSERT_TRUE(t.wait_for("EXIT=0", s)) << s;
  ASSERT_TRUE(t.wait_for("icanon", s)) << s;
  s = t.screen();
  EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
  EXPECT_EQ(s.find("TARVO"), std::string::npos) << "the alternate screen is left\n" << s;
  std::ifstream in(dir + "/x");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "hi\n");
  std::filesystem::remove_all(dir);
}

}  // namespace

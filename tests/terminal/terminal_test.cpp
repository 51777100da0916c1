// The terminal front end end to end: KEYSHOW runs in a private tmux server, tmux sends keys as
// a terminal would, and the codes KEYSHOW shows must be those a PC's BIOS gives.
//
// Every wait polls the pane with a timeout; on failure the last screen is printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tmux_harness.h"

namespace {

using tmux_harness::have_tmux;
using tmux_harness::kPollInterval;
using tmux_harness::kTimeout;
using tmux_harness::quote;
using tmux_harness::shell;
using tmux_harness::Tmux;

// Line number in decimal and code in uppercase hex, each padded to four digits: key_line(1,
// 0x3B00) gives "0001  KEY 3B00". The tests search the pane for this exact text, spacing included.
std::string key_line(unsigned n, unsigned code) {
  char buf[32];
  snprintf(buf, sizeof buf, "%04u  KEY %04X", n, code);
  return buf;
}

// GoogleTest builds a new fixture object for each test, so next_ starts at 1 again, in step with
// the fresh KEYSHOW that the test starts. A skip in SetUp keeps the test body from running.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  }
  // Sends a key and waits for KEYSHOW to show it as line n with the code.
  void expect_key(Tmux& t, const std::string& tmux_key, unsigned code) {
    t.send(tmux_key);
    std::string last;
    ASSERT_TRUE(t.wait_for_text(key_line(next_, code), &last))
        << "tmux key " << tmux_key << " should show " << key_line(next_, code) << "\n"
        << last;
    // Counts only keys that KEYSHOW lists. A key that must add no line goes through t.send()
    // instead, so an unwanted line would break the next expect_key.
    ++next_;
  }
  unsigned next_ = 1;
};

struct KeyCase {
  const char* tmux_key;
  // The high byte is the scan code and the low byte the character, 00h where the key has none: "a"
  // is 1Eh and 61h, while M-a keeps 1Eh with 00h.
  unsigned code;
};

// tmux key names and the codes a PC's BIOS gives for those keys.
const KeyCase kKeys[] = {
    {"F1", 0x3B00},     {"S-F1", 0x5400},     {"C-F1", 0x5E00},    {"M-F1", 0x6800},
    {"F3", 0x3D00},     {"S-F3", 0x5600},     {"C-S-F3", 0x6000},  {"F5", 0x3F00},
    {"S-F5", 0x5800},   {"C-F5", 0x6200},     {"M-F5", 0x6C00},    {"M-F7", 0x6E00},
    {"S-F8", 0x5B00},   {"M-F9", 0x7000},     {"F10", 0x4400},     {"S-F10", 0x5D00},
    {"C-F10", 0x6700},  {"M-F10", 0x7100},    {"M-a", 0x1E00},     {"M-x", 0x2D00},
    {"M-z", 0x2C00},    {"M-1", 0x7800},      {"M-0", 0x8100},     {"Up", 0x4800},
    {"Down", 0x5000},   {"Left", 0x4B00},     {"Right", 0x4D00},   {"Home", 0x4700},
    {"End", 0x4F00},    {"PPage", 0x4900},    {"NPage", 0x5100},   {"IC", 0x5200},
    {"DC", 0x5300},     {"C-Left", 0x7300},   {"C-Right", 0x7400}, {"C-Home", 0x7700},
    {"BSpace", 0x0E08}, {"C-BSpace", 0x0E7F}, {"C-h", 0x0E7F},     {"Enter", 0x1C0D},
    {"Tab", 0x0F09},    {"BTab", 0x0F00},     {"C-r", 0x1312},     {"C-c", 0x2E03},
    {"a", 0x1E61},      {"A", 0x1E41},        {"Escape", 0x011B},  {"Space", 0x3920},
};

TEST_F(TerminalTest, keys_from_tmux_arrive_as_bios_codes) {
  Tmux t(KEYSHOW_BIN);
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  // One KEYSHOW takes the whole table, so a lost or doubled key also shows up as a wrong line
  // number. Escape must not stand twice in a row here, since that ends the program; Space follows
  // it.
  for (const KeyCase& k : kKeys) expect_key(t, k.tmux_key, k.code);
}

TEST_F(TerminalTest, stand_ins_for_keys_a_terminal_cannot_send) {
  Tmux t(KEYSHOW_BIN);
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  expect_key(t, "C-\\", 0x0000);  // Ctrl-Break
  // The prefix is sent without expecting a line, and the code shows what it did: F5 after one F11
  // matches M-F5 in kKeys, and after two it matches C-F5.
  t.send("F11");                  // Alt prefix
  expect_key(t, "F5", 0x6C00);
  t.send("F11");  // twice: Ctrl prefix
  t.send("F11");
  expect_key(t, "F5", 0x6200);
  t.send("F11");
  expect_key(t, "x", 0x2D00);
  t.send("F12");  // the disk-change key is no key in the buffer
  expect_key(t, "b", 0x3062);
}

TEST_F(TerminalTest, line_drawing_and_colours_reach_the_terminal) {
  Tmux t(KEYSHOW_BIN);
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  std::istringstream lines(t.screen());
  std::vector<std::string> rows;
  for (std::string l; std::getline(lines, l);) rows.push_back(l);
  ASSERT_GE(rows.size(), 25u) << t.screen();
  // rfind(text, 0) == 0 asks whether the row starts with the text; the search cannot move past
  // column 0.
  EXPECT_EQ(rows[0].rfind("╔═══ KEYSHOW ═══", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("═╗"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[5].rfind("║", 0), 0u) << rows[5];
  EXPECT_EQ(rows[22].rfind("╟────", 0), 0u) << rows[22];
  EXPECT_NE(rows[24].find("═╝"), std::string::npos) << rows[24];
  // Light cyan on blue (attribute 1Bh): blue is bit 0 of the PC's attribute, bit 2 in ANSI.
  const std::string coloured = t.screen_with_colours();
  // In 1Bh the background is 1, blue, which becomes ANSI 4 and so 44. The foreground Bh is bright
  // plus green and blue, which becomes ANSI 6 in the bright range, 96.
  EXPECT_NE(coloured.find("\x1b[96m\x1b[44m╔"), std::string::npos) << coloured.substr(0, 200);
}

// The shell outlives KEYSHOW and reports on the terminal in the same pane. With min 0 time 5 a
// read gives up after half a second without input, so dd returns even when nothing is left over.
TEST_F(TerminalTest, esc_twice_ends_and_gives_the_terminal_back) {
  // After the run: the line modes, and whatever input is left for the shell (nothing: no late
  // reply of the terminal may spill into it).
  Tmux t(std::string("sh -c ") +
         quote(std::string(KEYSHOW_BIN) +
               "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e "
               "-echo; stty -icanon min 0 time 5; echo \"LEFT[$(dd bs=100 count=1 2>/dev/null | "
               "od -An -c | tr -d ' \\n')]\"; sleep 60"));
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  expect_key(t, "Escape", 0x011B);
  // The second Escape ends the program instead of being listed, so no line is awaited for it.
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("EXIT=0", &last)) << last;
  // This is printed last, after dd has finished, so the exit status and the modes are already on
  // the screen read next.
  ASSERT_TRUE(t.wait_for_text("LEFT[", &last)) << last;
  const std::string s = t.screen();
  EXPECT_NE(s.find("LEFT[]"), std::string::npos) << s;
  // The line breaks matter: a bare "icanon" would also be found inside "-icanon".
  EXPECT_NE(s.find("\nicanon\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
  EXPECT_EQ(s.find("-echo"), std::string::npos) << s;
  EXPECT_EQ(s.find("KEYSHOW"), std::string::npos) << "the alternate screen is left\n" << s;
}

// The child of the pane's shell: KEYSHOW.
int child_of(int pid) {
  return tmux_harness::child_of_pane_pid(pid);
}

TEST_F(TerminalTest, a_killed_or_crashed_program_gives_the_terminal_back) {
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGPIPE, SIGHUP, SIGUSR1,
                  SIGALRM, SIGXCPU, SIGRTMIN + 1}) {
    SCOPED_TRACE(strsignal(sig));
    Tmux t(std::string("sh -c ") +
           quote(std::string(KEYSHOW_BIN) + "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e "
                                            "icanon -e -icanon; sleep 60"));
    std::string last;
    ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
    const int keyshow = child_of(t.pane_pid());
    // Must hold before kill(): a pid of 0 would send the signal to the test's own process group.
    ASSERT_GT(keyshow, 0);
    kill(keyshow, sig);
    ASSERT_TRUE(t.wait_for_text("EXIT=", &last)) << last;
    // Matches "-icanon" too, so the wait ends in either mode and the check below tells them apart.
    ASSERT_TRUE(t.wait_for_text("icanon", &last)) << last;
    const std::string s = t.screen();
    EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
    EXPECT_EQ(s.find("KEYSHOW"), std::string::npos) << "the alternate screen is left\n" << s;
    if (sig == SIGTERM) {
      // A shell reports death by a signal as 128 plus its number: 128 + 15 for SIGTERM.
      EXPECT_NE(s.find("EXIT=143"), std::string::npos) << s;
    }
  }
}

TEST_F(TerminalTest, a_stopped_program_gives_the_terminal_back_until_it_continues) {
  // Under a shell: tmux itself would continue a pane's own process at once.
  Tmux t(std::string("sh -c ") + quote(KEYSHOW_BIN));
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  expect_key(t, "F1", 0x3B00);
  const std::string tty = t.tmux("display -p -t 0 '#{pane_tty}'");
  // The modes are read from outside through the pane's tty device, as its shell is busy waiting
  // for KEYSHOW. The name is cut at the line break that tmux prints after it.
  const std::string stty = "stty -F " + tty.substr(0, tty.find('\n')) + " -a";
  const int keyshow = child_of(t.pane_pid());
  ASSERT_GT(keyshow, 0);
  // SIGTSTP, unlike SIGSTOP, can be caught, which lets a program restore the terminal before it
  // stops.
  kill(keyshow, SIGTSTP);
  const auto line_mode = [&] {
    const std::string modes = " " + shell(stty) + " ";
    return modes.find(" -icanon ") != std::string::npos ? "raw" : "cooked";
  };
  // 500 sleeps of 20 ms make about 10 seconds, the same limit as kTimeout. The lambda returns a C
  // string, so it is wrapped in std::string to compare text and not pointers.
  for (int i = 0; i < 500 && std::string(line_mode()) != "cooked"; ++i) {
    std::this_thread::sleep_for(kPollInterval);
  }
  EXPECT_STREQ(line_mode(), "cooked");
  kill(keyshow, SIGCONT);
  for (int i = 0; i < 500 && std::string(line_mode()) != "raw"; ++i) {
    std::this_thread::sleep_for(kPollInterval);
  }
  EXPECT_STREQ(line_mode(), "raw");
  ASSERT_TRUE(t.wait_for_text(key_line(1, 0x3B00), &last)) << "repainted\n" << last;
  expect_key(t, "F2", 0x3C00);
}

TEST_F(TerminalTest, a_small_terminal_says_so_and_waits) {
  Tmux t(KEYSHOW_BIN, 60, 20);
  std::string last;
  ASSERT_TRUE(t.wait_for_text("needs 80 x 24", &last)) << last;
  EXPECT_EQ(t.screen().find("KEYSHOW"), std::string::npos) << t.screen();
  t.tmux("resize-window -t 0 -x 80 -y 25");
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  expect_key(t, "F1", 0x3B00);
}

TEST_F(TerminalTest, a_child_gets_a_normal_terminal_and_its_output_stays) {
  Tmux t(CHILDSHOW_BIN);
  std::string last;
  ASSERT_TRUE(t.wait_for_text("PROGRAM   PROGRAM", &last)) << last;
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("Press a key", &last)) << last;
  std::string s = t.screen();
  // CHILDSHOW clears its screen and homes the cursor before the child runs, so the output must
  // start at the very top. The second row is the child's own report of the line mode.
  EXPECT_EQ(s.rfind("child output\nicanon\n", 0), 0u) << "the child's output stays on top\n" << s;
  EXPECT_EQ(s.find("PROGRAM"), std::string::npos) << s;
  t.send("Enter");
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) { return screen.find("child output") == std::string::npos; },
      &last))
      << "the program's repaint covers the child's output\n"
      << last;
  s = t.screen();
  // Row 0 is drawn as blanks, which tmux trims, so the captured text begins with a bare line
  // break.
  EXPECT_EQ(s.rfind("\nPROGRAM   PROGRAM", 0), 0u) << "(a blank first row)\n" << s;
  EXPECT_EQ(s.find("Press a key"), std::string::npos) << s;
}

// A plain TEST without the fixture, so it runs even where tmux is missing.
TEST(KeyShowHeadless, a_key_script_runs_it_without_a_terminal) {
  char dir[] = "/tmp/keyshow_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string keys = std::string(dir) + "/keys", dump = std::string(dir) + "/screen";
  // The temporary stream is closed at the end of the statement, so the script is on disk before
  // KEYSHOW starts.
  std::ofstream(keys) << "F1 Alt-F9 \"x\" Ctrl-Backspace\n";
  int status = 0;
  shell(std::string("env -u TERM ") + KEYSHOW_BIN + " --keys " + keys + " --dump " + dump +
            " </dev/null",
        &status);
  EXPECT_EQ(status, 3) << "the script runs dry while KEYSHOW waits for a key";
  std::ifstream f(dump);
  std::stringstream s;
  s << f.rdbuf();
  const std::string screen = s.str();
  EXPECT_NE(screen.find(key_line(1, 0x3B00) + "  F1"), std::string::npos) << screen;
  EXPECT_NE(screen.find(key_line(2, 0x7000) + "  Alt-F9"), std::string::npos) << screen;
  // A plain x carries its character, 78h, in the low byte; Alt with the same key gives 2D00.
  EXPECT_NE(screen.find(key_line(3, 0x2D78) + "  'x'"), std::string::npos) << screen;
  EXPECT_NE(screen.find(key_line(4, 0x0E7F) + "  Ctrl-Backspace"), std::string::npos) << screen;
  shell(std::string("rm -rf ") + dir);
}

// A program that does nothing but look at the keyboard is idle: the front end waits for the
// terminal then, so the loop costs the host next to nothing (a spinning loop would take a whole
// core). Keys typed ahead while it looks come out in their order.
TEST_F(TerminalTest, a_loop_that_only_looks_at_the_keyboard_is_idle_and_keeps_key_order) {
  Tmux t(std::string("sh -c ") + quote(std::string(KEYSHOW_BIN) + " /P"));
  std::string last;
  ASSERT_TRUE(t.wait_for_text("Esc twice ends", &last)) << last;
  const int keyshow = child_of(t.pane_pid());
  ASSERT_GT(keyshow, 0);
  const double cpu = tmux_harness::cpu_percent_over(keyshow, std::chrono::seconds(3));
  EXPECT_GE(cpu, 0);
  EXPECT_LT(cpu, 20) << "percent of a core while polling";
  t.type("xyz");
  ASSERT_TRUE(t.wait_for_text(key_line(3, 0x2C7A), &last)) << last;
  EXPECT_NE(last.find(key_line(1, 0x2D78)), std::string::npos) << last;
  EXPECT_NE(last.find(key_line(2, 0x1579)), std::string::npos) << last;
}

}  // namespace

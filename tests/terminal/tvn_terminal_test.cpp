// TVN on a real terminal: a short session in a private tmux server. F6 runs a command whose
// output stays on the screen above the rescan question, TVN comes back, and F10 F10 gives the
// terminal back to the shell in its normal modes, with the command's file made. The viewer shows
// a file of every byte with each of its filters, in text and in hex, and no byte of it acts on the
// terminal.
//
// Every wait polls the pane with a timeout; on failure the last screen is printed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/base/cp437.h"
#include "tmux_harness.h"

namespace {

using tmux_harness::have_tmux;
using tmux_harness::quote;
using tmux_harness::shell;
using tmux_harness::Tmux;

// A shell command that runs `command`, then shows its exit status and whether the terminal's
// line mode is back (icanon, not -icanon), then stays.
std::string then_show_exit_and_line_mode(const std::string& command) {
  return "sh -c " + quote(command +
                          "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e "
                          "-icanon; sleep 60");
}

// The program has ended with the status line given, and the shell has the terminal in its line
// mode, with the program's screen (a text of it) gone.
void expect_terminal_given_back(const Tmux& t, const std::string& exit_line,
                                const std::string& program_text) {
  std::string s;
  ASSERT_TRUE(t.wait_for_text(exit_line, &s)) << s;
  ASSERT_TRUE(t.wait_for_text("icanon", &s)) << s;
  s = t.screen();
  EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
  EXPECT_EQ(s.find(program_text), std::string::npos) << "the alternate screen is left\n" << s;
}

TEST(TvnSession, CommandFromF6ThenQuitGivesTheTerminalBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Tmux t(then_show_exit_and_line_mode("cd " + quote(dir) + " && SHELL=/bin/sh " + TVN_BIN));
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("F6");
  ASSERT_TRUE(t.wait_for_text("Go To DOS", &s)) << s;
  t.type("echo hi > x; echo CHILD-WROTE-THIS");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("any other key to return and rescan.", &s)) << s;
  EXPECT_NE(s.find("CHILD-WROTE-THIS"), std::string::npos) << "the child's output stays\n" << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("Go To DOS", &s)) << "the prompt again\n" << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  EXPECT_EQ(s.find("CHILD-WROTE-THIS"), std::string::npos) << "the main screen is back\n" << s;
  t.send("F10");
  ASSERT_TRUE(t.wait_for_text("Press F10 again to quit", &s)) << s;
  t.send("F10");
  expect_terminal_given_back(t, "EXIT=0", "TARVO");
  std::ifstream in(dir + "/x");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "hi\n");
  std::filesystem::remove_all(dir);
}

// Output longer than the screen: its last lines stay above the rescan question, because TVN goes
// on writing where the command left the cursor and its line feeds scroll the output up.
TEST(TvnSession, LongCommandOutputEndsAboveTheRescanQuestion) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  // A directory of its own: TVN's start-up scans the drive's directories and writes its map's
  // log file there.
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Tmux t("sh -c " +
         quote("cd " + quote(dir) + " && SHELL=/bin/sh " + std::string(TVN_BIN) + "; sleep 60"));
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("F6");
  ASSERT_TRUE(t.wait_for_text("Go To DOS", &s)) << s;
  t.type("seq 1 40");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("any other key to return and rescan.", &s)) << s;
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t question = 0;
  while (question < lines.size() && lines[question].find("rescan.") == std::string::npos)
    ++question;
  ASSERT_LT(question, lines.size()) << s;
  size_t forty = lines.size();
  for (size_t i = 0; i < question; ++i) {
    if (lines[i].rfind("40", 0) == 0) forty = i;
  }
  ASSERT_LT(forty, question) << "the last line of the output is above the question\n" << s;
  EXPECT_EQ(lines[forty - 1].rfind("39", 0), 0u) << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("Go To DOS", &s)) << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("F10");
  t.send("F10");
  std::filesystem::remove_all(dir);
}

// What tmux can tell of the terminal's state: its title and modes.
std::string terminal_state(const Tmux& t) {
  return t.tmux(
      "display -p -t 0 'title=#{pane_title} alternate=#{alternate_on} cursor=#{cursor_flag} "
      "insert=#{insert_flag} keypad=#{keypad_flag} keypad_cursor=#{keypad_cursor_flag} "
      "mouse=#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}"
      "#{mouse_sgr_flag}#{mouse_utf8_flag} wrap=#{wrap_flag} origin=#{origin_flag} "
      "region=#{scroll_region_upper}-#{scroll_region_lower}'");
}

std::vector<std::string> pane_rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string without_trailing_blanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A code as the viewer's filter shows it: -1 for a blank cell.
enum Filter { kOff, kOn, kWordStar };
int filtered(int code, Filter f, bool hex) {
  if (f == kOff) return code;
  if (hex || f == kOn) return code >= 0x20 && code <= 0x7F ? code : -1;
  const int low = code & 0x7F;
  return low < 0x20 ? -1 : low;
}

// The viewer's 21 lines for the bytes 00h to FFh, as the terminal shows them: each code as its
// code page 437 glyph, empty cells blank, trailing blanks left out (as tmux leaves them out).
std::vector<std::string> expected_lines(Filter f, bool hex) {
  std::vector<std::array<int, 80>> cells(21);
  for (auto& row : cells) row.fill(-1);
  const auto put = [&](int row, int column, int code) {
    cells[size_t(row)][size_t(column)] = code;
  };
  if (hex) {
    for (int row = 0; row < 16; ++row) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%08X:", row * 16);
      for (int i = 0; i < 9; ++i) put(row, i, offset[i]);
      for (int i = 0; i < 16; ++i) {
        const int code = row * 16 + i;
        put(row, 12 + 3 * i, "0123456789ABCDEF"[code >> 4]);
        put(row, 13 + 3 * i, "0123456789ABCDEF"[code & 15]);
        put(row, 63 + i, filtered(code, f, true));
      }
    }
  } else {
    // 00h-08h, then the tab (09h) to column 17 and the line feed (0Ah) that ends the line;
    // 0Bh, 0Ch, a blank for the carriage return (0Dh), and lines of 80 from 0Eh on.
    for (int code = 0; code <= 8; ++code) put(0, code, filtered(code, f, false));
    put(1, 0, filtered(0x0B, f, false));
    put(1, 1, filtered(0x0C, f, false));
    for (int code = 0x0E; code <= 0xFF; ++code) {
      const int at = code - 0x0E + 3;
      put(1 + at / 80, at % 80, filtered(code, f, false));
    }
  }
  std::vector<std::string> lines;
  for (const auto& row : cells) {
    std::string line;
    for (int code : row)
      line += code < 0 ? std::string(" ") : std::string(pc::cp437_utf8(uint8_t(code)));
    lines.push_back(without_trailing_blanks(line));
  }
  return lines;
}

// A file of every byte from 00h to FFh, viewed in text with each filter and in hex: every cell
// on the terminal is the code page 437 glyph of its byte, and afterwards the terminal's title,
// modes, alternate screen and line settings are as they were, with the shell's prompt working.
TEST(TvnSession, EveryByteOfAViewedFileReachesTheTerminalAsAGlyph) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  {
    std::ofstream out(dir + "/ALLBYTES.BIN", std::ios::binary);
    for (int code = 0; code < 256; ++code) out.put(char(code));
  }
  Tmux t("cd " + quote(dir) + " && env PS1='tvn-test$ ' sh -i");
  std::string s;
  ASSERT_TRUE(t.wait_for_text("tvn-test$", &s)) << s;
  const std::string settings = dir + ".stty";
  t.type("echo BEFORE-TVN; stty -g > " + quote(settings) + "; " + TVN_BIN + "; echo EXIT=$?");
  const std::string before = terminal_state(t);
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  EXPECT_NE(terminal_state(t).find("alternate=1"), std::string::npos) << terminal_state(t);

  struct Step {
    std::string key, filter;
    Filter f;
    bool hex;
  };
  const Step steps[] = {
      {"V", "OFF", kOff, false},     {"F", "ON", kOn, false},  {"F", "W/S", kWordStar, false},
      {"F", "OFF", kOff, false},     {"H", "OFF", kOff, true}, {"F", "ON", kOn, true},
      {"F", "W/S", kWordStar, true},
  };
  for (const Step& step : steps) {
    t.type(step.key);
    const std::vector<std::string> want = expected_lines(step.f, step.hex);
    const bool shown = t.wait_for(
        [&](const std::string& screen) {
          const std::vector<std::string> rows = pane_rows(screen);
          if (rows.size() < 25 || rows[0].find("(F)ilter: " + step.filter) == std::string::npos)
            return false;
          for (size_t i = 0; i < want.size(); ++i) {
            if (without_trailing_blanks(rows[i + 2]) != want[i]) return false;
          }
          return true;
        },
        &s);
    const std::vector<std::string> rows = pane_rows(s);
    ASSERT_TRUE(shown) << step.key << " " << step.filter << (step.hex ? " hex" : " text") << "\n"
                       << s;
    std::string rule;
    for (int i = 0; i < 80; ++i) rule += "\u2500";
    EXPECT_EQ(rows[1], rule) << s;
    EXPECT_EQ(rows[23], rule) << s;
    EXPECT_EQ(rows[24].rfind("Commands:  PgUp  PgDn  Home  End", 0), 0u) << s;
  }
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("F10");
  ASSERT_TRUE(t.wait_for_text("Press F10 again to quit", &s)) << s;
  t.send("F10");
  ASSERT_TRUE(t.wait_for_text("EXIT=0", &s)) << s;
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) {
        return screen.rfind("tvn-test$") != std::string::npos &&
               screen.rfind("tvn-test$") > screen.find("EXIT=0");
      },
      &s))
      << s;
  EXPECT_EQ(terminal_state(t), before);
  EXPECT_NE(s.find("BEFORE-TVN"), std::string::npos) << "the shell's screen is back\n" << s;
  EXPECT_EQ(s.find("Viewing:"), std::string::npos) << s;
  // The line settings as they were, and the shell takes a command.
  t.type("stty -g | cmp -s - " + quote(settings) + " && echo SAME-LINE-SETTINGS");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) {
        for (const std::string& row : pane_rows(screen)) {
          if (row == "SAME-LINE-SETTINGS") return true;
        }
        return false;
      },
      &s))
      << s;
  std::filesystem::remove(settings);
  std::filesystem::remove_all(dir);
}

// TVN in the terminal is as fast as headless: looking at the keyboard between files costs
// nothing, so a Copy Tagged of many small files takes about as long from its starting key to the
// main screen as the same copy in a whole headless run (a look that slept would add a
// millisecond or more for each file). Waiting at the main screen and at the status screen with
// its clock running costs the host almost no CPU.
TEST(TvnSession, ManySmallFilesCopyAtHeadlessSpeedAndWaitingCostsNoCpu) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_speed_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  constexpr int kFiles = 700;
  std::filesystem::create_directories(dir + "/src");
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/src/F%04d.DAT", i);
    std::ofstream(dir + name) << "x";
  }
  for (const char* d : {"/headless", "/terminal", "/state"}) {
    std::filesystem::create_directories(dir + d);
  }
  const std::string env = "HOME=" + quote(dir) + " XDG_STATE_HOME=" + quote(dir + "/state") + " ";
  const auto tvn = [&](const std::string& destination) {
    return env + TVN_BIN + " --drive C=" + quote(dir + "/src") +
           " --drive D=" + quote(dir + destination);
  };
  const auto copied = [&](const std::string& destination) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + destination)) {
      n += e.path().extension() == ".DAT";
    }
    return n;
  };
  // Headless: the whole run, start-up included.
  std::ofstream(dir + "/keys") << "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\" Wait*20\n";
  const auto h0 = std::chrono::steady_clock::now();
  shell(tvn("/headless") + " --keys " + quote(dir + "/keys") + " --dump /dev/null");
  const auto headless = std::chrono::steady_clock::now() - h0;
  ASSERT_EQ(copied("/headless"), kFiles);

  Tmux t(tvn("/terminal") + "; sleep 60");
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  const int pid = tmux_harness::child_of_pane_pid(t.pane_pid());
  ASSERT_GT(pid, 0);
  EXPECT_LT(tmux_harness::cpu_percent_over(pid, std::chrono::seconds(2)), 10)
      << "percent of a core at the main screen";
  t.send("F2");
  ASSERT_TRUE(t.wait_for_text("Current Startup Drive", &s)) << s;
  EXPECT_LT(tmux_harness::cpu_percent_over(pid, std::chrono::seconds(2)), 10)
      << "percent of a core at the status screen";
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  for (const char* key : {"T", "A", "C", "T", "D", "Enter"}) t.send(key);
  ASSERT_TRUE(t.wait_for_text("Overwrite existing files", &s)) << s;
  const auto t0 = std::chrono::steady_clock::now();
  t.send("Y");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  const auto terminal = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(copied("/terminal"), kFiles);
  // A wide margin: the screen is polled every 20 ms, and the machine is shared.
  EXPECT_LT(terminal, 3 * headless)
      << "terminal " << std::chrono::duration_cast<std::chrono::milliseconds>(terminal).count()
      << " ms, headless " << std::chrono::duration_cast<std::chrono::milliseconds>(headless).count()
      << " ms";
  std::filesystem::remove_all(dir);
}

// The rows of a screen that hold something to read: not only blanks and lines.
std::vector<std::string> rows_to_read(const std::string& screen) {
  std::vector<std::string> out;
  for (const std::string& row : pane_rows(screen)) {
    std::string text;
    for (size_t i = 0; i < row.size();) {
      char32_t c;
      const int n = pc::decode_utf8(std::string_view(row).substr(i), c);
      if (n <= 0) break;
      if (c != U' ' && c != U'\u00A0' && !(c >= 0x2500 && c <= 0x257F)) text = row;
      i += size_t(n);
    }
    if (!text.empty()) out.push_back(without_trailing_blanks(text));
  }
  return out;
}

// A directory with a few files of a fixed date, TVN's state under it.
std::string session_directory() {
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  EXPECT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  std::filesystem::create_directory(dir + "/state");
  std::filesystem::create_directory(dir + "/c");
  std::filesystem::create_directory(dir + "/c/SUB");
  for (const char* name : {"A.TXT", "B.TXT", "NOTES.DOC"}) {
    std::ofstream(dir + "/c/" + name) << "a line of " << name << "\n";
  }
  shell("touch -d '2026-05-04 12:00' " + quote(dir) + "/c/*");
  return dir;
}

std::string tvn_command(const std::string& dir, const std::string& env = "") {
  return "cd " + quote(dir + "/c") +
         " && env SHELL=/bin/sh XDG_STATE_HOME=" + quote(dir + "/state") + " " + env + " " +
         TVN_RUN_BIN + " --drive C=" + quote(dir + "/c") + " --drive T=" + quote(TVN_DIST_DIR);
}

// At 80 x 24 every row of the 80 x 25 screen that holds something to read is on the terminal,
// in its order: the main screen, a copy's prompts and its tree, a prompt box and a message box,
// the viewer, help and the DOS command line. The same session is resized between the two sizes at
// each step.
TEST(TvnSession, At80x24EveryLineToReadIsShown) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  const std::string dir = session_directory();
  Tmux t("sh -c " + quote(tvn_command(dir) + "; echo EXIT=$?; sleep 60"), 80, 25);
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  struct Step {
    bool from_main;    // ESC back to the main screen first
    const char* keys;  // tmux key names, blank-separated
    const char* shows;
  };
  const Step steps[] = {
      {false, "", "F6- DOS Cmd"},
      {false, "C H", "Enter letter of drive to copy to:"},
      {false, "C", "Use arrow to highlight destination directory"},
      {true, "F3", "Enter letter of new disk drive"},
      {false, "Q", "Invalid drive."},
      {true, "V", "Press ESC to exit"},
      {true, "F1", "TARVO II HELP"},
      {true, "F6", "C>"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    // Home after the ESCs: a letter right after ESC would be Alt and the letter.
    if (step.from_main) {
      for (const char* key : {"Escape", "Escape", "Escape", "Home"}) t.send(key);
      ASSERT_TRUE(t.wait_for_text("F1- Help       F2- Status", &s)) << s;
    }
    std::istringstream keys(step.keys);
    for (std::string key; keys >> key;) t.send(key);
    t.tmux("resize-window -t 0 -x 80 -y 25");
    ASSERT_TRUE(t.wait_for_text(step.shows, &s)) << s;
    // Settled: the same screen twice.
    std::string full;
    ASSERT_TRUE(t.wait_for(
        [&](const std::string& screen) {
          const bool same = screen == full && pane_rows(screen).size() == 25;
          full = screen;
          return same;
        },
        &s))
        << s;
    t.tmux("resize-window -t 0 -x 80 -y 24");
    const std::vector<std::string> want = rows_to_read(full);
    ASSERT_TRUE(t.wait_for(
        [&](const std::string& screen) {
          return pane_rows(screen).size() == 24 && rows_to_read(screen) == want;
        },
        &s))
        << "at 80 x 25:\n"
        << full << "\nat 80 x 24:\n"
        << s;
  }
  // A command typed at 80 x 24, with letters of the code page: its output and the question.
  t.type("echo naïve año");
  t.send("Enter");
  // The question's two lines may reach the terminal in two paints: wait for both.
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) {
        return screen.find("any other key to return and rescan.") != std::string::npos &&
               screen.find("Press ESC to return to TARVO without rescanning the") !=
                   std::string::npos;
      },
      &s))
      << s;
  EXPECT_NE(s.find("naïve año"), std::string::npos) << s;
  t.send("Escape");
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("F10");
  t.send("F10");
  ASSERT_TRUE(t.wait_for_text("EXIT=0", &s)) << s;
  std::filesystem::remove_all(dir);
}

// Smaller than 80 x 24: the message is wrapped at words, keys typed are dropped, and F10 leaves
// with status 1 and the terminal as it was.
TEST(TvnSession, ASmallTerminalSaysSoDropsKeysAndF10Leaves) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  const std::string dir = session_directory();
  Tmux t(then_show_exit_and_line_mode(tvn_command(dir)), 60, 20);
  std::string s;
  ASSERT_TRUE(t.wait_for_text("press F10 to leave.", &s)) << s;
  std::string message;
  for (const std::string& row : pane_rows(s)) {
    const std::string text = without_trailing_blanks(row);
    if (text.empty()) continue;
    EXPECT_LE(text.size(), 60u) << s;
    message += (message.empty() ? "" : " ") + text;
  }
  EXPECT_EQ(message,
            "The screen needs 80 x 24; this terminal is 60 x 20. Please make it larger, or press "
            "F10 to leave.")
      << "whole words on each row\n"
      << s;
  t.send("F1");  // help, if it were not dropped
  t.send("V");
  t.tmux("resize-window -t 0 -x 80 -y 25");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  EXPECT_EQ(s.find("TARVO II HELP"), std::string::npos) << s;
  EXPECT_EQ(s.find("Viewing:"), std::string::npos) << s;
  t.tmux("resize-window -t 0 -x 60 -y 20");
  ASSERT_TRUE(t.wait_for_text("press F10 to leave.", &s)) << s;
  t.send("F10");
  expect_terminal_given_back(t, "EXIT=1", "make it larger");
  EXPECT_NE(terminal_state(t).find("alternate=0"), std::string::npos) << terminal_state(t);
  std::filesystem::remove_all(dir);
}

// A larger terminal shows the screen in its middle.
TEST(TvnSession, ALargeTerminalShowsTheScreenCentred) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  const std::string dir = session_directory();
  Tmux t("sh -c " + quote(tvn_command(dir) + "; sleep 60"), 120, 40);
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  const std::vector<std::string> rows = pane_rows(s);
  ASSERT_GE(rows.size(), 32u) << s;
  EXPECT_EQ(without_trailing_blanks(rows[6]), "") << s;
  EXPECT_EQ(rows[7].rfind(std::string(20, ' ') + "Directory  Tag  View", 0), 0u) << s;
  EXPECT_NE(rows[31].find("Branmor Systems, Millbrook"), std::string::npos) << s;
  t.send("F10");
  t.send("F10");
  std::filesystem::remove_all(dir);
}

// Ctrl-Z under a shell with job control: the shell's prompt in the terminal's normal modes;
// fg brings the screen back and TVN goes on.
TEST(TvnSession, CtrlZStopsAndFgRepaints) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  const std::string dir = session_directory();
  Tmux t("env PS1='tvn-test$ ' sh -i");
  std::string s;
  ASSERT_TRUE(t.wait_for_text("tvn-test$", &s)) << s;
  t.type(tvn_command(dir));
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("C-z");
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) {
        return screen.find("Stopped") != std::string::npos &&
               screen.find("F6- DOS Cmd") == std::string::npos;
      },
      &s))
      << s;
  t.type("stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("\nicanon", &s)) << s;
  t.type("fg");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  EXPECT_NE(s.find("Directory  Tag  View"), std::string::npos) << s;
  t.send("V");
  ASSERT_TRUE(t.wait_for_text("Press ESC to exit", &s)) << "TVN takes keys again\n" << s;
  t.send("Escape");
  t.send("F10");
  t.send("F10");
  std::filesystem::remove_all(dir);
}

// The colour parameters of the SGR sequences in a screen captured with its attributes.
std::string colours_in(const std::string& screen) {
  std::string found;
  for (size_t at = screen.find("\x1b["); at != std::string::npos;
       at = screen.find("\x1b[", at + 1)) {
    const size_t end = screen.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || screen[end] != 'm') continue;
    std::istringstream params(screen.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      const int n = p.empty() ? 0 : std::stoi(p);
      const bool colour = (n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) ||
                          (n >= 100 && n <= 107);
      if (colour) found += p + " ";
    }
  }
  return found;
}

// A terminal of fewer than eight colours (xterm-mono) and a locale that is not UTF-8: no colour
// is sent, the lines come from the terminal's line-drawing set, letters as ASCII.
TEST(TvnSession, AMonochromeTerminalInTheCLocale) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  const std::string dir = session_directory();
  Tmux t("sh -c " + quote(tvn_command(dir, "TERM=xterm-mono LC_ALL=C") + "; sleep 60"));
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  const std::vector<std::string> rows = pane_rows(s);
  ASSERT_GE(rows.size(), 25u) << s;
  EXPECT_EQ(rows[2], std::string(80, 'q')) << "a rule of the line-drawing set\n" << s;
  const std::string coloured = t.screen_with_colours();
  EXPECT_NE(coloured.find("\x0eq"), std::string::npos) << "drawn in the line-drawing set";
  EXPECT_EQ(colours_in(coloured), "") << "no colour is sent";
  for (unsigned char c : s) EXPECT_LT(c, 0x80) << "ASCII only\n" << s;
  t.send("F10");
  t.send("F10");
  std::filesystem::remove_all(dir);
}

// A copy of one large file: the operation screen shows how far it is after the file's name, and
// ESC stops it inside the file. The partial copy is removed and the file keeps its tag. The
// source is sparse, so that it takes no room; its copy is stopped long before it ends.
TEST(TvnSession, ALongCopyShowsHowFarItIsAndEscStopsItInsideTheFile) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  std::filesystem::create_directories(dir + "/c");
  std::filesystem::create_directories(dir + "/d");
  std::filesystem::create_directories(dir + "/state");
  // Nearly the largest file DOS can name.
  std::ofstream(dir + "/c/BIG.BIN").close();
  std::filesystem::resize_file(dir + "/c/BIG.BIN", uint64_t(4000) << 20);
  Tmux t("sh -c " + quote("cd " + quote(dir) + " && HOME=" + quote(dir) +
                          " XDG_STATE_HOME=" + quote(dir + "/state") + " " + TVN_BIN +
                          " --drive C=" + quote(dir + "/c") + " --drive D=" + quote(dir + "/d") +
                          "; echo EXIT=$?; sleep 60"));
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.send("Space");  // BIG.BIN is the first entry of the list
  ASSERT_TRUE(t.wait_for_text("1║ Tagged", &s)) << s;
  t.send("C");
  t.send("T");
  ASSERT_TRUE(t.wait_for_text("Enter letter of drive to copy to:", &s)) << s;
  t.send("D");
  ASSERT_TRUE(t.wait_for_text("Press RETURN to start", &s)) << s;
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("Overwrite existing files", &s)) << s;
  t.send("N");
  ASSERT_TRUE(t.wait_for(
      [](const std::string& screen) {
        const std::vector<std::string> rows = pane_rows(screen);
        return rows.size() > 5 && rows[5].find("BIG.BIN") != std::string::npos &&
               rows[5].find('%') != std::string::npos;
      },
      &s))
      << "the percentage after the name on line 6\n"
      << s;
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(dir + "/d/BIG.BIN", ec), 0u) << "the copy is under way";
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  EXPECT_FALSE(std::filesystem::exists(dir + "/d/BIG.BIN")) << "no partial copy is left";
  EXPECT_NE(s.find("1║ Tagged"), std::string::npos) << "the file keeps its tag\n" << s;
  EXPECT_NE(s.find("►BIG"), std::string::npos) << s;
  t.send("F10");
  t.send("F10");
  ASSERT_TRUE(t.wait_for_text("EXIT=0", &s)) << s;
  std::filesystem::remove_all(dir);
}

}  // namespace

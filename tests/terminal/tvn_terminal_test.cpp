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
#include <vector>

#include "tmux_harness.h"

namespace {

using tmux_harness::have_tmux;
using tmux_harness::quote;
using tmux_harness::shell;
using tmux_harness::Tmux;

TEST(TvnSession, CommandFromF6ThenQuitGivesTheTerminalBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvn_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Tmux t("sh -c " + quote("cd " + quote(dir) + " && SHELL=/bin/sh " + TVN_BIN +
                          "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e "
                          "-icanon; sleep 60"));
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
  ASSERT_TRUE(t.wait_for_text("EXIT=0", &s)) << s;
  ASSERT_TRUE(t.wait_for_text("icanon", &s)) << s;
  s = t.screen();
  EXPECT_EQ(s.find("-icanon"), std::string::npos) << s;
  EXPECT_EQ(s.find("TARVO"), std::string::npos) << "the alternate screen is left\n" << s;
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

}  // namespace

// TVCOLOR as a child of a program of this machine, on a real terminal: it paints and reads keys
// on the screen its parent lent it, and the terminal never leaves that screen around it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tmux_harness.h"

namespace {

using tmux_harness::have_tmux;
using tmux_harness::quote;
using tmux_harness::Tmux;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

TEST(TvcolorSession, AChildOfTvnPaintsOnItsScreenWithoutTheTerminalLeavingIt) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (tests/need-tools.sh installs it)";
  char dir_template[] = "/tmp/tvcolor_session_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template, target = dir + "/tarvo", runner = dir + "/runner";
  std::filesystem::create_directories(target);
  std::filesystem::create_directories(runner);
  const std::string tvn = slurp(TVN_BIN);
  spit(target + "/TVN.EXE", tvn, 0755);
  spit(target + "/TVCOLOR.COM", slurp(TVCOLOR_BIN), 0755);
  // The TVN that runs TVCOLOR has it as its editor (F9).
  const std::string signature =
      "\x55\xAA"
      "CONFIG"
      "\xAA\x55";
  std::string patched = tvn;
  const size_t block = patched.find(signature);
  ASSERT_NE(block, std::string::npos);
  const std::string editor = std::string("C:\\TVCOLOR.COM") + '\0';
  patched.replace(block + 28, editor.size(), editor);
  spit(runner + "/TVN.EXE", patched, 0755);

  const std::string log = dir + "/output.log";
  Tmux t("sh -c " + quote("cd " + quote(target) + " && " + runner +
                          "/TVN.EXE --drive C=" + quote(target) + "; sleep 60"));
  std::string s;
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  // Everything the programs write from here on.
  t.tmux("pipe-pane -o -t 0 " + quote("cat >> " + quote(log)));
  t.send("F9");
  ASSERT_TRUE(t.wait_for_text("TARVO II Color Selection", &s)) << s;
  EXPECT_NE(s.find("F5 F6   Labels"), std::string::npos) << s;
  EXPECT_EQ(t.tmux("display -p -t 0 '#{alternate_on}'"), "1\n");
  t.send("F1");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for_text("any other key to return and rescan.", &s)) << s;
  t.send("Escape");
  ASSERT_TRUE(t.wait_for_text("F6- DOS Cmd", &s)) << s;
  t.tmux("pipe-pane -t 0");
  const std::string written = slurp(log);
  EXPECT_FALSE(written.empty());
  for (const char* switching : {"\x1b[?1049", "\x1b[?47", "\x1b[?1047"})
    EXPECT_EQ(written.find(switching), std::string::npos)
        << "the terminal switched screens around the child";
  // TVCOLOR read its keys: F1 stepped the cursor bar's text colour, ENTER saved it.
  const std::string saved = slurp(target + "/TVN.EXE");
  const size_t banner = saved.find("TARVO II Network Manager  (C)");
  ASSERT_NE(banner, std::string::npos);
  const size_t tables = saved.find('\x1a', banner) + 1;
  EXPECT_EQ(uint8_t(saved[tables + 5]), 0x71);
  EXPECT_EQ(uint8_t(saved[tables]), 0x70);
  t.send("F10");
  t.send("F10");
  std::filesystem::remove_all(dir);
}

}  // namespace

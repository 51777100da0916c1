// TVE opens the file in the user's editor: $VISUAL, else $EDITOR, else a common editor in the
// PATH; the file reaches the editor as one argument whatever it holds; the editor's exit code
// is TVE's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/headless_run.h"

namespace {

using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::write_file;

// A fake editor that records its arguments, one per line, and ends with `code`.
std::string fake_editor(const std::string& dir, const std::string& name, int code) {
  const std::string path = dir + "/" + name;
  write_file(path,
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/" +
                 name + ".args\"\nexit " + std::to_string(code) + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

int run_tve(const std::string& env, const std::string& args) {
  const std::string command =
      "env -u VISUAL -u EDITOR " + env + " " + TVE_BIN + " " + args + " </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tve, RunsTheUsersEditorOnTheFileAndReturnsItsCode) {
  const std::string dir = make_temp_dir("tve");
  const std::string visual = fake_editor(dir, "visual", 0), editor = fake_editor(dir, "ed1", 5);
  // VISUAL first; arguments of the variable stay the shell's, the file stays one word.
  EXPECT_EQ(run_tve("VISUAL='" + visual + " -w' EDITOR=" + editor, "'my notes;$(x).txt'"), 0);
  EXPECT_EQ(read_file(dir + "/visual.args"), "-w\nmy notes;$(x).txt\n");
  EXPECT_EQ(run_tve("EDITOR=" + editor, "README.TXT"), 5);
  EXPECT_EQ(read_file(dir + "/ed1.args"), "README.TXT\n");
  // Neither set: an editor of the PATH.
  const std::string bin = dir + "/bin";
  std::filesystem::create_directories(bin);
  fake_editor(bin, "editor", 3);
  EXPECT_EQ(run_tve("PATH=" + bin + ":/usr/bin:/bin", "A.TXT"), 3);
  EXPECT_EQ(read_file(bin + "/editor.args"), "A.TXT\n");
  // None at all.
  EXPECT_EQ(run_tve("PATH=" + dir + "/none", "A.TXT"), 127);
}

}  // namespace

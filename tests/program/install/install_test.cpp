// make install: the installed programs, their modes and symbols, and the installed TVN run
// headless from the install tree, finding its help file and its editor on the product drive with
// no set-up; make uninstall takes it all away again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/elf_file.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::run_shell;
using testing_support::RunExtras;
using testing_support::RunResult;
using testing_support::write_file;

constexpr int kScriptDry = 3;

bool executable(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

class Install : public testing::Test {
 protected:
  void SetUp() override { root = make_temp_dir("install"); }
  // Installs under DESTDIR (none when empty) with the prefix given; the tree is where it lands.
  void install(const std::string& destdir_, const std::string& prefix_) {
    destdir = destdir_;
    prefix = prefix_;
    tree = destdir + prefix;
    const auto [out, status] =
        run_shell("DESTDIR='" + destdir + "' cmake --install '" BUILD_DIR "' --prefix '" + prefix +
                  "' --strip 2>&1");
    ASSERT_EQ(status, 0) << out;
  }
  std::string root, destdir, prefix, tree;
};

TEST_F(Install, PutsTheProgramsStrippedAndRunnableAndTheirManualPages) {
  ASSERT_NO_FATAL_FAILURE(install(root + "/dest", "/opt/tvn"));
  for (const char* program : {"tvn", "tvstart", "tvcolor", "tvnflag"}) {
    const fs::path p = tree + "/bin/" + program;
    EXPECT_TRUE(executable(p)) << p;
    EXPECT_FALSE(testing_support::has_symbol_table(read_file(p))) << p;
    EXPECT_TRUE(fs::is_regular_file(tree + "/share/man/man1/" + program + ".1")) << program;
  }
  for (const char* program : {"TVN.EXE", "TVSTART.EXE", "TVE.EXE", "TVCOLOR.COM"})
    EXPECT_TRUE(executable(tree + "/share/tvn/dist/" + program)) << program;
  for (const char* file : {"TVN.HLP", "README.TXT", "BRANMOR.TXT", "TARVO.IMG"})
    EXPECT_TRUE(fs::is_regular_file(tree + "/share/tvn/dist/" + file)) << file;
  EXPECT_TRUE(fs::is_regular_file(tree + "/share/tvn/tvn.sh"));
  // Nothing lands outside DESTDIR.
  EXPECT_FALSE(fs::exists(prefix));
}

TEST_F(Install, TheInstalledTvnFindsItsHelpAndItsEditorWithNoSetUp) {
  ASSERT_NO_FATAL_FAILURE(install("", root + "/prefix"));
  const std::string c = make_temp_dir("c");
  write_file(c + "/REPORT.TXT", "the report\n");
  const RunResult help = run_headless(tree + "/bin/tvn", {"--drive", "C=" + c}, "F1");
  EXPECT_EQ(help.status, kScriptDry) << help.err;
  ASSERT_EQ(help.screen.size(), 25u) << help.err;
  EXPECT_EQ(help.screen[0].substr(0, 30), "               TARVO II HELP  ") << join(help.screen);
  EXPECT_NE(join(help.screen).find("DIRECTORY MAP"), std::string::npos) << join(help.screen);

  // F9 on the highlighted file: TVE on T: opens it in $EDITOR, which appends a line.
  const std::string tools = make_temp_dir("editor");
  write_file(tools + "/append.sh", "#!/bin/sh\necho 'edited by the editor' >> \"$1\"\n");
  fs::permissions(tools + "/append.sh", fs::perms::owner_all);
  RunExtras extras;
  extras.env = {"EDITOR=" + tools + "/append.sh", "VISUAL="};
  const RunResult edit = run_headless(tree + "/bin/tvn", {}, "F9", c, extras);
  EXPECT_EQ(edit.status, kScriptDry) << edit.err;
  EXPECT_EQ(read_file(c + "/REPORT.TXT"), "the report\nedited by the editor\n") << edit.err;
}

TEST_F(Install, UninstallRemovesWhatInstallPutThere) {
  ASSERT_NO_FATAL_FAILURE(install(root + "/dest", "/opt/tvn"));
  const auto [out, status] =
      run_shell("DESTDIR='" + destdir +
                "' cmake -DMANIFEST='" BUILD_DIR "/install_manifest.txt' -P '" SOURCE_DIR
                "/packaging/uninstall.cmake' 2>&1");
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(destdir))
    if (!e.is_directory()) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << join(left);
  EXPECT_FALSE(fs::exists(tree + "/share/tvn"));
}

}  // namespace

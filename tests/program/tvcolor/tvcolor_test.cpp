// TVCOLOR: changes the colour table of the display in use, saves both into TVN.EXE with ENTER,
// leaves the file as it was with ESC; a TVN started afterwards paints in the chosen colours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/colour_tables.h"
#include "config/config_file.h"
#include "support/headless_run.h"

namespace {

using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

struct Installed {
  std::string dir, exe;
};

Installed install_tvn(const std::string& name) {
  Installed i{make_temp_dir(name), ""};
  i.exe = i.dir + "/TVN.EXE";
  write_file(i.exe, read_file(TVN_BIN));
  chmod(i.exe.c_str(), 0755);
  return i;
}

std::string tables_of(const std::string& exe) {
  const std::string bytes = read_file(exe);
  size_t at = 0;
  int banners = 0;
  if (!config::find_colour_tables(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at,
                                  banners))
    return "no tables";
  std::string hex;
  for (size_t i = 0; i < 10; ++i) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[uint8_t(bytes[at + i]) >> 4];
    hex += kDigits[uint8_t(bytes[at + i]) & 15];
    if (i == 4) hex += ' ';
  }
  return hex;
}

RunResult tvcolor(const Installed& i, const std::string& keys, bool mono = false) {
  std::vector<std::string> args = {"--drive", "C=" + i.dir};
  if (mono) args.insert(args.begin(), "--mono");
  return run_headless(TVCOLOR_BIN, args, keys, i.dir);
}

TEST(Tvcolor, EnterSavesTheChosenColoursAndTvnPaintsWithThem) {
  const Installed i = install_tvn("tvcolor-save");
  // Cursor bar: text one step on, background two steps on (7 -> 0 -> 1 is skipped, text is 1);
  // text class: background one step back.
  const RunResult r = tvcolor(i, "F1 F2 F2 Shift-F8 Enter");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tables_of(i.exe), "7007070F07 2107077F07") << join(r.screen);
  // The box shows the sample of each class in its colour, and the keys flashing.
  ASSERT_EQ(r.attrs.size(), 25u);

  const RunResult tvn = run_headless(i.exe, {"--drive", "C=" + i.dir}, "", i.dir);
  ASSERT_EQ(tvn.attrs.size(), 25u);
  EXPECT_EQ(tvn.attrs[3].substr(2 * 13, 2), "21");  // the path field, class 0
  EXPECT_EQ(tvn.attrs[14].substr(2, 2), "7F");      // the function-key legend, class 3
  // Monochrome keeps its table.
  const RunResult mono = run_headless(i.exe, {"--mono", "--drive", "C=" + i.dir}, "", i.dir);
  ASSERT_EQ(mono.attrs.size(), 25u);
  EXPECT_EQ(mono.attrs[3].substr(2 * 13, 2), "70");
}

TEST(Tvcolor, ShowsTheSelectionBoxInTheColoursBeingChosen) {
  const Installed i = install_tvn("tvcolor-screen");
  const RunResult r = tvcolor(i, "F3");
  EXPECT_EQ(r.status, 3);
  ASSERT_EQ(r.screen.size(), 25u);
  EXPECT_NE(r.screen[13].find("TARVO II Color Selection"), std::string::npos) << join(r.screen);
  EXPECT_NE(r.screen[17].find("F5 F6   Labels"), std::string::npos) << join(r.screen);
  EXPECT_NE(r.screen[0].find("Directory  Tag  View"), std::string::npos);
  // Frames changed: the double line under the menu and the frames' sample; keys flash.
  EXPECT_EQ(r.attrs[2].substr(0, 4), "0808");
  EXPECT_EQ(r.attrs[16].substr(2 * 69, 16), "0808080808080808");
  EXPECT_EQ(r.attrs[16].substr(2 * 46, 2), "8F");
}

TEST(Tvcolor, EscAndDefaultsLeaveOrRestoreTheTables) {
  const Installed i = install_tvn("tvcolor-esc");
  const std::string before = read_file(i.exe);
  EXPECT_EQ(tvcolor(i, "F1 F1 F4 Esc").status, 0);
  EXPECT_TRUE(read_file(i.exe) == before);
  // On a monochrome adapter the monochrome table is the one changed; D undoes the changes.
  EXPECT_EQ(tvcolor(i, "F7 Enter", true).status, 0);
  EXPECT_EQ(tables_of(i.exe), "7007070107 7007070F07");
  EXPECT_EQ(tvcolor(i, "F9 d Enter", true).status, 0);
  EXPECT_EQ(tables_of(i.exe), "7007070F07 7007070F07");
}

TEST(Tvcolor, ATvnExeThatCannotBeReadOrWrittenIsReportedAndKept) {
  // The message waits for a key (the dump shows it), then the program ends with 1.
  const std::string empty = make_temp_dir("tvcolor-none");
  const RunResult none = run_headless(TVCOLOR_BIN, {"--drive", "C=" + empty}, "", empty);
  ASSERT_EQ(none.screen.size(), 25u);
  EXPECT_NE(none.screen[24].find("Unable to read the colors of TVN.EXE"), std::string::npos)
      << join(none.screen);
  EXPECT_EQ(run_headless(TVCOLOR_BIN, {"--drive", "C=" + empty}, "Space", empty).status, 1);

  const Installed i = install_tvn("tvcolor-readonly");
  const std::string before = read_file(i.exe);
  ASSERT_EQ(chmod(i.exe.c_str(), 0555), 0);
  const RunResult r = tvcolor(i, "F1 Enter");
  ASSERT_EQ(r.screen.size(), 25u);
  EXPECT_NE(r.screen[24].find("Unable to save the colors in TVN.EXE"), std::string::npos)
      << join(r.screen);
  EXPECT_EQ(tvcolor(i, "F1 Enter Space").status, 1);
  EXPECT_TRUE(read_file(i.exe) == before);

  const Installed other = install_tvn("tvcolor-other");
  write_file(other.exe, "MZ not a TVN at all");
  EXPECT_EQ(tvcolor(other, "Space").status, 1);
  EXPECT_EQ(read_file(other.exe), "MZ not a TVN at all");
}

// Run by a program of this machine (here TVN, whose editor is TVCOLOR), TVCOLOR takes its keys
// from the rest of the parent's key script, and the parent goes on after them.
// A TVN whose editor (F9) is TVCOLOR at `editor`.
std::string tvn_with_editor(const std::string& name, const std::string& editor) {
  const Installed runner = install_tvn(name);
  std::string exe = read_file(runner.exe);
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const size_t block = exe.find(std::string(reinterpret_cast<char*>(sig), sizeof sig));
  if (block == std::string::npos) return "";
  const std::string path = editor + '\0';
  exe.replace(block + 28, path.size(), path);
  write_file(runner.exe, exe);
  return runner.exe;
}

TEST(Tvcolor, AsAChildItTakesTheParentsNextKeysAndTheParentGoesOn) {
  const Installed target = install_tvn("tvcolor-child");
  const std::string tvcolor_copy = target.dir + "/TVCOLOR.COM";
  write_file(tvcolor_copy, read_file(TVCOLOR_BIN));
  chmod(tvcolor_copy.c_str(), 0755);
  // The TVN that runs it lies elsewhere (a running program's file cannot be written).
  const std::string runner = tvn_with_editor("tvcolor-runner", "C:\\TVCOLOR.COM");
  ASSERT_FALSE(runner.empty());
  const RunResult r =
      run_headless(runner, {"--drive", "C=" + target.dir}, "F9 F1 F1 Enter Esc", target.dir);
  EXPECT_EQ(r.status, 3) << r.err;  // TVN back on its main screen, waiting for its next key
  EXPECT_EQ(tables_of(target.exe), "7007070F07 7207070F07") << join(r.screen);
  ASSERT_EQ(r.screen.size(), 25u);
  EXPECT_NE(r.screen[0].find("Directory  Tag  View"), std::string::npos) << join(r.screen);
}

// On the distribution diskette: TVCOLOR.COM runs from the image and saves into the TVN.EXE
// there, through the FAT drive, which stays clean.
TEST(Tvcolor, RunFromTheDisketteItSavesIntoTheTvnThere) {
  const std::string dir = make_temp_dir("tvcolor-diskette");
  const std::string image = dir + "/TARVO.IMG";
  write_file(image, read_file(std::string(DIST_DIR) + "/TARVO.IMG"));
  const std::string runner = tvn_with_editor("tvcolor-diskette-runner", "A:\\TVCOLOR.COM");
  ASSERT_FALSE(runner.empty());
  const RunResult r =
      run_headless(runner, {"--drive", "A=" + image, "--start", "A:\\"}, "F9 F2 Enter Esc", dir);
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string out = dir + "/TVN.EXE";
  ASSERT_EQ(std::system(("mcopy -n -i " + image + " ::/TVN.EXE " + out).c_str()), 0);
  EXPECT_EQ(tables_of(out), "7007070F07 1007070F07") << join(r.screen);
  EXPECT_EQ(std::system(("PATH=$PATH:/usr/sbin fsck.fat -n " + image + " >/dev/null").c_str()), 0);
}

// TVCOLOR edits the TVN.EXE beside itself (DOS names the program after its environment), not
// the one in the current directory: started from the shell, and started by TVN.
TEST(Tvcolor, EditsTheTvnExeInItsOwnDirectory) {
  const std::string root = make_temp_dir("tvcolor-own");
  const std::string tarvo = root + "/tarvo";
  std::filesystem::create_directories(tarvo);
  write_file(root + "/TVN.EXE", read_file(TVN_BIN));
  write_file(tarvo + "/TVN.EXE", read_file(TVN_BIN));
  write_file(tarvo + "/TVCOLOR.COM", read_file(TVCOLOR_BIN));
  chmod((tarvo + "/TVCOLOR.COM").c_str(), 0755);
  const std::string untouched = read_file(root + "/TVN.EXE");

  const RunResult direct =
      run_headless(tarvo + "/TVCOLOR.COM", {"--drive", "C=" + root, "--start", "C:\\"}, "F1 Enter");
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(tables_of(tarvo + "/TVN.EXE"), "7007070F07 7107070F07");

  const std::string runner = tvn_with_editor("tvcolor-own-runner", "C:\\TARVO\\TVCOLOR.COM");
  ASSERT_FALSE(runner.empty());
  const RunResult child =
      run_headless(runner, {"--drive", "C=" + root, "--start", "C:\\"}, "F9 F1 Enter Esc", root);
  EXPECT_EQ(child.status, 3) << child.err;
  EXPECT_EQ(tables_of(tarvo + "/TVN.EXE"), "7007070F07 7207070F07") << join(child.screen);
  EXPECT_TRUE(read_file(root + "/TVN.EXE") == untouched);
}

}  // namespace

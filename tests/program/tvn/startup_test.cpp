// TVN started headless: the main screen it paints, and every way start-up can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/headless_run.h"

namespace {

using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;

// The exit status of a run whose key script is used up while the program still waits for a key.
// Here it means that start-up succeeded; a program that ends by itself gives another status.
constexpr int kScriptDry = 3;

// Reads an expected screen as one string per row, to be compared with a dump.
std::vector<std::string> golden(const char* name) {
  std::vector<std::string> lines;
  std::string text = read_file(std::string(TESTS_DIR) + "/program/golden/" + name);
  size_t start = 0;
  // Only text closed by a newline becomes a row: "ab\ncd" gives just "ab". A golden file must
  // therefore end with a newline, or its last row is lost.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// Each call gets a fresh empty directory as C:, so the painted list does not depend on the host's
// files or on an earlier run. The caller's options follow that drive.
RunResult tvn(const std::vector<std::string>& args, const std::string& keys = "") {
  const std::string dir = make_temp_dir("c");
  std::vector<std::string> all = {"--drive", "C=" + dir};
  all.insert(all.end(), args.begin(), args.end());
  return run_headless(TVN_BIN, all, keys);
}

TEST(Startup, PaintsTheMainScreenAndWaitsForAKey) {
  const RunResult r = tvn({});
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(join(r.screen), join(golden("main_screen.txt")));
  EXPECT_EQ(join(r.attrs), join(golden("main_screen.attrs")));
}

TEST(Startup, MonochromeAndFortyColumnStartsLookTheSame) {
  const RunResult colour = tvn({});
  // The first element names its type because the loop's list type is deduced from it; the bare
  // braces after it then convert to the same vector type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--mono"},
                                               {"--video-mode", "1"},
                                               {"--dos", "3.30"},
                                               {"--dos", "4.0"}}) {
    const RunResult r = tvn(args);
    EXPECT_EQ(r.status, kScriptDry) << args[0] << r.err;
    EXPECT_EQ(join(r.screen), join(colour.screen)) << args[0];
    EXPECT_EQ(join(r.attrs), join(colour.attrs)) << args[0];
  }
}

TEST(Startup, MenuMovesAndF10EndsWithAClearScreen) {
  RunResult r = tvn({}, "Right Right");
  // rfind with position 0 can match only at the start of the row, so a result of 0 means the row
  // begins with this text.
  EXPECT_EQ(
      r.screen[1].rfind("View the contents of any file on the screen (in \"ASCII\" or \"HEX\")", 0),
      0u);
  // The attribute dump has two hex digits for each cell. Column 17 is index 16, so its digits
  // start at 32, and 8 digits cover the four letters of "View".
  EXPECT_EQ(r.attrs[0].substr(2 * 16, 8), "70707070");  // "View" at column 17
  r = tvn({}, "Left");
  EXPECT_EQ(r.attrs[0].substr(2 * 73, 10), "7070707070");  // wrapped round to "Print"
  // The status tells the two endings apart: 0 shows that the program quit by itself, where a
  // script running out at the dialog would give kScriptDry.
  r = tvn({}, "F10 F10");  // F10 opens the quit dialog, F10 again quits
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& row : r.screen) EXPECT_EQ(row, std::string(80, ' '));
}

TEST(Startup, EndsWithItsMessageAndCode) {
  struct Case {
    std::vector<std::string> args;
    int status;
    int row;  // 0-based row of the message
    const char* message;
  };
  const std::string floppy = make_temp_dir("b");
  const Case cases[] = {
      {{"--dos", "1.0"}, 1, 2, "You must use either DOS version 2.xx or 3.xx to run TARVO"},
      {{"--memory", "130"}, 2, 0, "not enough memory"},
      // 60 KB free after the program: no Work segment.
      {{"--memory", "215"}, 8, 3, "There is not enough memory to run this program."},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
    // The row is indexed next, so a run that left no screen has to stop the test here.
    ASSERT_GT(r.screen.size(), size_t(c.row));
    EXPECT_EQ(r.screen[size_t(c.row)].rfind(c.message, 0), 0u) << join(r.screen);
  }
  // No drive at all: B: alone on a machine without diskette drives is no drive.
  const RunResult none = run_headless(TVN_BIN, {"--floppies", "0", "--drive", "B=" + floppy}, "");
  // Start-up ends with status 0 here, unlike the failures above, so only the message shows that it
  // did not reach the main screen.
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.screen[0].rfind("No drives available.  Unable to run TARVO.", 0), 0u);
  // "/B" keeps it.
  const RunResult kept =
      run_headless(TVN_BIN, {"--floppies", "0", "--drive", "B=" + floppy, "/bx"}, "");
  // Running out of keys proves that the program got past the drive check and waited for input. The
  // switch was given in lower case with a letter after it, and still counts.
  EXPECT_EQ(kept.status, kScriptDry) << kept.err;
}

TEST(Startup, MachineRefusesBadOptionsBeforeTheProgramStarts) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--memory", "lots"},
      {"--memory", "100"},  // too small to load the program at all
      {"--dos", "two"},
      {"--drive", "C=/no/such/directory"},
      {"--clock", "yesterday"},
      {"--video-mode", "99"},
      {"--dump", "/nonexistent/dir/out.txt"},  // run_headless's own --dump comes first
      {"--dump", ""},
      {"--dump-attrs", "/nonexistent/dir/attrs.txt"},
      {"--start", "C"},
      {"--start", "Q:\\"},               // no such drive
      {"--start", "C:\\NO\\SUCH\\DIR"},  // no such directory
  };
  for (const std::vector<std::string>& args : bad) {
    // This calls run_headless directly, not tvn(), so no C= drive is added and the options under
    // test stand alone.
    const RunResult r = run_headless(TVN_BIN, args, "");
    EXPECT_EQ(r.status, 64) << args[0];
    // Exactly one newline means a single complete line of message, without a usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.screen.empty()) << args[0] << ": the program must not have run";
  }
}

TEST(Startup, StartsWhereTheMachineOptionPutsDos) {
  const std::string dir = testing_support::make_temp_dir("start");
  std::filesystem::create_directories(dir + "/sub/deeper");
  // The host directories are in lower case while the option mixes cases; the path line must show
  // the DOS form, D:\SUB\DEEPER, with the drive letter in upper case.
  const RunResult sub =
      run_headless(TVN_BIN, {"--drive", "D=" + dir, "--start", "d:\\SUB\\DEEPER"}, "");
  ASSERT_EQ(sub.screen.size(), 25u) << sub.err;
  // The blanks after the path are part of the check: 13 columns of label, 13 of path and 4 blanks
  // make 30, so a longer path would fail.
  EXPECT_EQ(sub.screen[3].substr(0, 30), "   PATH   >> D:\\SUB\\DEEPER    ");
  // A bare "E:" is accepted and means the root, whereas "C" without its colon is refused in the
  // test above.
  const RunResult root = run_headless(TVN_BIN, {"--drive", "E=" + dir, "--start", "E:"}, "");
  ASSERT_EQ(root.screen.size(), 25u) << root.err;
  EXPECT_EQ(root.screen[3].substr(0, 17), "   PATH   >> E:\\ ");
}

TEST(Startup, VersionAndHelpEndBeforeTheProgramStarts) {
  for (const char* option : {"--version", "--help", "-V", "-h"}) {
    const RunResult r = run_headless(TVN_BIN, {option}, "");
    EXPECT_EQ(r.status, 0) << option << r.err;
    EXPECT_TRUE(r.screen.empty()) << option;
  }
  // These cases go through a shell to read standard output itself. Standard error is discarded, so
  // help text written there would fail the comparison.
  struct Case {
    std::string command;
    const char* starts;
    bool lists_machine_options;
  };
  const Case cases[] = {
      {std::string(TVN_BIN) + " -h", "usage: tvn [MACHINE OPTIONS] [/B] [/Nletters]\n", true},
      {std::string(TVN_BIN) + " --mono --help", "usage: tvn [MACHINE OPTIONS]", true},
      {std::string(TVN_BIN) + " -V", "tvn 1.", false},
      {std::string(TVNFLAG_BIN) + " --help", "usage: tvnflag DRIVE...\nMarks the drives", false},
      {std::string(TVSTART_BIN) + " -h", "usage: tvstart [MACHINE OPTIONS]\nTVSTART", true},
      {std::string(TVCOLOR_BIN) + " -h", "usage: tvcolor [MACHINE OPTIONS]\nTVCOLOR", true},
  };
  for (const Case& c : cases) {
    const auto [out, status] = testing_support::run_shell(c.command + " 2>/dev/null");
    EXPECT_EQ(status, 0) << c.command;
    EXPECT_EQ(out.substr(0, std::string_view(c.starts).size()), c.starts) << out;
    // Compared in both directions: programs that take machine options must list them, and
    // tvnflag's help and the version line must not.
    EXPECT_EQ(out.find("--drive X=PATH") != std::string::npos, c.lists_machine_options) << out;
  }
}

// A dump that fails at the end must not look like the headless run's normal end.
TEST(Startup, DumpThatCannotBeWrittenGivesItsOwnStatus) {
  // On Linux /dev/full can be opened but every write to it fails. The unwritable paths tested
  // earlier are refused before the program starts; this one gets past that point and fails when
  // the dump is written.
  const RunResult r = run_headless(TVN_BIN, {"--dump", "/dev/full"}, "");
  EXPECT_EQ(r.status, 74) << r.err;
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
}

// Control bytes from a key script or an option never reach the terminal raw in a message.
TEST(Startup, MessagesShowControlBytesEscaped) {
  // A terminal control sequence that sets the window title, from ESC to BEL, with printable text
  // in between.
  const std::string osc = "\x1b]0;owned\x07";
  // The same bytes arrive by two routes, as part of an unknown key name and as a bad option value,
  // and both messages must escape them.
  const RunResult from_script = run_headless(TVN_BIN, {}, "Bogus" + osc + "\n");
  const RunResult from_option = run_headless(TVN_BIN, {"--memory", osc}, "");
  for (const RunResult* r : {&from_script, &from_option}) {
    EXPECT_EQ(r->status, 64) << r->err;
    EXPECT_EQ(r->err.find('\x1b'), std::string::npos) << r->err;
    EXPECT_EQ(r->err.find('\x07'), std::string::npos) << r->err;
    // The doubled backslashes stand for the literal characters \x1b and \x07. This check also
    // fails a message that merely drops the bytes, which the two checks before it would accept.
    EXPECT_NE(r->err.find("\\x1b]0;owned\\x07"), std::string::npos) << r->err;
  }
}

}  // namespace

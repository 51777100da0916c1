// TVN headless with real child processes: the DOS command line (commands, recall, file-name keys,
// the shell), the editor, the quit dialog in each of its ways with the directory it leaves the
// user in, and the drive change flags that TVNFLAG sets from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "config/config_file.h"
#include "pc/drives/host/host_drive.h"
#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunExtras;
using testing_support::RunResult;
using testing_support::write_file;

constexpr int kScriptDry = 3;
constexpr const char* kQuestionTop = "Press ESC to return to TARVO without rescanning the";
constexpr const char* kQuestionBottom = "current directory, any other key to return and rescan.";

bool starts(const std::string& line, const std::string& text) {
  return line.rfind(text, 0) == 0;
}

bool screen_has(const RunResult& r, const std::string& text) {
  return join(r.screen).find(text) != std::string::npos;
}

void make_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// A drive C: of its own for each test, and TVN run on it.
class Commands : public testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("c");
    write_file(c + "/REPORT.TXT", "the report\n");
  }

  RunResult tvn(const std::string& keys, RunExtras extras = {}, std::vector<std::string> args = {},
                const std::string& program = listing::tvn_without_log_files()) {
    std::vector<std::string> all = {"--drive", "C=" + c};
    all.insert(all.end(), args.begin(), args.end());
    extras.env.push_back("PATH=" + fs::path(TVNFLAG_BIN).parent_path().string() + ":/usr/bin:/bin");
    return run_headless(program, all, keys, "", extras);
  }

  std::string c;
};

// Letters of the code page typed at the command line reach the shell as their UTF-8 characters.
TEST_F(Commands, CodePageLettersOfACommandReachTheShellInUtf8) {
  const RunResult r = tvn("F6 \"echo naïve año café > MADE.TXT\" Enter");
  EXPECT_EQ(read_file(c + "/MADE.TXT"), "naïve año café\n") << join(r.screen);
}

TEST_F(Commands, ShellCommandRunsInTheListedDirectoryAndTheRescanShowsItsFile) {
  fs::create_directory(c + "/WORK");
  // Into WORK (the directory comes first in the host's order? find it with "+"), then F6.
  RunResult r = tvn("+ F5 F6 \"echo hi > MADE.TXT\" Enter");
  EXPECT_EQ(read_file(c + "/WORK/MADE.TXT"), "hi\n");
  // The command's output stays on the screen above the question.
  EXPECT_TRUE(starts(r.screen[23], kQuestionTop)) << join(r.screen);
  EXPECT_TRUE(starts(r.screen[24], kQuestionBottom));

  // Any key but ESC rereads the directory: the new file is listed; ESC ends the command line
  // and the main screen is back as it was.
  r = tvn("+ F5 F6 \"echo hi > MADE.TXT\" Enter Enter Esc");
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_TRUE(screen_has(r, "MADE    .TXT")) << join(r.screen);
  EXPECT_TRUE(starts(r.screen[15], " F3- Chg Drive  F4- Prev Dir  ")) << join(r.screen);
  EXPECT_TRUE(starts(r.screen[3], "   PATH   >> C:\\WORK")) << join(r.screen);
  EXPECT_TRUE(starts(r.screen[0], "Directory  Tag  View"));
}

TEST_F(Commands, CommandLineShowsItsPromptAndLegendAndEscLeavesAllAsItWas) {
  const RunResult prompt = tvn("F6");
  EXPECT_TRUE(starts(prompt.screen[3], "C>")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[14], " F1- Help       F2- File Name ")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[15], " F3- Prev Cmd   F4- File Ext  ")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[16], " F5-            F6- Fname.Ext ")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[17], " F7-            F8- Go To DOS ")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[18], " F9-           F10-           ")) << join(prompt.screen);
  EXPECT_TRUE(starts(prompt.screen[19], "                              ")) << join(prompt.screen);
  // The prompt row is in the highlight class.
  EXPECT_EQ(prompt.attrs[3].substr(0, 8), "70707070");

  const RunResult before = tvn("");
  const RunResult after = tvn("F6 Esc");
  EXPECT_EQ(join(after.screen), join(before.screen));
  EXPECT_EQ(join(after.attrs), join(before.attrs));
  const RunResult empty = tvn("F6 Enter");
  EXPECT_EQ(join(empty.screen), join(before.screen));
}

TEST_F(Commands, PreviousCommandIsRecalledAndNamesAreTypedQuotedWhereTheShellWouldReadThem) {
  // F3 brings back the last command: the line is appended twice.
  tvn("F6 \"echo run >> LOG.TXT\" Enter Esc F3 Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/LOG.TXT"), "run\nrun\n");

  fs::remove(c + "/LOG.TXT");
  // F6 types the highlighted name, F2 its name, F4 its extension, each with a blank.
  tvn("F6 \"echo \" F2 F4 F6 \"> NAMES.TXT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/NAMES.TXT"), "REPORT .TXT REPORT.TXT\n");

  // A name that holds characters the shell would read is typed quoted: the command stays as the
  // user meant it.
  fs::remove(c + "/REPORT.TXT");
  fs::remove(c + "/NAMES.TXT");
  write_file(c + "/A$(X).TXT", "x");
  tvn("F6 \"echo \" F6 \"> QUOTED.OUT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/QUOTED.OUT"), "A$(X).TXT\n");
}

// On a host drive the keys type the host's own name, which the shell finds, where the DOS name
// is an alias; a name too long for the rest of the line is typed in its DOS form.
TEST_F(Commands, FileNameKeysTypeTheHostNameOfAnAliasedEntry) {
  fs::remove(c + "/REPORT.TXT");
  write_file(c + "/Quarterly report.text", "q\n");
  tvn("F6 \"cat \" F6 \"> CAT.OUT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/CAT.OUT"), "q\n");
  fs::remove(c + "/CAT.OUT");
  tvn("F6 \"echo \" F2 F4 \"> PARTS.OUT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/PARTS.OUT"), "Quarterly report .text\n");

  fs::remove(c + "/Quarterly report.text");
  fs::remove(c + "/PARTS.OUT");
  const std::string longest(120, 'x');
  write_file(c + "/" + longest + ".txt", "l\n");
  tvn("F6 \"echo \" F6 \"> LONG.OUT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/LONG.OUT"), "XXXXX~ER.TXT\n");
}

TEST_F(Commands, F8OpensAShellThatExitReturnsFrom) {
  RunExtras shell;
  shell.input = "echo in-shell > SHELL.TXT\nexit\n";
  shell.env = {"SHELL=/bin/sh"};
  RunResult r = tvn("F6 F8", shell);
  EXPECT_EQ(read_file(c + "/SHELL.TXT"), "in-shell\n");
  EXPECT_TRUE(starts(r.screen[0], "Type 'EXIT' to return to TARVO.")) << join(r.screen);
  EXPECT_TRUE(starts(r.screen[23], kQuestionTop)) << join(r.screen);

  // After the shell the command line ends: ESC is back at the main menu and F10 F10 quits.
  r = tvn("F6 F8 Esc F10 F10", shell);
  EXPECT_EQ(r.status, 0) << r.err << join(r.screen);
}

TEST_F(Commands, ProgramThatCannotRunIsReportedAndTvnGoesOn) {
  RunExtras extras;
  extras.env = {"COMSPEC=/no/such/shell"};
  const RunResult r = tvn("F6 \"echo x\" Enter", extras);
  EXPECT_TRUE(screen_has(r, "Error Executing")) << join(r.screen);
  EXPECT_TRUE(screen_has(r, "Path (or file) not available")) << join(r.screen);
  const RunResult after = tvn("F6 \"echo x\" Enter Space Esc F10 F10", extras);
  EXPECT_EQ(after.status, 0) << after.err << join(after.screen);
}

TEST_F(Commands, CommandsThatNeedFilesAreRefusedInAnEmptyDirectory) {
  const auto refused = [](const RunResult& r) {
    return screen_has(r, "No Files In Directory") &&
           screen_has(r, "That command won't work when there are no files");
  };
  fs::remove(c + "/REPORT.TXT");
  for (const char* keys : {"I", "E", "a", "T", "V", "Right Right Enter"}) {
    EXPECT_TRUE(refused(tvn(keys))) << keys;
  }
  for (const char* keys : {"C", "P", "D", "F", "S", "X"}) EXPECT_FALSE(refused(tvn(keys))) << keys;
  // Any key ends the message; the loop goes on.
  EXPECT_EQ(tvn("I Space F10 F10").status, 0);
  write_file(c + "/FILE.TXT", "x");
  EXPECT_FALSE(refused(tvn("I")));
}

TEST_F(Commands, EditorGetsTheHighlightedFileOrNone) {
  // The editor stand-in records its arguments and directory; a copy of TVN.EXE names it.
  const std::string tools = make_temp_dir("tools");
  make_script(tools + "/ED.SH", "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } >> " +
                                    tools + "/EDITED.TXT\n");
  write_file(tools + "/TVN.EXE", read_file(listing::tvn_without_log_files()));
  chmod((tools + "/TVN.EXE").c_str(), 0755);
  {
    auto m = test::make_machine({}, {{'C', pc::make_host_drive(tools)}});
    config::FieldArea image;
    config::BlockLocation where;
    ASSERT_EQ(config::read_configuration(m->dos(), "TVN.EXE", image, where),
              config::FileError::kNone);
    std::strcpy(reinterpret_cast<char*>(image + config::field::kEditorPath), "D:\\ED.SH");
    ASSERT_EQ(config::write_configuration(m->dos(), "TVN.EXE", image), config::FileError::kNone);
  }
  const std::string edited = tools + "/EDITED.TXT";
  tvn("F9 Esc Alt-F9 Esc", {}, {"--drive", "D=" + tools}, tools + "/TVN.EXE");
  EXPECT_EQ(read_file(edited), "1\n" + c + "/REPORT.TXT\n" + c + "\n0\n" + c + "\n");

  // An empty directory: no file to pass.
  fs::remove(edited);
  fs::remove(c + "/REPORT.TXT");
  tvn("F9 Esc", {}, {"--drive", "D=" + tools}, tools + "/TVN.EXE");
  EXPECT_EQ(read_file(edited), "0\n" + c + "\n");
}

TEST_F(Commands, QuitLeavesTheUserInTheChosenDirectory) {
  fs::remove(c + "/REPORT.TXT");
  fs::create_directory(c + "/SUB");
  struct Case {
    const char* keys;
    int status;
    const char* directory;  // relative to C:, or null when nothing is written
  };
  const Case cases[] = {
      {"F5 F10 F10", 0, ""},
      {"F5 Q F10", 0, ""},
      {"F5 Ctrl-Break F10", 0, ""},
      {"F5 F10 C", 0, "/SUB"},
      {"F5 F10 c", 0, "/SUB"},
      {"F5 F10 Enter Enter", 0, "/SUB"},
      {"F5 F10 Enter C", 0, "/SUB"},
      {"F5 F10 Enter O", 0, ""},
      {"F5 F10 Enter F10", 0, ""},
      {"F5 F10 x y F10", 0, ""},  // other keys are not answers
      {"F5 F10 Esc", kScriptDry, nullptr},
      {"F5 F10 Enter Esc", kScriptDry, nullptr},
  };
  for (const Case& k : cases) {
    const std::string last = make_temp_dir("last") + "/dir";
    RunExtras extras;
    extras.env = {std::string("TVN_LASTDIR=") + last};
    const RunResult r = tvn(k.keys, extras);
    EXPECT_EQ(r.status, k.status) << k.keys << r.err;
    if (k.directory) {
      EXPECT_EQ(read_file(last), c + k.directory) << k.keys;
    } else {
      EXPECT_FALSE(fs::exists(last)) << k.keys;
      EXPECT_TRUE(screen_has(r, "SUB")) << k.keys << join(r.screen);
    }
  }
}

TEST_F(Commands, ShellFunctionFollowsTheDirectoryTvnLeftDosIn) {
  fs::remove(c + "/REPORT.TXT");
  fs::create_directory(c + "/two words");
  const std::string work = make_temp_dir("fn");
  write_file(work + "/keys", "F5 F10 C");
  const std::string script = ". '" + std::string(TESTS_DIR) + "/../tools/tvn.sh'; cd '" + c +
                             "' && tvn --keys '" + work + "/keys' --dump /dev/null; echo $? > '" +
                             work + "/status'; pwd > '" + work + "/pwd'";
  const std::string command = "TVN_BIN='" + std::string(TVN_BIN) + "' XDG_STATE_HOME='" + work +
                              "/state' sh -c \"" + script + "\" </dev/null 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(work + "/status"), "0\n");
  EXPECT_EQ(read_file(work + "/pwd"), c + "/two words\n");
}

TEST_F(Commands, QuitDialogsShowTheirTextsAndDirectories) {
  fs::create_directory(c + "/SUB");
  RunResult r = tvn("F10");
  EXPECT_TRUE(screen_has(r, "F10 - Quit TARVO II")) << join(r.screen);
  EXPECT_TRUE(screen_has(r, "Press F10 again to quit, or RETURN for options"));
  EXPECT_NE(r.screen[13].find("Press ESC to return to TARVO II"), std::string::npos);
  r = tvn("+ F5 F10 Enter");
  EXPECT_TRUE(screen_has(r, "Select current directory by pressing O for Original"));
  EXPECT_TRUE(screen_has(r, "RETURN or C for Current:"));
  EXPECT_NE(r.screen[13].find("(O)riginal: C:\\ "), std::string::npos) << join(r.screen);
  EXPECT_NE(r.screen[15].find("(C)urrent:  C:\\SUB "), std::string::npos) << join(r.screen);
  EXPECT_NE(r.screen[17].find("Press ESC to return to TARVO "), std::string::npos);
}

TEST_F(Commands, TvnflagFromTheCommandLineMarksDrivesThroughTheStub) {
  // Found on TVN's PC: it exits with 0, twice in one command (each gives its memory back).
  tvn("F6 \"tvnflag C && tvnflag d: && echo found > FOUND.TXT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/FOUND.TXT"), "found\n");
  // Bad letters change nothing and say so.
  tvn("F6 \"tvnflag 1 2> ERR.TXT || echo $? > CODE.TXT\" Enter Esc Esc");
  EXPECT_EQ(read_file(c + "/CODE.TXT"), "2\n");
  EXPECT_NE(read_file(c + "/ERR.TXT").find("'1' is no drive letter"), std::string::npos);
  // TVN went on with its Work segment after each run: it quits normally.
  const RunResult r = tvn("F6 \"tvnflag C\" Enter Esc \"tvnflag C\" Enter Esc Esc F10 F10");
  EXPECT_EQ(r.status, 0) << r.err << join(r.screen);
  // Outside TVN there is no stub to find.
  const RunResult alone = run_headless(TVNFLAG_BIN, {}, "", c);
  EXPECT_EQ(run_headless(TVNFLAG_BIN, {"C"}, "").status, 1);
  EXPECT_EQ(alone.status, 2);
}

// A command that adds files to a disk image: TVN reads the disk afresh wherever it looks next,
// in the directory it was in, in its parent and at the root (the parents' sectors were cached).
TEST_F(Commands, FilesACommandAddsToAnImageAreListedInEveryDirectoryAfterIt) {
  const std::string dir = make_temp_dir("changed-image");
  const std::string base = listing::make_image(dir, "-F 12", 720);
  ASSERT_TRUE(listing::mmd(base, "/DOS") && listing::mmd(base, "/DOS/UTIL"));
  ASSERT_TRUE(listing::mcopy(base, {listing::host_file(dir + "/old", "OLD.TXT", 3)}, "/DOS/UTIL"));
  for (const char* name : {"NEW.TXT", "ROOTNEW.TXT", "HERE.TXT"}) listing::host_file(dir, name, 5);
  const std::string image = dir + "/work.img";
  auto mcopy = [&](const char* file, const char* to) {
    return listing::mtools(image, "mcopy", listing::quote(dir + "/" + file) + " ::" + to);
  };
  make_script(dir + "/add.sh", mcopy("NEW.TXT", "/DOS/") + " && " + mcopy("ROOTNEW.TXT", "/") +
                                   " && " + mcopy("HERE.TXT", "/DOS/UTIL/") + "\n");
  const std::string in_util_after_the_command =
      "F3 \"A\" + F5 + F5 F6 \"" + dir + "/add.sh\" Enter Enter Esc";
  struct Case {
    const char* then;
    const char* path;
    std::vector<const char*> listed;
  };
  const Case cases[] = {
      {"", "A:\\DOS\\UTIL", {"HERE    .TXT", "OLD     .TXT"}},
      {" .", "A:\\DOS", {"NEW     .TXT", "UTIL "}},
      {" . .", "A:\\", {"DOS ", "ROOTNEW .TXT"}},
      {" F3 \"A\"", "A:\\DOS\\UTIL", {"HERE    .TXT", "OLD     .TXT"}},
  };
  for (const Case& k : cases) {
    fs::copy_file(base, image, fs::copy_options::overwrite_existing);
    const RunResult r = tvn(in_util_after_the_command + k.then, {}, {"--drive", "A=" + image});
    EXPECT_TRUE(starts(r.screen[3], std::string("   PATH   >> ") + k.path)) << join(r.screen);
    for (const char* name : k.listed) EXPECT_TRUE(screen_has(r, name)) << name << join(r.screen);
    EXPECT_TRUE(listing::shell("fsck.fat -n " + listing::quote(image))) << k.then;
  }
}

}  // namespace

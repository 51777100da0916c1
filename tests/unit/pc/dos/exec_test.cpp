// EXEC (4B00h) with real child processes: the program path, the command tail as arguments and
// as a command for the interpreter, host paths for DOS files, the child's directory and
// environment, return codes, refusals, and the description a child of this machine joins by.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pc/dos/dos.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/mount.h"
#include "pc/machine_join.h"
#include "support/test_machine.h"

namespace {

namespace err = pc::err;
using pc::FarPtr;

// The parameter block, the tail and the environment sit at fixed places in guest memory, above the
// test's own program: the block at 3000:0000, the tail 20h bytes into the same segment and the
// environment at 3100:0000.
constexpr uint16_t kBlockSeg = 0x3000;
constexpr uint16_t kTailOffset = 0x0020;
constexpr uint16_t kEnvSeg = 0x3100;

// Records its arguments (one a line, after their count) and its directory.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/record.txt\"\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"$out\"\n";

// Each test gets a temporary host directory as C: and a process that has given back its spare
// memory, which EXEC needs before it can start a child. The child is a real host process, so
// results are read back from files it leaves in that directory.
class DosExec : public testing::Test {
 protected:
  void SetUp() override {
    m = test::make_machine({}, {{'C', pc::make_host_drive(c.path())}});
    const pc::ProgramInfo info{"TEST.EXE", 0x0100, 0x0200};
    ASSERT_TRUE(m->create_process(info, {}));
    uint16_t largest = 0;  // a program gives back what it does not need before it runs another
    ASSERT_EQ(m->dos().resize(m->psp_segment(), info.load_paragraphs, largest), err::kNone);
    script("rec.sh", kRecorder);
    // COMSPEC names the recorder itself, so a test that runs rec.sh runs the command interpreter
    // and sees how /C is translated.
    set_environment({"COMSPEC=" + c / "rec.sh", "PATH=/usr/bin:/bin"});
  }

  void script(const std::string& name, const std::string& text) {
    c.write(name, text);
    // EXEC refuses a file without execute permission with access denied, so the mode is set before
    // a script can be run.
    chmod((c / name).c_str(), 0755);
  }

  // Lays out a DOS environment block: strings that each end in a zero, then one more zero. The
  // memset supplies all the zeros, so only the text is copied; a string of 6 characters puts the
  // next one at offset 7. The strings must fit in 1000h bytes with the last zero.
  void set_environment(const std::vector<std::string>& strings) {
    uint8_t* env = m->memory().at(kEnvSeg, 0);
    std::memset(env, 0, 0x1000);
    size_t at = 0;
    for (const std::string& s : strings) {
      std::memcpy(env + at, s.data(), s.size());
      at += s.size() + 1;
    }
  }

  // Calls EXEC as a DOS program would, through a parameter block in guest memory, and returns the
  // DOS error or 0. A tail of up to 222 characters stays within the 100h bytes cleared here; an
  // env_seg of 0 asks for the caller's own environment.
  uint16_t exec(const std::string& path, const std::string& tail, uint16_t env_seg = kEnvSeg) {
    uint8_t* block = m->memory().at(kBlockSeg, 0);
    std::memset(block, 0, 0x100);
    pc::store16(block + pc::exec_block::kEnvironment, env_seg);
    // A far pointer is stored offset first, then segment.
    pc::store16(block + pc::exec_block::kTail, kTailOffset);
    pc::store16(block + pc::exec_block::kTail + 2, kBlockSeg);
    uint8_t* t = block + kTailOffset;
    // The tail is a count, the text and a carriage return that the count leaves out: "/cls"
    // becomes 04h, the four characters, 0Dh.
    t[0] = uint8_t(tail.size());
    std::memcpy(t + 1, tail.data(), tail.size());
    t[1 + tail.size()] = 0x0D;
    return m->dos().exec(path.c_str(), FarPtr{kBlockSeg, 0});
  }

  // The recorder's lines: count, arguments, directory.
  std::vector<std::string> record() {
    // The list is empty when no child has run. The recorder overwrites its file at each run, so a
    // refused EXEC would leave the lines of the run before; callers assert success first.
    std::vector<std::string> lines;
    std::ifstream in(c / "record.txt");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Declared before the machine, so it is destroyed after it and the directory outlives the drive
  // that uses it.
  test::TempDir c;
  std::unique_ptr<pc::Machine> m;
};

TEST_F(DosExec, TailBecomesArgumentsWithDosFilesAsHostPaths) {
  c.write("Report.txt", "x");
  c.mkdir("sub");
  struct Case {
    const char* program;
    const char* tail;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      // Split at blanks and tabs; DOS names of existing files and directories become host paths;
      // switches and host paths stay; other words stay.
      {"C:\\REC.SH",
       " one  REPORT.TXT\t/x sub nofile.txt ",
       {"one", c / "Report.txt", "/x", c / "sub", "nofile.txt"}},
      {"rec.sh", "c:report.txt", {c / "Report.txt"}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(exec(k.program, k.tail), err::kNone) << k.program;
    // For the second case this gives "1", the host path of Report.txt and the host directory of
    // C:, because DOS's current directory is still the root.
    std::vector<std::string> want = {std::to_string(k.args.size())};
    want.insert(want.end(), k.args.begin(), k.args.end());
    want.push_back(c.path());
    EXPECT_EQ(record(), want) << k.tail;
  }
  // A host path names the program directly; the child starts in DOS's current directory.
  ASSERT_EQ(m->dos().change_directory("C:\\SUB"), err::kNone);
  // The tail is resolved against C:\SUB, so "..\REPORT.TXT" leads to the file in the root, while
  // the child's own directory is the host's sub.
  ASSERT_EQ(exec(c / "rec.sh", "..\\REPORT.TXT"), err::kNone);
  EXPECT_EQ(record(), (std::vector<std::string>{"1", c / "Report.txt", c / "sub"}));
}

TEST_F(DosExec, InterpreterTakesSlashCAsCommandAndEmptyTailAsShell) {
  struct Case {
    const char* tail;
    std::vector<std::string> args;
  };
  // What follows /C, in either case and with or without blanks before it, is passed on as one
  // argument after "-c": leading blanks go, a trailing blank stays. A blank tail gives no
  // arguments at all, and a tail without /C is split as for other programs.
  const Case cases[] = {
      {"/cecho hi > out", {"-c", "echo hi > out"}},
      {"  /C  dir *.* ", {"-c", "dir *.* "}},
      {"", {}},
      {"   ", {}},
      {"script.bat x", {"script.bat", "x"}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(exec(c / "rec.sh", k.tail), err::kNone) << k.tail;
    std::vector<std::string> want = {std::to_string(k.args.size())};
    want.insert(want.end(), k.args.begin(), k.args.end());
    want.push_back(c.path());
    EXPECT_EQ(record(), want) << k.tail;
  }
  // The same file under its DOS name is the interpreter too.
  ASSERT_EQ(exec("C:\\REC.SH", "/cls"), err::kNone);
  EXPECT_EQ(record(), (std::vector<std::string>{"2", "-c", "ls", c.path()}));
}

TEST_F(DosExec, RealShellRunsTheCommandInTheCurrentDirectory) {
  // The interpreter must be the program that is run, so COMSPEC changes along with it. No PATH is
  // needed, as echo is built into the shell.
  set_environment({"COMSPEC=/bin/sh"});
  c.mkdir("work");
  ASSERT_EQ(m->dos().change_directory("C:\\WORK"), err::kNone);
  ASSERT_EQ(exec("/bin/sh", "/cecho hi > made.txt"), err::kNone);
  // The redirection has a relative name, so the file lands in work only if the child was started
  // there.
  EXPECT_EQ(c.read("work/made.txt"), "hi\n");
  EXPECT_EQ(m->dos().child_return_code(), 0);
}

TEST_F(DosExec, ReturnCodesComeBackThrough4Dh) {
  struct Case {
    const char* command;
    uint16_t code;
  };
  // The low byte is the exit code and the high byte tells how the child ended. 300 does not fit a
  // byte and comes back as 44; SIGTERM is 15 and gives 143 with a high byte of 0. "$$" is the
  // shell's own process number, so the child ends itself.
  const Case cases[] = {
      {"exit 0", 0x0000},
      {"exit 7", 0x0007},
      {"exit 300", 300 & 0xFF},
      {"kill -INT $$", 0x0100},          // the Ctrl-C end
      {"kill -TERM $$", 128 + SIGTERM},  // any other signal
  };
  set_environment({"COMSPEC=/bin/sh"});
  for (const Case& k : cases) {
    ASSERT_EQ(exec("/bin/sh", std::string("/c") + k.command), err::kNone) << k.command;
    EXPECT_EQ(m->dos().child_return_code(), k.code) << k.command;
  }
}

TEST_F(DosExec, RefusesWhatCannotRunWithDosErrors) {
  c.write("plain.txt", "not a program");
  c.mkdir("dir");
  struct Case {
    const char* path;
    uint16_t error;
  };
  // A missing last name is file not found and a missing directory before it is path not found, but
  // a host path reports file not found for both.
  const Case cases[] = {
      {"C:\\MISSING.EXE", err::kFileNotFound},  {"/no/such/program", err::kFileNotFound},
      {"C:\\NODIR\\X.EXE", err::kPathNotFound}, {"Q:\\X.EXE", err::kInvalidDrive},
      {"C:\\PLAIN.TXT", err::kAccessDenied},  // no execute permission
      {"C:\\DIR", err::kAccessDenied},          {"", err::kFileNotFound},
  };
  for (const Case& k : cases) EXPECT_EQ(exec(k.path, ""), k.error) << k.path;
  const std::string plain = c / "plain.txt";
  EXPECT_EQ(exec(plain, ""), err::kAccessDenied);
  // Executable but no format the host knows.
  c.write("bad.exe", std::string("MZ\x90\x00\x03", 5));
  // With the execute bit set the permission check passes, so the refusal comes from the format.
  chmod((c / "bad.exe").c_str(), 0755);
  EXPECT_EQ(exec("C:\\BAD.EXE", ""), err::kBadFormat);
}

TEST_F(DosExec, ProgramOnADiskImageRunsFromAPrivateCopy) {
  const std::string img = c / "f.img";
  const std::string tmp = c / "tmp";
  std::filesystem::create_directories(tmp);
  // The program records where it ran from and whether it could be executed there.
  c.write("p.sh", "#!/bin/sh\n[ -x \"$0\" ] && echo \"$0\" > " + c / "ran.txt" + "\nexit 7\n");
  c.write("x.exe", "x\n");
  ASSERT_EQ(system(("mkfs.fat -C " + img + " 360 >/dev/null && mcopy -i " + img + " " + c / "p.sh" +
                    " ::/P.COM && mcopy -i " + img + " " + c / "x.exe" + " ::/X.EXE")
                       .c_str()),
            0);
  std::string why;
  m->dos().mount(0, pc::make_image_drive({img}, {}, why));
  // Private copies go below TMPDIR, so this directory can be checked for leftovers at the end. The
  // checks up to unsetenv are EXPECTs: a failed ASSERT would return early and leave the variable
  // set for later tests.
  setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_EQ(exec("A:\\P.COM", ""), err::kNone);
  EXPECT_EQ(m->dos().child_return_code(), 7);
  const std::string ran = c.read("ran.txt");
  // rfind with position 0 can only match at the start, which makes it a prefix test.
  EXPECT_EQ(ran.rfind(tmp + "/tvn-exec-", 0), 0u) << ran;
  // What the host cannot run, and what is not there; no copy is left behind.
  EXPECT_EQ(exec("A:\\X.EXE", ""), err::kBadFormat);
  EXPECT_EQ(exec("A:\\NONE.EXE", ""), err::kFileNotFound);
  unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// What a command line wrote on its standard output, and its exit status.
std::pair<std::string, int> run_shell_text(const std::string& command) {
  std::string text;
  FILE* f = popen(command.c_str(), "r");
  for (int ch; f && (ch = fgetc(f)) != EOF;) text += char(ch);
  return {text, f ? pclose(f) : -1};
}

// An editor given a file of a disk image edits that file: it gets a private copy, and what it
// wrote there is the image file's new content. A change that DOS refuses (a read-only file) or
// that the medium has no room for leaves the image file as it was and the copy in place.
// Nothing lands in the directory the child starts in.
TEST_F(DosExec, AFileOfADiskImageIsGivenAsACopyAndWhatTheChildWroteGoesBack) {
  const std::string img = c / "f.img";
  const std::string tmp = c / "tmp";
  std::filesystem::create_directories(tmp);
  script("append.sh", "#!/bin/sh\necho \"$1\" > " + c / "arg.txt" + "\necho added >> \"$1\"\n");
  script("grow.sh", "#!/bin/sh\nhead -c 400000 /dev/zero >> \"$1\"\n");
  c.write("file.txt", "old\n");
  ASSERT_EQ(system(("mkfs.fat -C " + img + " 360 >/dev/null && mcopy -i " + img + " " +
                    c / "file.txt" + " ::/FILE.TXT && mcopy -i " + img + " " + c / "file.txt" +
                    " ::/RO.TXT && mattrib -i " + img + " +r ::/RO.TXT")
                       .c_str()),
            0);
  std::string why;
  m->dos().mount(0, pc::make_image_drive({img}, {}, why));
  m->dos().select_disk(0);
  setenv("TMPDIR", tmp.c_str(), 1);
  struct Case {
    const char* program;
    const char* name;
    const char* content;  // of the image file afterwards
    bool copy_kept;
  };
  const Case cases[] = {
      {"append.sh", "FILE.TXT", "old\nadded\n", false},
      {"append.sh", "RO.TXT", "old\n", true},
      {"grow.sh", "FILE.TXT", "old\nadded\n", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.program) + " " + k.name);
    for (const auto& e : std::filesystem::directory_iterator(tmp)) std::filesystem::remove(e);
    c.write("arg.txt", "");
    ASSERT_EQ(exec(c / k.program, k.name), err::kNone);
    if (std::string(k.program) == "append.sh") {
      EXPECT_EQ(c.read("arg.txt").rfind(tmp + "/tvn-exec-", 0), 0u) << c.read("arg.txt");
    }
    const auto [out, status] = run_shell_text("mtype -i " + img + " ::/" + k.name);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, k.content);
    EXPECT_EQ(std::filesystem::is_empty(tmp), !k.copy_kept);
    EXPECT_FALSE(std::filesystem::exists(c / k.name));
  }
  unsetenv("TMPDIR");
  EXPECT_EQ(system(("fsck.fat -n " + img + " >/dev/null").c_str()), 0);
}

TEST_F(DosExec, WithoutFreeMemoryNothingRuns) {
  uint16_t seg = 0, largest = 0;
  // This request is too large to succeed; it is made for the size of the largest free block, which
  // comes back in largest.
  m->dos().allocate(0xFFFF, seg, largest);
  // Leaves 20h paragraphs, 512 bytes, which is too little for a child.
  ASSERT_EQ(m->dos().allocate(uint16_t(largest - 0x20), seg, largest), err::kNone);
  EXPECT_EQ(exec(c / "rec.sh", "x"), err::kNotEnoughMemory);
  EXPECT_FALSE(c.exists("record.txt"));
  // The same call succeeds once the block is free, so memory alone was the reason for the refusal.
  m->dos().free(seg);
  EXPECT_EQ(exec(c / "rec.sh", "x"), err::kNone);
}

TEST_F(DosExec, ChildEnvironmentIsDosBlockWithTheJoinDescription) {
  script("env.sh", "#!/bin/sh\nenv > \"$(dirname \"$0\")/env.txt\"\n");
  // Two of these strings must not reach the child: the exit directory is dropped and the old join
  // description gives way to a new one.
  set_environment({"COMSPEC=/bin/sh", "ONLY_IN_DOS=yes",
                   std::string(pc::kExitDirectoryVariable) + "=/somewhere", "TVN_PC_JOIN=stale"});
  ASSERT_EQ(exec(c / "env.sh", ""), err::kNone);
  const std::string env = c.read("env.txt");
  EXPECT_NE(env.find("ONLY_IN_DOS=yes\n"), std::string::npos) << env;
  EXPECT_EQ(env.find(pc::kExitDirectoryVariable), std::string::npos) << env;
  const size_t at = env.find(std::string(pc::kJoinVariable) + "=");
  ASSERT_NE(at, std::string::npos) << env;
  // The value runs from behind the "=" to the end of the line, as env prints one variable a line.
  const size_t value = at + std::strlen(pc::kJoinVariable) + 1;
  pc::JoinDescription d;
  ASSERT_TRUE(pc::decode_join(env.substr(value, env.find('\n', value) - value), d));
  EXPECT_EQ(d.memory_fd, m->memory().fd());
  // Drives count from 0 here, so 2 is C:.
  EXPECT_EQ(d.current_drive, 2);
  EXPECT_EQ(env.find("stale"), std::string::npos);
  // The parent environment (segment 0) is the process's own block.
  EXPECT_EQ(exec(c / "env.sh", "", 0), err::kNone);
}

TEST(JoinDescription, SurvivesEveryByteAndRefusesDamage) {
  pc::JoinDescription d;
  d.memory_fd = 7;
  d.headless = true;
  d.current_drive = 3;
  // The arguments hold the characters most likely to upset an encoding: separators, a zero byte
  // (hence the length of 3), a byte above 7Fh and an empty string at the end.
  d.machine_args = {"--drive", "C=/tmp/a;b,c=d", "--fault", std::string("X\0\xff", 3), ""};
  d.current_directories[2] = "DOS\\UTIL";
  d.current_directories[25] = "\x80\x81";
  d.screen_lent = true;
  d.script_fd = 9;
  pc::JoinDescription back;
  ASSERT_TRUE(pc::decode_join(pc::encode_join(d), back));
  EXPECT_EQ(back.memory_fd, 7);
  EXPECT_TRUE(back.headless);
  EXPECT_EQ(back.current_drive, 3);
  EXPECT_EQ(back.machine_args, d.machine_args);
  EXPECT_EQ(back.current_directories, d.current_directories);
  EXPECT_TRUE(back.screen_lent);
  EXPECT_EQ(back.script_fd, 9);
  d.script_fd = -1;
  ASSERT_TRUE(pc::decode_join(pc::encode_join(d), back));
  EXPECT_EQ(back.script_fd, -1);

  const std::string good = pc::encode_join(d);
  // Each text differs from a good one in one way: nothing at all, another first character, one
  // character too many or too few, an extra separator. The last two keep the good text's final
  // field, so only the fields before it can be the reason for the refusal.
  for (const std::string& bad :
       {std::string(""), std::string("1") + good.substr(1), good + "0",
        good.substr(0, good.size() - 1), good + ";", "1;x;0;0;;" + good.substr(good.rfind(';') + 1),
        "1;3;0;26;;" + good.substr(good.rfind(';') + 1)}) {
    EXPECT_FALSE(pc::decode_join(bad, back)) << bad;
  }
  // A descriptor that is no machine's memory is not joined.
  EXPECT_FALSE(pc::is_machine_memory(-1));
  EXPECT_FALSE(pc::is_machine_memory(0));
  // The machine must stay alive here, because its memory descriptor is the one being tested.
  auto m = test::make_machine();
  EXPECT_TRUE(pc::is_machine_memory(m->memory().fd()));
}

}  // namespace

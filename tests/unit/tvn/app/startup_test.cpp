// TVN's start-up in one process: the Drive table, the command-line options, the start drive and
// the Original directory, for machines with one, two or no diskette drives.
#include <gtest/gtest.h>

#include "support/started_tvn.h"
#include "support/test_machine.h"
#include "tvn/app/program.h"

namespace {

using Started = test::StartedTvn;

// Mounts a host directory on each letter, makes `current` the current drive, loads TVN with the
// arguments and runs its start-up.
Started start(const test::TempDir& dir, const std::string& letters, int floppies, char current,
              const std::vector<std::string>& args) {
  test::TvnStart how;
  for (char l : letters) how.options.drives.push_back(pc::DriveOption{l, {dir.path()}});
  how.options.floppies = floppies;
  how.current_drive = current;
  how.args = args;
  return test::start_tvn(how);
}

std::string drive_table(const tvn::Program& p) {
  std::string t;
  for (uint8_t v : p.start.drive_table) t += char('0' + v);
  return t;
}

TEST(StartupDrives, TableOptionsAndStartDrive) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string letters;
    int floppies;
    char current;
    std::vector<std::string> args;
    std::string table;  // A to Z
    char start;
    uint8_t single_floppy_byte;
  };
  const std::string z = std::string(23, '0');
  const Case cases[] = {
      {"no arguments", "C", 0, 'C', {}, "001" + z, 'C', 0},
      {"/NC makes C a network drive", "AC", 2, 'C', {"/NC"}, "102" + z, 'C', 0},
      {"/nq names no drive", "C", 0, 'C', {"/nq"}, "001" + z, 'C', 0},
      {"/N skips what is no letter",
       "CDF",
       0,
       'C',
       {"/N1D-F"},
       "0012020" + std::string(19, '0'),
       'C',
       0},
      {"B of one floppy without /B: start on A", "AC", 1, 'B', {}, "101" + z, 'A', 0},
      // Selecting B: on one diskette drive makes the drive stand for B:, as DOS does.
      {"/bx keeps B", "AC", 1, 'B', {"/bx"}, "111" + z, 'B', 1},
      {"two floppies: /B is not looked at", "ABC", 2, 'B', {}, "111" + z, 'B', 0},
      {"B only, no diskette drives, /B: start on B",
       "B",
       0,
       'B',
       {"/B"},
       "01" + std::string(24, '0'),
       'B',
       0},
  };
  for (const Case& c : cases) {
    Started s = start(dir, c.letters, c.floppies, c.current, c.args);
    EXPECT_EQ(s.exit_code, -1) << c.what;
    // Logging onto the start drive, a host directory without a drive parameter block, marks it
    // as read through DOS.
    std::string table = c.table;
    table[size_t(c.start - 'A')] = '2';
    EXPECT_EQ(drive_table(*s.p), table) << c.what;
    EXPECT_EQ(s.p->start.start_drive, c.start) << c.what;
    EXPECT_EQ(s.m->memory().read8(pc::addr::kSingleFloppyDrive), c.single_floppy_byte) << c.what;
  }
}

TEST(StartupDrives, ArgumentsAreUpperCasedAndSplitOnBlanksAndTabs) {
  test::TempDir dir;
  Started s = start(dir, "C", 0, 'C', {"/nc\t/b", "rest"});
  ASSERT_EQ(s.p->start.argc, 4);
  EXPECT_EQ(s.p->start.argv[0], "");
  EXPECT_EQ(s.p->start.argv[1], "/NC");
  EXPECT_EQ(s.p->start.argv[2], "/B");
  EXPECT_EQ(s.p->start.argv[3], "REST");
}

TEST(StartupDrives, OriginalDirectoryIsTheStartDrivesCurrentDirectory) {
  test::TempDir dir;
  dir.mkdir("util/files");
  test::TvnStart how;
  how.options = test::drive_c(dir.path());
  how.directory = "C:\\util\\files";
  Started s = test::start_tvn(how);
  ASSERT_EQ(s.exit_code, -1);
  pc::Machine* m = s.m.get();
  tvn::Program& p = *s.p;
  EXPECT_STREQ(p.start.original_directory, "C:\\UTIL\\FILES");
  EXPECT_NE(p.start.work_segment, 0);
  // The resident stub is in place, with its signature, pointing on to the old vector.
  const pc::FarPtr stub = m->memory().vector(0x05);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->memory().at(stub)) + 4, 7), "BRANMOR");
}

TEST(StartupDrives, NoDrivesEndsTheProgramWithCodeZero) {
  test::TempDir dir;
  Started s = start(dir, "B", 0, 'B', {});
  EXPECT_EQ(s.exit_code, 0);
  // The stub is gone again.
  EXPECT_EQ(s.m->memory().vector(0x05), pc::Machine::builtin_vector(0x05));
}

}  // namespace

// DOS services end to end through a machine: searches and the DTA, handles, directories,
// drives, the drive parameter block, absolute reads and critical errors, on host directories
// and on disk images made by mkfs.fat.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <set>

#include "pc/dos/dos.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/mount.h"
#include "support/test_machine.h"

namespace {

using pc::FarPtr;
namespace err = pc::err;
namespace attr = pc::attr;

// Far addresses map to segment * 16 + offset, so the two search records sit at 0x20080 and
// 0x21000. They are well apart, and a search on one cannot overwrite the other.
constexpr FarPtr kDta{0x2000, 0x0080};
constexpr FarPtr kOtherDta{0x2100, 0x0000};
constexpr FarPtr kHandlerAt{0x3000, 0x0000};

// 2024-03-15 10:20:30 as local seconds since 1970.
constexpr int64_t kClock = 1710498030;

// Copies the zero-terminated name out of the search record, so the result stays valid when a later
// find writes the same record again. Only meaningful after a successful find on that address.
std::string record_name(pc::Machine& m, FarPtr at) {
  return std::string(reinterpret_cast<const char*>(m.memory().at(at) + pc::dta::kName));
}

class DosServices : public testing::Test {
 protected:
  // With the clock fixed, file stamps can be compared exactly. C: is the default drive afterwards,
  // which the tests with drive number 0 or relative names rely on.
  void SetUp() override {
    pc::Options o;
    o.clock = kClock;
    o.keys = "-";  // virtual time: the clock stands still unless waited on
    m = test::make_machine(
        o, {{'C', pc::make_host_drive(c.path())}, {'D', pc::make_host_drive(d.path())}});
    dos().set_dta(kDta);
  }
  pc::Dos& dos() { return m->dos(); }

  // Every name find first and next give for a pattern, on the current DTA.
  std::vector<std::string> find_all(const char* pattern, uint8_t attributes) {
    // The loop ends on whatever error comes first, so a bad path gives an empty list just as an
    // exhausted search does. Tests that care about the error call find_first themselves. The DTA
    // is asked for on each round, so the names come from the record in use.
    std::vector<std::string> out;
    for (uint16_t e = dos().find_first(pattern, attributes); e == 0; e = dos().find_next()) {
      out.push_back(record_name(*m, dos().dta()));
    }
    return out;
  }
  std::set<std::string> find_set(const char* pattern, uint8_t attributes) {
    // Host directories list their entries in no fixed order, so most comparisons go through a set.
    // A set also hides a name reported twice; use find_all where the number of results matters.
    const std::vector<std::string> v = find_all(pattern, attributes);
    return std::set<std::string>(v.begin(), v.end());
  }
  // Returns the error of create or close, 0 when both succeed. The length goes through 16 bits, so
  // content has to stay below 65536 bytes.
  uint16_t create_with(const char* path, const std::string& content) {
    uint16_t h = 0, done = 0;
    if (uint16_t e = dos().create(path, 0, h)) return e;
    dos().write(h, reinterpret_cast<const uint8_t*>(content.data()), uint16_t(content.size()),
                done);
    return dos().close(h);
  }
  // Reads in pieces of 256 bytes until a read fails or gives 0 bytes, the end of the file. A
  // failed open yields a marker text, so a missing file is told apart from an empty one.
  std::string read_all(const char* path) {
    uint16_t h = 0, done = 0;
    if (dos().open(path, 0, h)) return "<no file>";
    std::string s;
    uint8_t buf[256];
    while (dos().read(h, buf, sizeof buf, done) == 0 && done > 0) s.append((char*)buf, done);
    dos().close(h);
    return s;
  }

  // Declared before the machine on purpose: members are destroyed in reverse order, so the machine
  // and its drives go away while the host directories they use still exist.
  test::TempDir c, d;
  std::unique_ptr<pc::Machine> m;
};

// The host names are chosen to cover each rule: a plain name, one too long for 8.3 that gets an
// alias, a leading dot that makes the file hidden, and a file given the system attribute through
// DOS.
TEST_F(DosServices, FindFillsTheRecordAndAppliesTheAttributeRules) {
  c.write("readme.txt", "hello");
  c.write("Long File Name.txt", "");
  c.write(".hid", "");
  c.write("sys.com", "");
  c.mkdir("sub");
  c.write("sub/a.txt", "");
  ASSERT_EQ(dos().set_attributes("C:\\SYS.COM", attr::kSystem), 0);

  // Attribute 0 gives ordinary files only: the hidden .hid, the system file SYS.COM and the
  // directory SUB are left out.
  EXPECT_EQ(find_set("C:\\*.*", 0), (std::set<std::string>{"README.TXT", "LONGF~ZC.TXT"}));
  EXPECT_EQ(find_set("C:\\*.*", attr::kDirectory),
            (std::set<std::string>{"README.TXT", "LONGF~ZC.TXT", "SUB"}));
  // 0x16 is hidden (0x02) + system (0x04) + directory (0x10). The bits add kinds of entries to the
  // ordinary files; they do not filter the ordinary files out.
  EXPECT_EQ(find_set("C:\\*.*", 0x16),
            (std::set<std::string>{"README.TXT", "LONGF~ZC.TXT", "SUB", "HID~BA", "SYS.COM"}));
  // The label bit alone asks for labels and nothing else. A host directory has none, so the
  // ordinary files must not appear either.
  EXPECT_EQ(find_set("C:\\*.*", attr::kVolume), std::set<std::string>{});
  // A subdirectory lists "." and "..", which the root searches above do not.
  EXPECT_EQ(find_set("c:\\sub\\*.*", attr::kDirectory),
            (std::set<std::string>{".", "..", "A.TXT"}));
  EXPECT_EQ(find_set("C:\\R*.T?T", 0), std::set<std::string>{"README.TXT"});

  ASSERT_EQ(dos().find_first("C:\\README.TXT", 0), 0);
  const uint8_t* rec = m->memory().at(kDta);
  EXPECT_EQ(rec[pc::dta::kAttribute], attr::kArchive);
  EXPECT_EQ(pc::load32(rec + pc::dta::kSize), 5u);
  // Eleven bytes are the ten characters of the name and its terminating zero, so leftovers behind
  // the name would be noticed.
  EXPECT_EQ(memcmp(rec + pc::dta::kName, "README.TXT\0", 11), 0);
  // Asked twice because a finished search has to stay finished and not start over.
  EXPECT_EQ(dos().find_next(), err::kNoMoreFiles);
  EXPECT_EQ(dos().find_next(), err::kNoMoreFiles);
}

TEST_F(DosServices, FindReportsDosErrors) {
  c.mkdir("empty");
  // An existing directory without a match gives "no more files", even for a name without
  // wildcards; only a missing directory gives "path not found".
  EXPECT_EQ(dos().find_first("C:\\EMPTY\\*.TXT", 0), err::kNoMoreFiles);
  EXPECT_EQ(dos().find_first("C:\\NOTHERE.TXT", 0), err::kNoMoreFiles);
  EXPECT_EQ(dos().find_first("C:\\MISSING\\*.*", 0), err::kPathNotFound);
  EXPECT_EQ(dos().find_first("Q:\\*.*", 0), err::kInvalidDrive);
  // A record that holds no search (fresh memory, or a failed find first) ends at once.
  dos().set_dta(kOtherDta);
  EXPECT_EQ(dos().find_next(), err::kNoMoreFiles);
  // Garbage in the record must not be taken for a search in progress: find_next has to tell from
  // the record's own bytes that none was started there.
  memset(m->memory().at(kOtherDta), 0x5A, pc::kDtaSize);
  EXPECT_EQ(dos().find_next(), err::kNoMoreFiles);
}

// The state of a search belongs to its record, not to the machine. Switching the DTA between calls
// must therefore resume the right search, with neither skipping nor repeating names of the other.
TEST_F(DosServices, SearchesOnTwoRecordsGoOnIndependently) {
  for (const char* n : {"a1", "a2", "a3", "b1", "b2", "b3"}) c.write(n, "");
  std::vector<std::string> as, bs;
  dos().set_dta(kDta);
  ASSERT_EQ(dos().find_first("C:\\A*", 0), 0);
  as.push_back(record_name(*m, kDta));
  dos().set_dta(kOtherDta);
  ASSERT_EQ(dos().find_first("C:\\B*", 0), 0);
  bs.push_back(record_name(*m, kOtherDta));
  for (int i = 0; i < 2; ++i) {
    dos().set_dta(kDta);
    ASSERT_EQ(dos().find_next(), 0);
    as.push_back(record_name(*m, kDta));
    dos().set_dta(kOtherDta);
    ASSERT_EQ(dos().find_next(), 0);
    bs.push_back(record_name(*m, kOtherDta));
  }
  EXPECT_EQ(std::set<std::string>(as.begin(), as.end()), (std::set<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(std::set<std::string>(bs.begin(), bs.end()), (std::set<std::string>{"B1", "B2", "B3"}));
  dos().set_dta(kDta);
  EXPECT_EQ(dos().find_next(), err::kNoMoreFiles);
}

TEST_F(DosServices, FindGoesThroughALargeDirectory) {
  for (int i = 0; i < 800; ++i) c.write("file" + std::to_string(i) + ".dat", "");
  // Counts the list and not a set, so an entry delivered twice or lost while the search goes on
  // through a long directory changes the result.
  EXPECT_EQ(find_all("C:\\*.DAT", 0).size(), 800u);
}

// The file position is traced through one handle: write 10 bytes, seek to 2, read "234" and stand
// at 5, one back to 4, then two before the end of 10 to 8. The empty write there leaves
// "01234567".
TEST_F(DosServices, HandlesReadWriteSeekAndRefuseWhatDosRefuses) {
  uint16_t h = 0, done = 0;
  ASSERT_EQ(dos().create("C:\\DATA.BIN", 0, h), 0);
  EXPECT_GE(h, 5);
  ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>("0123456789"), 10, done), 0);
  EXPECT_EQ(done, 10);
  uint32_t pos = 0;
  ASSERT_EQ(dos().seek(h, 0, 2, pos), 0);
  EXPECT_EQ(pos, 2u);
  uint8_t buf[16] = {};
  ASSERT_EQ(dos().read(h, buf, 3, done), 0);
  EXPECT_EQ(std::string((char*)buf, done), "234");
  ASSERT_EQ(dos().seek(h, 1, -1, pos), 0);
  EXPECT_EQ(pos, 4u);
  ASSERT_EQ(dos().seek(h, 2, -2, pos), 0);
  EXPECT_EQ(pos, 8u);
  ASSERT_EQ(dos().write(h, nullptr, 0, done), 0);  // a write of 0 bytes cuts the file there
  // Origins are 0 (start), 1 (current position) and 2 (end); 3 is refused.
  EXPECT_EQ(dos().seek(h, 3, 0, pos), err::kInvalidFunction);
  ASSERT_EQ(dos().close(h), 0);
  EXPECT_EQ(c.read("data.bin"), "01234567");
  // Three kinds of bad handle give the same error: one already closed, one inside the table that
  // was never opened (19), and one past the table (200).
  EXPECT_EQ(dos().close(h), err::kInvalidHandle);
  EXPECT_EQ(dos().read(h, buf, 1, done), err::kInvalidHandle);
  EXPECT_EQ(dos().read(19, buf, 1, done), err::kInvalidHandle);
  EXPECT_EQ(dos().read(200, buf, 1, done), err::kInvalidHandle);

  // Access modes.
  ASSERT_EQ(dos().open("C:\\DATA.BIN", 0, h), 0);
  // Access mode 0 reads only and 1 writes only; the handle itself opens well and the wrong
  // operation is refused later. Mode 3 is already refused at open.
  EXPECT_EQ(dos().write(h, buf, 1, done), err::kAccessDenied);
  dos().close(h);
  ASSERT_EQ(dos().open("C:\\DATA.BIN", 1, h), 0);
  EXPECT_EQ(dos().read(h, buf, 1, done), err::kAccessDenied);
  dos().close(h);
  EXPECT_EQ(dos().open("C:\\DATA.BIN", 3, h), err::kInvalidAccess);
  EXPECT_EQ(dos().open("C:\\NONE.BIN", 0, h), err::kFileNotFound);
  EXPECT_EQ(dos().open("C:\\NODIR\\NONE.BIN", 0, h), err::kPathNotFound);
  EXPECT_EQ(dos().create("C:\\LABEL", attr::kVolume, h), err::kAccessDenied);

  // The table holds 15 files (handles 5 to 19).
  std::vector<uint16_t> open;
  // Fills the table, which works only if every handle opened above has been closed. The same file
  // may be open many times, each time under its own handle.
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(dos().open("C:\\DATA.BIN", 0, h), 0);
    open.push_back(h);
  }
  EXPECT_EQ(std::set<uint16_t>(open.begin(), open.end()).size(), 15u);
  EXPECT_EQ(dos().open("C:\\DATA.BIN", 0, h), err::kTooManyOpenFiles);
  // A full table refuses create as it refuses open.
  EXPECT_EQ(dos().create("C:\\MORE.BIN", 0, h), err::kTooManyOpenFiles);
  for (uint16_t x : open) EXPECT_EQ(dos().close(x), 0);

  // The standard devices: output goes to the screen, the handles stay.
  ASSERT_EQ(dos().write(1, reinterpret_cast<const uint8_t*>("Hi"), 2, done), 0);
  EXPECT_EQ(done, 2);
  // 0xB800:0 is the top left cell of the text screen, so this also relies on nothing having been
  // printed before.
  EXPECT_EQ(m->memory().read8(0xB800, 0), 'H');
  // Closing a standard handle succeeds but does not free its number: the next open still gets 5 or
  // higher.
  EXPECT_EQ(dos().close(1), 0);
  ASSERT_EQ(dos().open("C:\\DATA.BIN", 0, h), 0);
  EXPECT_GE(h, 5);
}

TEST_F(DosServices, CloseStampsWithDosClockUnlessTheProgramSetTheDate) {
  ASSERT_EQ(create_with("C:\\STAMPED.TXT", "x"), 0);
  uint8_t a = 0;
  ASSERT_EQ(dos().find_first("C:\\STAMPED.TXT", 0), 0);
  // Points into the machine's memory, not at a copy. The later find_first fills the same DTA, so
  // the pointer shows the new values without being fetched again.
  const uint8_t* rec = m->memory().at(kDta);
  // A DOS date is (year - 1980) << 9 | month << 5 | day, so 2024 gives 44. A DOS time is hour <<
  // 11 | minute << 5 | seconds / 2, so 30 seconds give 15.
  EXPECT_EQ(pc::load16(rec + pc::dta::kDate), (44 << 9) | (3 << 5) | 15);
  EXPECT_EQ(pc::load16(rec + pc::dta::kTime), (10 << 11) | (20 << 5) | 15);

  uint16_t h = 0, t = 0, dt = 0;
  ASSERT_EQ(dos().open("C:\\STAMPED.TXT", 2, h), 0);
  uint16_t done = 0;
  dos().write(h, reinterpret_cast<const uint8_t*>("yz"), 2, done);
  // The write has already marked the file as changed, so close would stamp it with 2024. The date
  // set here, 4 July 2000 at 09:00, has to win.
  ASSERT_EQ(dos().set_file_time(h, (9 << 11), (20 << 9) | (7 << 5) | 4), 0);
  ASSERT_EQ(dos().get_file_time(h, t, dt), 0);
  EXPECT_EQ(dt, (20 << 9) | (7 << 5) | 4);
  ASSERT_EQ(dos().close(h), 0);
  ASSERT_EQ(dos().find_first("C:\\STAMPED.TXT", 0), 0);
  EXPECT_EQ(pc::load16(rec + pc::dta::kDate), (20 << 9) | (7 << 5) | 4);
  EXPECT_EQ(pc::load16(rec + pc::dta::kTime), 9 << 11);
  ASSERT_EQ(dos().get_attributes("C:\\STAMPED.TXT", a), 0);
  EXPECT_EQ(a, attr::kArchive);
}

// A closed handle's record serves the next open: nothing of the file it had carries over (a
// handle taken as written would stamp a file that was only read).
TEST_F(DosServices, AHandleOpenedAfterACloseKnowsNothingOfTheLastFile) {
  constexpr uint16_t kSetTime = 9 << 11, kSetDate = (20 << 9) | (7 << 5) | 4;
  // Uses EXPECT and not ASSERT because gtest's ASSERT returns without a value, which a function
  // with a result cannot do. Each call overwrites the record at kDta.
  const auto date_of = [&](const char* path) {
    EXPECT_EQ(dos().find_first(path, 0), 0);
    return pc::load16(m->memory().at(kDta) + pc::dta::kDate);
  };
  uint16_t h = 0;
  ASSERT_EQ(create_with("C:\\KEPT.TXT", "kept"), 0);
  ASSERT_EQ(dos().open("C:\\KEPT.TXT", 2, h), 0);
  ASSERT_EQ(dos().set_file_time(h, kSetTime, kSetDate), 0);
  ASSERT_EQ(dos().close(h), 0);
  ASSERT_EQ(date_of("C:\\KEPT.TXT"), kSetDate);
  // A written handle closes (and is stamped), then the kept file is only read.
  ASSERT_EQ(create_with("D:\\WRITTEN.TXT", "w"), 0);
  // The open in here may get the record the written file just had. If its "written" state
  // survived, closing would stamp KEPT.TXT with the machine's 2024 clock and the next line would
  // see the date change.
  EXPECT_EQ(read_all("C:\\KEPT.TXT"), "kept");
  EXPECT_EQ(date_of("C:\\KEPT.TXT"), kSetDate);
}

TEST_F(DosServices, EachDriveHasItsCurrentDirectory) {
  ASSERT_EQ(dos().make_directory("C:\\ONE"), 0);
  ASSERT_EQ(dos().make_directory("C:\\ONE\\TWO"), 0);
  ASSERT_EQ(dos().make_directory("D:\\OTHER"), 0);
  EXPECT_EQ(dos().make_directory("C:\\ONE"), err::kAccessDenied);
  EXPECT_EQ(dos().make_directory("C:\\NO\\TWO"), err::kPathNotFound);
  ASSERT_EQ(dos().change_directory("C:\\one"), 0);
  ASSERT_EQ(dos().change_directory("two"), 0);
  // Changes D:'s own directory but not the default drive, which is still C: below.
  ASSERT_EQ(dos().change_directory("D:OTHER"), 0);
  char cur[65];
  // This call counts drives from 1, with 0 for the default: 4 is D: and 9 is I:. current_disk
  // counts from 0, so its 2 is C:. The text comes without drive letter or leading backslash, and
  // the root is an empty string.
  ASSERT_EQ(dos().current_directory(0, cur), 0);
  EXPECT_STREQ(cur, "ONE\\TWO");
  ASSERT_EQ(dos().current_directory(4, cur), 0);
  EXPECT_STREQ(cur, "OTHER");
  EXPECT_EQ(dos().current_directory(9, cur), err::kInvalidDrive);
  EXPECT_EQ(dos().current_disk(), 2);

  // Relative names use the drive's own directory.
  ASSERT_EQ(create_with("D:NOTE.TXT", "d"), 0);
  EXPECT_EQ(d.read("other/note.txt"), "d");
  ASSERT_EQ(create_with("..\\UP.TXT", "c"), 0);
  EXPECT_EQ(c.read("one/up.txt"), "c");
  // Two levels deep, four steps up: the surplus ones stop at the root and are no error.
  ASSERT_EQ(dos().change_directory("..\\..\\..\\.."), 0);
  ASSERT_EQ(dos().current_directory(3, cur), 0);
  EXPECT_STREQ(cur, "");

  c.write("plain", "");
  // A file, a missing name and an illegal character all give "path not found"; only an unknown
  // drive has its own error.
  EXPECT_EQ(dos().change_directory("C:\\PLAIN"), err::kPathNotFound);
  EXPECT_EQ(dos().change_directory("C:\\NONE"), err::kPathNotFound);
  EXPECT_EQ(dos().change_directory("C:\\A|B"), err::kPathNotFound);
  EXPECT_EQ(dos().change_directory("Q:\\"), err::kInvalidDrive);
}

TEST_F(DosServices, RemovingAnyDrivesCurrentDirectoryFails) {
  ASSERT_EQ(dos().make_directory("C:\\KEEP"), 0);
  ASSERT_EQ(dos().make_directory("C:\\GONE"), 0);
  ASSERT_EQ(dos().change_directory("C:\\KEEP"), 0);
  // With D: as default, C:\KEEP is the current directory of a drive not in use. It must be
  // protected all the same, against removal and against renaming.
  dos().select_disk(3);
  EXPECT_EQ(dos().remove_directory("C:\\KEEP"), err::kCurrentDirectory);
  EXPECT_EQ(dos().rename("C:\\KEEP", "C:\\KEPT"), err::kCurrentDirectory);
  EXPECT_EQ(dos().remove_directory("D:\\"), err::kCurrentDirectory);
  EXPECT_EQ(dos().remove_directory("C:\\NONE"), err::kPathNotFound);
  EXPECT_EQ(dos().remove_directory("C:\\GONE"), 0);
  EXPECT_FALSE(c.exists("gone"));
}

TEST_F(DosServices, ThePathCannotLeaveTheDriveOrGrowPastDosLimits) {
  c.write("top.txt", "top");
  // Going up from the root stays at the root, so the name still resolves to the drive's own
  // TOP.TXT and never to the host directory above it.
  EXPECT_EQ(read_all("C:\\..\\..\\TOP.TXT"), "top");
  std::string deep = "C:";
  for (int i = 0; i < 7; ++i) deep += "\\ABCDEFGH";  // 62 characters after the root
  deep += "\\X.TXT";
  uint16_t h = 0;
  EXPECT_EQ(dos().create(deep.c_str(), 0, h), err::kPathNotFound);
}

TEST_F(DosServices, RenameMovesWithinADriveOnly) {
  c.write("src.txt", "s");
  c.mkdir("dir");
  ASSERT_EQ(dos().rename("C:\\SRC.TXT", "C:\\DIR\\DST.TXT"), 0);
  EXPECT_EQ(c.read("dir/dst.txt"), "s");
  // The refused move must leave the source in place, since the remove below still finds it there.
  EXPECT_EQ(dos().rename("C:\\DIR\\DST.TXT", "D:\\DST.TXT"), err::kNotSameDevice);
  EXPECT_EQ(dos().rename("C:\\NONE.TXT", "C:\\X.TXT"), err::kFileNotFound);
  EXPECT_EQ(dos().remove("C:\\DIR\\DST.TXT"), 0);
  EXPECT_EQ(dos().remove("C:\\DIR\\DST.TXT"), err::kFileNotFound);
  EXPECT_EQ(dos().remove("C:\\DIR"), err::kAccessDenied);
}

TEST_F(DosServices, ACopyBetweenHostDrivesKeepsTheSourceHostName) {
  c.write("Mixed Case Name.txt", "payload");
  uint16_t src = 0, dst = 0, done = 0;
  // The source is opened before the copy is created and stays open until the data is written. The
  // new file is expected under the long host name, although DOS only ever passed the alias.
  ASSERT_EQ(dos().open("C:\\MIXED~U9.TXT", 0, src), 0);
  ASSERT_EQ(dos().create("D:\\MIXED~U9.TXT", attr::kArchive, dst), 0);
  uint8_t buf[64];
  ASSERT_EQ(dos().read(src, buf, sizeof buf, done), 0);
  ASSERT_EQ(dos().write(dst, buf, done, done), 0);
  dos().close(src);
  dos().close(dst);
  EXPECT_EQ(d.read("Mixed Case Name.txt"), "payload");
  // The long name gives the same alias on D:, so a DOS program sees the file under the name it
  // created.
  EXPECT_EQ(find_all("D:\\*.*", 0), std::vector<std::string>{"MIXED~U9.TXT"});
}

// A file that DOS creates on a host drive under a program's DOS name can be run, as DOS runs
// such names; other new files not (unless they copy one that can, the copy engine's test).
TEST_F(DosServices, FilesWithAProgramsNameCanBeRun) {
  uint16_t h = 0;
  for (const char* name : {"D:\\NEW.EXE", "D:\\NEW.COM", "D:\\NEW.BAT", "D:\\NEW.TXT", "D:\\EXE"}) {
    ASSERT_EQ(dos().create(name, 0, h), 0) << name;
    dos().close(h);
  }
  // False for a missing file as well as for one without the owner's execute bit; the ASSERT on
  // create above makes sure that the files exist. "EXE" without a dot is a base name, not an
  // extension.
  auto runnable = [&](const std::string& host) {
    struct stat st {};
    return stat((d / host).c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
  };
  EXPECT_TRUE(runnable("new.exe"));
  EXPECT_TRUE(runnable("new.com"));
  EXPECT_TRUE(runnable("new.bat"));
  EXPECT_FALSE(runnable("new.txt"));
  EXPECT_FALSE(runnable("exe"));
}

TEST_F(DosServices, DirectoriesKeepTheirAttributesAndOldDosVersionsKeepTheirNames) {
  c.mkdir("sub");
  EXPECT_EQ(dos().set_attributes("C:\\SUB", attr::kHidden), err::kAccessDenied);
  EXPECT_EQ(dos().set_attributes("C:\\SUB", 0), err::kAccessDenied);
  uint8_t a = 0;
  ASSERT_EQ(dos().get_attributes("C:\\SUB", a), 0);
  EXPECT_EQ(a, attr::kDirectory);
  // Below DOS 3 a directory keeps its name; a file does not.
  c.write("f.txt", "f");
  // The version is changed on the running machine and takes effect for the next call, so one
  // directory can be tried under both rules.
  dos().set_version(2, 11);
  EXPECT_EQ(dos().rename("C:\\SUB", "C:\\NEW"), err::kAccessDenied);
  EXPECT_TRUE(c.exists("sub"));
  EXPECT_EQ(dos().rename("C:\\F.TXT", "C:\\G.TXT"), 0);
  dos().set_version(3, 30);
  EXPECT_EQ(dos().rename("C:\\SUB", "C:\\NEW"), 0);
  EXPECT_TRUE(c.exists("new"));
  // A name that is there is never replaced: another case of it, or an alias.
  c.write("Other.TXT", "other");
  c.write("A long name.txt", "long");
  const std::vector<std::string> names = find_all("C:\\*.*", 0);
  std::string alias;
  // The alias is looked up in a listing, so the test does not depend on how aliases are formed.
  for (const std::string& n : names) {
    if (n.find('~') != std::string::npos) alias = n;
  }
  ASSERT_FALSE(alias.empty());
  // On a host that tells case apart, OTHER.TXT and Other.TXT are different names, so a plain host
  // rename would not notice the clash. The comparison has to be by DOS name, aliases included.
  EXPECT_EQ(dos().rename("C:\\G.TXT", "C:\\OTHER.TXT"), err::kAccessDenied);
  EXPECT_EQ(dos().rename("C:\\G.TXT", ("C:\\" + alias).c_str()), err::kAccessDenied);
  EXPECT_EQ(c.read("g.txt"), "f");
  EXPECT_EQ(c.read("Other.TXT"), "other");
  EXPECT_EQ(c.read("A long name.txt"), "long");
}

TEST_F(DosServices, AttributesAndFreeSpace) {
  c.write("f.txt", "");
  uint8_t a = 0;
  ASSERT_EQ(dos().set_attributes("C:\\F.TXT", attr::kReadOnly | attr::kArchive), 0);
  ASSERT_EQ(dos().get_attributes("C:\\F.TXT", a), 0);
  EXPECT_EQ(a, attr::kReadOnly | attr::kArchive);
  uint16_t h = 0;
  // Read-only refuses opening for writing and also removal.
  EXPECT_EQ(dos().open("C:\\F.TXT", 1, h), err::kAccessDenied);
  EXPECT_EQ(dos().remove("C:\\F.TXT"), err::kAccessDenied);
  EXPECT_EQ(dos().set_attributes("C:\\F.TXT", attr::kDirectory), err::kAccessDenied);
  EXPECT_EQ(dos().get_attributes("C:\\NONE", a), err::kFileNotFound);

  pc::FreeSpace fs;
  ASSERT_EQ(dos().free_space(0, fs), 0);
  EXPECT_EQ(fs.bytes_per_sector, 512);
  EXPECT_GT(fs.total_clusters, 0);
  // Errors differ by call here: an unknown drive gives 0xFFFF as the result of free_space, while
  // select_disk ignores it, answers the number of drives, 26, and leaves C: selected.
  EXPECT_EQ(dos().free_space(17, fs), 0xFFFF);
  EXPECT_EQ(dos().select_disk(17), 26);
  EXPECT_EQ(dos().current_disk(), 2);
  pc::FarPtr dpb;
  EXPECT_EQ(dos().drive_parameter_block(0, dpb), 0xFF);  // a host directory has no sectors
}

TEST_F(DosServices, ParseFileNameKnowsTheDrives) {
  uint8_t fcb[37] = {};
  int used = 0;
  EXPECT_EQ(dos().parse_file_name("d:x.y", 1, fcb, used), 0);
  // The drive byte counts from 1, so D: is 4. An unknown drive is reported as 0xFF.
  EXPECT_EQ(fcb[0], 4);
  EXPECT_EQ(dos().parse_file_name("q:x.y", 1, fcb, used), 0xFF);
}

// --- Single floppy ---

TEST(DosSingleFloppy, BIsTheSameDriveAsAAndSharesItsDirectory) {
  test::TempDir a;
  a.mkdir("work");
  auto m = test::make_machine({}, {{'A', pc::make_host_drive(a.path())}});
  m->dos().set_single_floppy(true);
  ASSERT_EQ(m->dos().change_directory("B:\\WORK"), 0);
  // Naming B: in a path is enough to make the one drive act as B:, recorded as 1 in low memory;
  // selecting A: sets it back to 0. The directory is shared, so what B: made current shows up as
  // A:'s and cannot be removed there.
  EXPECT_EQ(m->memory().read8(pc::addr::kSingleFloppyDrive), 1);
  char cur[65];
  ASSERT_EQ(m->dos().current_directory(1, cur), 0);
  EXPECT_STREQ(cur, "WORK");
  m->dos().select_disk(0);
  EXPECT_EQ(m->memory().read8(pc::addr::kSingleFloppyDrive), 0);
  EXPECT_EQ(m->dos().remove_directory("A:\\WORK"), err::kCurrentDirectory);
}

// --- Disk images: the drive parameter block, absolute reads, critical errors ---

class DosImages : public testing::Test {
 protected:
  // A FAT image made by mkfs.fat, of `kb` kilobytes.
  std::string make_image(const std::string& name, int kb, const char* fat = "12") {
    // Gives an empty string when mkfs.fat fails, so callers check for that before they mount the
    // image.
    const std::string path = dir / name;
    const std::string cmd = std::string("mkfs.fat -C --invariant -F ") + fat + " -n TESTVOL " +
                            path + " " + std::to_string(kb) + " >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0) return std::string();
    return path;
  }
  // Mounts the image as A:, the only drive given here, with optional faults to provoke medium
  // errors.
  std::unique_ptr<pc::Machine> machine(const std::string& image,
                                       std::vector<pc::FaultOption> faults = {},
                                       uint8_t dos_major = 5) {
    pc::Options o;
    o.dos_major = dos_major;
    std::string why;
    auto drive = pc::make_image_drive({image}, faults, why);
    EXPECT_TRUE(drive) << why;
    auto mm = test::make_machine(o, {{'A', drive}});
    mm->dos().set_version(dos_major, 0);
    return mm;
  }
  // Installs a native interrupt 24h handler that records its calls and answers as told.
  void install_handler(pc::Machine& mm, std::vector<uint8_t> answers) {
    answers_ = std::move(answers);
    // Stores a copy of the registers before AL is overwritten, so calls_ shows what DOS passed in.
    // The answer is picked by the total number of calls: clear calls_ before installing a second
    // handler. Once the answers run out it says 3 (fail), so a retry loop ends.
    mm.bind_native(kHandlerAt, [this](pc::Regs& r) {
      calls_.push_back(r);
      r.set_al(calls_.size() <= answers_.size() ? answers_[calls_.size() - 1] : 3);
    });
    mm.memory().set_vector(0x24, kHandlerAt);
  }

  test::TempDir dir;
  std::vector<pc::Regs> calls_;
  std::vector<uint8_t> answers_;
};

TEST_F(DosImages, VolumeLabelOnlyWithTheLabelAttribute) {
  const std::string img = make_image("f.img", 1440);
  ASSERT_FALSE(img.empty());
  auto mm = machine(img);
  mm->dos().set_dta(kDta);
  ASSERT_EQ(mm->dos().find_first("A:\\*.*", attr::kVolume), 0);
  EXPECT_EQ(record_name(*mm, kDta), "TESTVOL");
  EXPECT_EQ(mm->memory().at(kDta)[pc::dta::kAttribute], attr::kVolume);
  // 0x3F contains the label bit too, but together with other bits the label is not reported. The
  // image holds nothing else, so the search is empty.
  EXPECT_EQ(mm->dos().find_first("A:\\*.*", 0x3F), err::kNoMoreFiles);
}

TEST_F(DosImages, DriveParameterBlockInBothLayouts) {
  const std::string img = make_image("f.img", 1440);
  ASSERT_FALSE(img.empty());
  for (uint8_t major : {3, 5}) {
    SCOPED_TRACE(int(major));
    auto mm = machine(img, {}, major);
    FarPtr at;
    ASSERT_EQ(mm->dos().drive_parameter_block(1, at), 0);
    EXPECT_LT(at.linear(), 0x9000u);
    EXPECT_GE(at.linear(), 0x0500u);
    const uint8_t* b = mm->memory().at(at);
    EXPECT_EQ(b[0], 0);                       // drive A
    EXPECT_EQ(pc::load16(b + 2), 512);        // bytes per sector
    EXPECT_EQ(b[4], 0);                       // one sector per cluster
    // One boot sector, two FATs of 9 and 14 sectors of root directory make 33; without the root it
    // is 19, the first root sector below. 2880 - 33 = 2847 clusters, numbered from 2, so the
    // highest is 2848.
    EXPECT_EQ(pc::load16(b + 11), 33);        // first data sector
    EXPECT_EQ(pc::load16(b + 13), 2847 + 1);  // highest cluster
    // From DOS 4 the FAT size is a word instead of a byte, which moves every field behind it by
    // one.
    const int shift = major >= 4 ? 1 : 0;
    EXPECT_EQ(major >= 4 ? pc::load16(b + 15) : b[15], 9);  // sectors per FAT
    EXPECT_EQ(pc::load16(b + 16 + shift), 19);              // first root sector
    EXPECT_EQ(b[22 + shift], 0xF0);                         // media
    EXPECT_EQ(mm->dos().drive_parameter_block(0, at), 0);   // the default drive is A:
  }
}

TEST_F(DosImages, AbsoluteReadsInBothForms) {
  const std::string img = make_image("f.img", 1440);
  ASSERT_FALSE(img.empty());
  auto mm = machine(img);
  std::ifstream in(img, std::ios::binary);
  std::vector<char> expected(1024);
  in.read(expected.data(), 1024);
  const FarPtr buf{0x4000, 0};
  ASSERT_EQ(mm->dos().absolute_read(0, 2, 0, buf), 0);
  EXPECT_EQ(memcmp(mm->memory().at(buf), expected.data(), 1024), 0);
  // Cleared so that the second read has to deliver the data itself; the bytes of the first would
  // otherwise still be there.
  memset(mm->memory().at(buf), 0, 1024);
  uint8_t* packet = mm->memory().at(FarPtr{0x3800, 0});
  pc::store32(packet, 1);  // from sector 1
  pc::store16(packet + 4, 1);
  pc::store16(packet + 6, buf.off);
  pc::store16(packet + 8, buf.seg);
  ASSERT_EQ(mm->dos().absolute_read_large(0, FarPtr{0x3800, 0}), 0);
  EXPECT_EQ(memcmp(mm->memory().at(buf), expected.data() + 512, 512), 0);
  // The image has sectors 0 to 2879, so 2880 is the first one outside. Drives count from 0 in
  // these calls.
  EXPECT_NE(mm->dos().absolute_read(0, 1, 2880, buf), 0);    // past the end
  EXPECT_EQ(mm->dos().absolute_read(2, 1, 0, buf), 0x0101);  // no such drive
}

TEST_F(DosImages, ClassicAbsoluteReadRefusesLargeVolumes) {
  const std::string img = make_image("big.img", 40000, "16");
  ASSERT_FALSE(img.empty());
  auto mm = machine(img);
  const FarPtr buf{0x4000, 0};
  // 40000 KB are 80000 sectors, more than a 16-bit sector number can reach. The classic form is
  // refused for the whole volume, even for sector 0, while the packet form reads sector 70000.
  EXPECT_EQ(mm->dos().absolute_read(0, 1, 0, buf), 0x0207);
  uint8_t* packet = mm->memory().at(FarPtr{0x3800, 0});
  pc::store32(packet, 70000);
  pc::store16(packet + 4, 1);
  pc::store16(packet + 6, buf.off);
  pc::store16(packet + 8, buf.seg);
  EXPECT_EQ(mm->dos().absolute_read_large(0, FarPtr{0x3800, 0}), 0);
}

TEST_F(DosImages, CriticalErrorsAskInterrupt24AndFailAsTold) {
  const std::string img = make_image("f.img", 1440);
  ASSERT_FALSE(img.empty());
  auto mm = machine(img, {pc::FaultOption{"A", "notready", 0, 0}});
  uint16_t h = 0;
  // Fail at once: error 83, the handler asked once with the drive and the code.
  install_handler(*mm, {3});
  EXPECT_EQ(mm->dos().open("A:\\X.TXT", 0, h), err::kFailOnInt24);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].al(), 0);  // drive A
  EXPECT_EQ(calls_[0].di & 0xFF, pc::crit::kNotReady);
  EXPECT_EQ(calls_[0].ah() & 0x80, 0);  // a disk
  EXPECT_EQ(calls_[0].ah() & 0x01, 0);  // reading
  // Retry twice, then fail: the operation is tried three times.
  calls_.clear();
  install_handler(*mm, {1, 1, 3});
  EXPECT_EQ(mm->dos().make_directory("A:\\NEW"), err::kFailOnInt24);
  // One call for each failed attempt: answers 1 and 1 repeat the operation, 3 ends it.
  EXPECT_EQ(calls_.size(), 3u);
  // Ignore and abort fail as well in this machine.
  for (uint8_t answer : {0, 2}) {
    calls_.clear();
    install_handler(*mm, {answer});
    EXPECT_EQ(mm->dos().find_first("A:\\*.*", 0), err::kFailOnInt24);
    EXPECT_EQ(calls_.size(), 1u);
  }
  // A vector that leads nowhere: the call fails.
  mm->memory().set_vector(0x24, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(mm->dos().find_first("A:\\*.*", 0), err::kFailOnInt24);
  // Absolute reads return the code instead.
  EXPECT_EQ(mm->dos().absolute_read(0, 1, 0, FarPtr{0x4000, 0}) & 0xFF, pc::crit::kNotReady);
}

TEST_F(DosImages, WriteProtectIsAWriteCriticalError) {
  const std::string img = make_image("f.img", 1440);
  ASSERT_FALSE(img.empty());
  auto mm = machine(img, {pc::FaultOption{"A", "readonly", 0, 0}});
  install_handler(*mm, {3});
  uint16_t h = 0;
  EXPECT_EQ(mm->dos().create("A:\\NEW.TXT", 0, h), err::kFailOnInt24);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].di & 0xFF, pc::crit::kWriteProtect);
  // Bit 0 of AH is set for a write, in contrast to the failed reads of a drive that is not ready.
  EXPECT_EQ(calls_[0].ah() & 0x01, 1);
  mm->dos().set_dta(kDta);
  // The label is the one entry a fresh image has, so finding it shows that the fault stops writes
  // only.
  EXPECT_EQ(mm->dos().find_first("A:\\*.*", attr::kVolume), 0);  // reading still works
}

// A host directory whose medium fails the next few operations, then recovers: shows that a
// retry answer really repeats the operation.
class FlakyDrive : public pc::Drive {
 public:
  explicit FlakyDrive(std::shared_ptr<pc::Drive> inner) : in_(std::move(inner)) {}
  // Number of make_directory calls still to fail; each failure takes one off. The other operations
  // pass straight through.
  int failures = 0;

  pc::Status open_directory(const pc::DosPath& p, uint32_t& k) override {
    return in_->open_directory(p, k);
  }
  pc::Status read_directory(uint32_t k, uint32_t& i, pc::DirEntry& e) override {
    return in_->read_directory(k, i, e);
  }
  pc::Status stat(const pc::DosPath& p, pc::DirEntry& e) override { return in_->stat(p, e); }
  pc::Status open_file(const pc::DosPath& p, uint8_t m, std::unique_ptr<pc::File>& f) override {
    return in_->open_file(p, m, f);
  }
  pc::Status create_file(const pc::DosPath& p, uint8_t a, const pc::CreateHint& h,
                         std::unique_ptr<pc::File>& f) override {
    return in_->create_file(p, a, h, f);
  }
  pc::Status remove_file(const pc::DosPath& p) override { return in_->remove_file(p); }
  pc::Status rename(const pc::DosPath& a, const pc::DosPath& b) override {
    return in_->rename(a, b);
  }
  pc::Status make_directory(const pc::DosPath& p) override {
    if (failures > 0) {
      --failures;
      return pc::Status::medium(pc::crit::kGeneralFailure, true);
    }
    return in_->make_directory(p);
  }
  pc::Status remove_directory(const pc::DosPath& p) override { return in_->remove_directory(p); }
  pc::Status set_attributes(const pc::DosPath& p, uint8_t a) override {
    return in_->set_attributes(p, a);
  }
  pc::Status free_space(pc::FreeSpace& f) override { return in_->free_space(f); }
  std::string host_start_directory() const override { return in_->host_start_directory(); }

 private:
  std::shared_ptr<pc::Drive> in_;
};

TEST_F(DosImages, RetryRepeatsTheOperationUntilItSucceeds) {
  auto flaky = std::make_shared<FlakyDrive>(pc::make_host_drive(dir.path()));
  // Two attempts fail and are each answered with retry, the third reaches the host directory. The
  // handler is therefore called twice, and a result of 0 shows that the earlier failures leave no
  // error behind.
  flaky->failures = 2;
  auto mm = test::make_machine({}, {{'E', flaky}});
  install_handler(*mm, {1, 1});
  EXPECT_EQ(mm->dos().make_directory("E:\\MADE"), 0);
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].ah() & 0x01, 1);  // a write
  EXPECT_EQ(calls_[0].al(), 4);         // drive E
  EXPECT_TRUE(dir.exists("made"));
}

}  // namespace

// Host directories as DOS drives: names and aliases, what is visible, confinement, attributes,
// dates, large files, and the services of the drive interface, on real temporary directories.
#include "pc/drives/host/host_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "pc/dos/path.h"
#include "pc/drives/host/host_names.h"
#include "support/file_size_limit.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using pc::DirEntry;
using pc::DosPath;
using pc::Status;

// --- Names ---

TEST(HostNames, FoldOrAlias) {
  struct {
    const char* host;
    bool fits;
    const char* dos;  // the folded name, or the first alias
  } cases[] = {
      {"readme.txt", true, "README.TXT"},
      {"ReadMe.Txt", true, "README.TXT"},
      {"TVN.EXE", true, "TVN.EXE"},
      {"noext", true, "NOEXT"},
      {"Long File Name.txt", false, "LONGF~ZC.TXT"},  // blanks dropped
      {"verylongname.c", false, "VERYL~5B.C"},
      {"archive.tar.gz", false, "ARCHI~7J.GZ"},
      {"my.long.name.txt", false, "MYLON~DK.TXT"},  // every dot but the last dropped
      {"ab.cd.txt", false, "ABCD~59.TXT"},
      {"A long file name.txt", false, "ALONG~IT.TXT"},  // the letters mtools takes
      {"name.html", false, "NAME~B1.HTM"},
      {".bashrc", false, "BASHR~6G"},
      {"...", false, "_~IX"},
      {"test [test]", false, "TEST_~9R"},
      {"a+b", false, "A_B~YD"},
      {"caf\xc3\xa9.txt", true, "CAF\x90.TXT"},              // é is in the code page
      {"CAF\xc3\x89.TXT", true, "CAF\x90.TXT"},              // so is É
      {"voil\xc3\xa0.txt", false, "VOILA~OY.TXT"},           // à has no capital there
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", false, "__~D3.TXT"},  // no such characters
      {"caf\x82.txt", false, "CAF_~ZV.TXT"},                 // no UTF-8
      {"trailing.", false, "TRAIL~UP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const pc::FoldedName f = pc::fold_host_name(c.host);
    EXPECT_EQ(f.fits, c.fits);
    const std::string dos = f.fits ? f.dos() : pc::make_alias(f, c.host, {});
    EXPECT_EQ(dos, c.dos);
    EXPECT_FALSE(dos.empty());
  }
}

TEST(HostNames, AssignmentIsDeterministicAndUnique) {
  const std::vector<std::string> names = {
      "readme.txt", "README.TXT", "Long File Name.txt", "Long File Names.txt", "LONG_F~1.TXT", "x"};
  std::set<std::string> taken;
  const auto a = pc::assign_dos_names(names, taken);
  // Bytewise order: "README.TXT" < "readme.txt": the first keeps the name they share.
  EXPECT_EQ(a.at("README.TXT"), "README.TXT");
  EXPECT_EQ(a.at("readme.txt"), "READM~WH.TXT");
  EXPECT_EQ(a.at("LONG_F~1.TXT"), "LONG_F~1.TXT");
  EXPECT_EQ(a.at("Long File Name.txt"), "LONGF~ZC.TXT");
  EXPECT_EQ(a.at("Long File Names.txt"), "LONGF~OH.TXT");
  EXPECT_EQ(a.at("x"), "X");
  std::set<std::string> again_taken;
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  EXPECT_EQ(pc::assign_dos_names(reversed, again_taken), a);
  EXPECT_EQ(taken.size(), names.size());
}

// An alias is its name's alone: names added to the directory, or taken away, change none, and
// it is the same in every run. Two names whose aliases would meet: the first in bytewise order
// keeps it, alone or not. Thousands of names of one prefix, more than the hashes tell apart,
// stay unique, the last of them numbered.
TEST(HostNames, AnAliasDependsOnItsNameAlone) {
  std::set<std::string> t1, t2, t3, t4, t5;
  const auto few = pc::assign_dos_names({"longname_1.txt", "longname_2.txt"}, t1);
  const auto more = pc::assign_dos_names(
      {"longname_0.txt", "longname_1.txt", "longname_2.txt", "longname_3.txt"}, t2);
  EXPECT_EQ(few.at("longname_1.txt"), "LONGN~5M.TXT");
  EXPECT_EQ(few.at("longname_2.txt"), "LONGN~J7.TXT");
  EXPECT_EQ(more.at("longname_1.txt"), "LONGN~5M.TXT");
  EXPECT_EQ(more.at("longname_2.txt"), "LONGN~J7.TXT");
  EXPECT_EQ(more.at("longname_0.txt"), "LONGN~89.TXT");
  const auto alone = pc::assign_dos_names({"Long Name Da.txt"}, t3);
  const auto both = pc::assign_dos_names({"Long Name Da.txt", "Long Name Ch.txt"}, t4);
  EXPECT_EQ(alone.at("Long Name Da.txt"), "LONGN~UR.TXT");
  EXPECT_EQ(both.at("Long Name Ch.txt"), "LONGN~UR.TXT");
  EXPECT_EQ(both.at("Long Name Da.txt"), "LONGN~YE.TXT");  // its next hash
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("shared_prefix_" + std::to_string(i) + ".text");
  const auto a = pc::assign_dos_names(names, t5);
  std::set<std::string> unique;
  size_t numbered = 0;
  for (const auto& [host, dos] : a) {
    EXPECT_TRUE(unique.insert(dos).second) << dos;
    EXPECT_EQ(dos.substr(dos.size() - 4), ".TEX") << dos;
    if (dos.find('~') != 5) ++numbered;  // a hashed alias has five letters before its mark
  }
  EXPECT_EQ(t5.size(), names.size());
  EXPECT_GT(numbered, 0u);
}

// The quick way for plain 8.3 host names gives what folding gives, and leaves every other
// name to folding.
TEST(HostNames, PlainNamesTakeTheQuickWayToTheSameName) {
  const char* names[] = {
      "a",         "readme.txt",  "ReadMe.TxT", "ABCDEFGH.IJK", "12345678", "a~1.b", "x_y-z.$$$",
      "abcdefghi", "a.bcde",      ".a",         "a.",           "a..b",     "a.b.c", "a b",
      "a+b.c",     "caf\xc3\xa9", "tab\t.x",    "abcdefgh.i",   "",         "a.b.cd"};
  for (const char* host : names) {
    SCOPED_TRACE(host);
    char out[pc::kDottedNameSize];
    const size_t n = pc::plain_dos_name(host, out);
    const pc::FoldedName f = pc::fold_host_name(host);
    if (n != 0) {
      EXPECT_TRUE(f.fits);
      EXPECT_EQ(std::string(out, n), f.dos());
    }
    const bool ascii = std::string_view(host).find_first_of("\x80\xc3") == std::string::npos;
    if (ascii && f.fits) {
      EXPECT_NE(n, 0u);
    }
  }
}

TEST(HostNames, ACopyMayKeepItsSourceName) {
  EXPECT_TRUE(pc::host_name_suits("Long File Name.txt", "LONG_F~1.TXT"));
  EXPECT_TRUE(pc::host_name_suits("Long File Name.txt", "LONG_F~7.TXT"));
  EXPECT_TRUE(pc::host_name_suits("ReadMe.Txt", "README.TXT"));
  EXPECT_TRUE(pc::host_name_suits(".bashrc", "BASHRC~1"));
  EXPECT_FALSE(pc::host_name_suits("ReadMe.Txt", "OTHER.TXT"));
  EXPECT_FALSE(pc::host_name_suits("Long File Name.txt", "LONG_F~1.DOC"));
  EXPECT_FALSE(pc::host_name_suits("../escape.txt", "ESCAPE.TXT"));
  EXPECT_FALSE(pc::host_name_suits("a/b", "B"));
  EXPECT_FALSE(pc::host_name_suits("..", "_~1"));
  // The alias another system gave a long name on a disk image, whatever its rule.
  EXPECT_TRUE(pc::host_name_suits("A long file name.txt", "ALONGF~1.TXT"));
  EXPECT_FALSE(pc::host_name_suits("A long file name.txt", "ALONGFIL.DOC"));
  EXPECT_EQ(pc::host_name_for("README.TXT"), "readme.txt");
  EXPECT_EQ(pc::host_name_for("CAF\x90.TXT"), "caf\xc3\xa9.txt");
}

// Free space of host file systems of every size: the classic counts clamp, yet used space reads
// 0 only on a disk that holds nothing; the extended counts are the file system's own.
TEST(HostSpace, ClassicCountsKeepTheUsedPartAndExtendedCountsAreTrue) {
  constexpr uint64_t kGB = 1000000000;
  struct Case {
    uint64_t total, available;
  };
  const Case cases[] = {
      {104857600, 52428800},             // 100 MB: counts that fit
      {270553174016, 71490318336},       // 252 GB, much free
      {270553174016, 1073741824},        // 252 GB, 1 GB free: a count that fits
      {270553174016, 270553174016},      // nothing used
      {300 * kGB, 300 * kGB - 1},        // a byte used
      {21990232555520, 10995116277760},  // 20 TB
      {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.available));
    const pc::FreeSpace f = pc::classic_host_space(c.total, c.available);
    const uint64_t cluster = uint64_t(f.sectors_per_cluster) * f.bytes_per_sector;
    EXPECT_EQ(f.bytes_per_sector, 512);
    EXPECT_LE(f.sectors_per_cluster, 64);
    EXPECT_LE(uint64_t(f.total_clusters) * cluster, uint64_t(INT32_MAX));
    EXPECT_LE(f.free_clusters, f.total_clusters);
    if (c.total / cluster <= 0xFFFF) {
      EXPECT_EQ(f.total_clusters, c.total / cluster);
    } else {
      EXPECT_EQ(f.total_clusters, 0xFFFF);
    }
    if (c.available / cluster < 0xFFFF) {
      EXPECT_EQ(f.free_clusters, c.available / cluster);  // the true free space, where it fits
    }
    EXPECT_EQ(f.free_clusters == f.total_clusters, c.available == c.total);
    if (f.total_clusters == 0xFFFF && c.available / cluster >= 0xFFFF && c.available < c.total) {
      // The share of the whole, to a cluster.
      const double share = double(c.available) / double(c.total) * 0xFFFF;
      EXPECT_NEAR(double(f.free_clusters), share, 1.5);
    }

    const pc::ExtendedFreeSpace x = pc::extended_host_space(c.total, c.available);
    const uint64_t unit = uint64_t(x.sectors_per_cluster) * x.bytes_per_sector;
    EXPECT_EQ(x.bytes_per_sector, 512u);
    EXPECT_EQ(uint64_t(x.total_clusters) * unit, c.total / unit * unit);
    EXPECT_EQ(uint64_t(x.free_clusters) * unit, c.available / unit * unit);
    EXPECT_TRUE(x.sectors_per_cluster == 1 || c.total / (unit / 2) > UINT32_MAX);
  }
}

// --- The drive over a temporary directory ---

class HostDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    drive = pc::HostDrive::open(dir.path());
    ASSERT_TRUE(drive);
  }

  // The DOS names of a directory, as find next would give them.
  std::map<std::string, DirEntry> list(const DosPath& path = {}) {
    std::map<std::string, DirEntry> out;
    uint32_t key = 0;
    EXPECT_TRUE(drive->open_directory(path, key).ok());
    DirEntry e;
    for (uint32_t i = 0; drive->read_directory(key, i, e).ok(); ++i) {
      out[pc::from_fcb_name(e.name)] = e;
    }
    return out;
  }
  std::set<std::string> names(const DosPath& path = {}) {
    std::set<std::string> s;
    for (const auto& [n, e] : list(path)) s.insert(n);
    return s;
  }

  test::TempDir dir;
  std::shared_ptr<pc::HostDrive> drive;
};

bool is_root() {
  return geteuid() == 0;
}

// The host's own answer: is writing to the file refused to this process?
bool host_refuses_write(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM);
}

// Takes the capability that overrides file permissions out of the effective set for the scope
// (it stays permitted, so it comes back); active() is false when the process does not hold it.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    if (!(saved_[0].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE))) return;
    __user_cap_data_struct less[_LINUX_CAPABILITY_U32S_3];
    memcpy(less, saved_, sizeof less);
    less[0].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    active_ = syscall(SYS_capset, &header_, less) == 0;
  }
  ~WithoutPermissionOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
  bool active_ = false;
};

// Sets or clears a file's immutable flag; false when the host does not let this process.
bool set_immutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

// Gives a directory a modification time of its own, so that a change is seen whatever the
// host's clock granularity.
void stamp(const std::string& path, time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(HostDriveTest, ShowsDosNamesAndFindsThemInAnyCase) {
  dir.write("Long File Name.txt", "long");
  dir.write("readme.txt", "lower");
  dir.write("README.TXT", "upper");
  dir.write(".profile", "dot");
  dir.mkdir("Sub Dir");
  EXPECT_EQ(names(), (std::set<std::string>{"LONGF~ZC.TXT", "README.TXT", "READM~WH.TXT",
                                            "PROFI~RM", "SUBDI~HA"}));
  DirEntry e;
  ASSERT_TRUE(drive->stat({"READM~WH.TXT"}, e).ok());
  EXPECT_EQ(e.size, 5u);  // "lower": README.TXT sorts first and keeps its own name
  ASSERT_TRUE(drive->stat({"PROFI~RM"}, e).ok());
  EXPECT_TRUE(e.attr & pc::attr::kHidden);
  EXPECT_TRUE(drive->stat({"SUBDI~HA"}, e).ok());
  EXPECT_TRUE(e.attr & pc::attr::kDirectory);
  EXPECT_EQ(drive->host_path({"LONGF~ZC.TXT"}), dir / "Long File Name.txt");
}

TEST_F(HostDriveTest, AliasesStayForTheRunWhenNamesComeAndGo) {
  dir.write("ReadMe.txt", "1");
  EXPECT_EQ(names(), std::set<std::string>{"README.TXT"});
  // A name that sorts first and folds the same appears: the old file keeps its DOS name.
  dir.write("README.TXT", "2");
  EXPECT_EQ(names(), (std::set<std::string>{"README.TXT", "READM~Y9.TXT"}));
  DirEntry e;
  ASSERT_TRUE(drive->stat({"README.TXT"}, e).ok());
  EXPECT_EQ(drive->host_path({"README.TXT"}), dir / "ReadMe.txt");
  // A fresh drive over the same directory gives the order-based names.
  auto fresh = pc::HostDrive::open(dir.path());
  EXPECT_EQ(fresh->host_path({"README.TXT"}), dir / "README.TXT");
}

// A directory of thousands of names, some folding to one DOS name, some long: every DOS name is
// unique and finds its own file, through host changes that drop names and bring some back.
TEST_F(HostDriveTest, ALargeDirectoryKeepsEveryNameFindable) {
  constexpr int kFiles = 1500;
  auto host_name = [](int i) {
    char buf[40];
    if (i % 3 == 0) snprintf(buf, sizeof buf, "f%04d.txt", i);
    if (i % 3 == 1) snprintf(buf, sizeof buf, "F%04d.TXT", i - 1);  // folds as the one before
    if (i % 3 == 2) snprintf(buf, sizeof buf, "a long shared name %04d.text", i);
    return std::string(buf);
  };
  for (int i = 0; i < kFiles; ++i) dir.write(host_name(i), std::to_string(i));
  auto check = [&](const std::set<int>& present) {
    const std::map<std::string, DirEntry> listed = list();
    ASSERT_EQ(listed.size(), present.size());
    for (const auto& [name, e] : listed) {
      std::unique_ptr<pc::File> f;
      ASSERT_TRUE(drive->open_file({name}, 0, f).ok()) << name;
      char buf[8] = {};
      uint32_t done = 0;
      ASSERT_TRUE(f->read(reinterpret_cast<uint8_t*>(buf), sizeof buf - 1, done).ok());
      f->close();
      const int i = atoi(buf);
      EXPECT_TRUE(present.count(i)) << name;
      EXPECT_EQ(drive->host_path({name}), dir / host_name(i));
    }
  };
  std::set<int> present;
  for (int i = 0; i < kFiles; ++i) present.insert(i);
  check(present);
  DirEntry e;
  EXPECT_TRUE(drive->stat({"F0000.TXT"}, e).ok());  // "F0000.TXT" sorts first and keeps it
  EXPECT_EQ(drive->host_path({"F0000.TXT"}), dir / "F0000.TXT");
  for (int i = 0; i < kFiles; i += 2) {
    unlink((dir / host_name(i)).c_str());
    present.erase(i);
  }
  stamp(dir.path(), 1000000000);
  check(present);
  for (int i = 0; i < kFiles; i += 4) {
    dir.write(host_name(i), std::to_string(i));
    present.insert(i);
  }
  stamp(dir.path(), 1000000100);
  check(present);
}

// Paths through directories the host changed since their listings were read: a directory
// renamed away, another taking its DOS name, one new, are all found as a fresh look finds them.
TEST_F(HostDriveTest, PathsThroughChangedDirectoriesFollowTheHost) {
  // Two long names whose aliases meet (LONGD~Z4): the second takes it once the first is gone.
  dir.mkdir("Long Directory Oy/inner");
  dir.write("Long Directory Oy/a.txt", "a");
  EXPECT_EQ(names(), std::set<std::string>{"LONGD~Z4"});
  EXPECT_EQ(names({"LONGD~Z4", "INNER"}), (std::set<std::string>{".", ".."}));
  ASSERT_EQ(rename((dir / "Long Directory Oy").c_str(), (dir / "other").c_str()), 0);
  dir.mkdir("Long Directory Pd/inner");
  dir.write("Long Directory Pd/b.txt", "b");
  dir.mkdir("new");
  dir.write("new/n.txt", "n");
  stamp(dir.path(), 1000000000);
  EXPECT_EQ(names({"LONGD~Z4"}), (std::set<std::string>{".", "..", "B.TXT", "INNER"}));
  DirEntry e;
  EXPECT_TRUE(drive->stat({"NEW", "N.TXT"}, e).ok());
  EXPECT_EQ(drive->host_path({"LONGD~Z4", "INNER"}), dir / "Long Directory Pd/inner");
  EXPECT_EQ(names(), (std::set<std::string>{"LONGD~Z4", "NEW", "OTHER"}));
}

TEST_F(HostDriveTest, SeesWhatTheHostChangesMeanwhile) {
  dir.write("a.txt", "a");
  EXPECT_EQ(names(), std::set<std::string>{"A.TXT"});
  dir.write("b.txt", "b");
  unlink((dir / "a.txt").c_str());
  EXPECT_EQ(names(), std::set<std::string>{"B.TXT"});
  DirEntry e;
  EXPECT_EQ(drive->stat({"A.TXT"}, e).error, pc::err::kFileNotFound);
  EXPECT_TRUE(drive->stat({"B.TXT"}, e).ok());
}

// A file is opened as the host has it at the open, whatever the host changed since its
// directory was last read: a host name gone, its DOS name taken by another, the file gone.
TEST_F(HostDriveTest, AFileOpensAsTheHostHasItNow) {
  dir.write("a.txt", "old a");
  dir.write("Long Name Ch.txt", "one");  // its alias is the one "Long Name Da.txt" would get
  EXPECT_EQ(names(), (std::set<std::string>{"A.TXT", "LONGN~UR.TXT"}));
  unlink((dir / "a.txt").c_str());
  dir.write("A.txt", "new a");
  unlink((dir / "Long Name Ch.txt").c_str());
  dir.write("Long Name Da.txt", "two");
  const auto read_all = [&](const DosPath& path, std::string& out) {
    std::unique_ptr<pc::File> f;
    const Status s = drive->open_file(path, 0, f);
    if (!s.ok()) return s;
    out.assign(100, '\0');
    uint32_t done = 0;
    EXPECT_TRUE(f->read(reinterpret_cast<uint8_t*>(out.data()), 100, done).ok());
    out.resize(done);
    return f->close();
  };
  std::string got;
  ASSERT_TRUE(read_all({"A.TXT"}, got).ok());
  EXPECT_EQ(got, "new a");
  ASSERT_TRUE(read_all({"LONGN~UR.TXT"}, got).ok());
  EXPECT_EQ(got, "two");
  unlink((dir / "A.txt").c_str());
  EXPECT_EQ(read_all({"A.TXT"}, got).error, pc::err::kFileNotFound);
}

// A write of no bytes cuts the file at the position, also where another handle of the file
// (through this drive or another over the same directory) made it longer meanwhile; a file
// written gets the archive bit at the close, also when it was cleared while the file was open.
TEST_F(HostDriveTest, CutsAndTheArchiveBitSeeWhatOtherHandlesDid) {
  dir.write("two.bin", std::string(100, 'a'));
  const std::shared_ptr<pc::HostDrive> other = pc::HostDrive::open(dir.path());
  ASSERT_TRUE(other);
  for (pc::HostDrive* second : {drive.get(), other.get()}) {
    std::unique_ptr<pc::File> a, b;
    ASSERT_TRUE(drive->open_file({"TWO.BIN"}, 2, a).ok());
    ASSERT_TRUE(second->open_file({"TWO.BIN"}, 2, b).ok());
    const std::string more(100, 'b');
    uint32_t done = 0;
    b->set_position(100);
    ASSERT_TRUE(b->write(reinterpret_cast<const uint8_t*>(more.data()), 100, done).ok());
    a->set_position(100);
    ASSERT_TRUE(a->write(nullptr, 0, done).ok());
    EXPECT_EQ(fs::file_size(dir / "two.bin"), 100u);
    a->set_position(60);
    ASSERT_TRUE(a->write(nullptr, 0, done).ok());
    EXPECT_EQ(fs::file_size(dir / "two.bin"), 60u);
    ASSERT_TRUE(a->close().ok());
    ASSERT_TRUE(b->close().ok());
    dir.write("two.bin", std::string(100, 'a'));
  }

  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"NEW.BIN"}, 0, "", f).ok());
  uint32_t done = 0;
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("0123456789"), 10, done).ok());
  ASSERT_TRUE(f->write(nullptr, 0, done).ok());
  EXPECT_EQ(fs::file_size(dir / "new.bin"), 10u);
  f->set_position(4);
  ASSERT_TRUE(f->write(nullptr, 0, done).ok());
  EXPECT_EQ(fs::file_size(dir / "new.bin"), 4u);
  if (!drive->set_attributes({"NEW.BIN"}, pc::attr::kSystem).ok()) return;  // no attribute here
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("x"), 1, done).ok());
  ASSERT_TRUE(f->close().ok());
  DirEntry e;
  ASSERT_TRUE(drive->stat({"NEW.BIN"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kSystem | pc::attr::kArchive);
}

// Attributes set through a second drive letter on the same directory take the archive bit off
// a file open through the first: its next write marks it for backup again.
TEST_F(HostDriveTest, AWriteAfterAttributesSetThroughAnotherLetterMarksTheFile) {
  const std::shared_ptr<pc::HostDrive> other = pc::HostDrive::open(dir.path());
  ASSERT_TRUE(other);
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"TWO.BIN"}, 0, "", f).ok());
  uint32_t done = 0;
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("0123"), 4, done).ok());
  if (!other->set_attributes({"TWO.BIN"}, pc::attr::kSystem).ok()) return;  // no attribute here
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("x"), 1, done).ok());
  ASSERT_TRUE(f->close().ok());
  DirEntry e;
  ASSERT_TRUE(drive->stat({"TWO.BIN"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kSystem | pc::attr::kArchive);
}

TEST_F(HostDriveTest, OnlyRegularFilesAndDirectoriesInsideTheRootAreVisible) {
  test::TempDir outside;
  outside.write("secret.txt", "secret");
  dir.write("file.txt", "inside");
  dir.mkdir("sub");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = dir / "sock";
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(symlink("file.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir / "linkdir").c_str()), 0);
  ASSERT_EQ(symlink("../file.txt", (dir / "sub/up.txt").c_str()), 0);
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (dir / "abs.txt").c_str()), 0);
  ASSERT_EQ(symlink("../../../../../../../../../../etc/passwd", (dir / "esc.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "outdir").c_str()), 0);
  ASSERT_EQ(symlink("..", (dir / "sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);

  EXPECT_EQ(names(), (std::set<std::string>{"FILE.TXT", "SUB", "LINK.TXT", "LINKDIR"}));
  EXPECT_EQ(names({"SUB"}), (std::set<std::string>{".", "..", "UP.TXT"}));
  EXPECT_EQ(names({"LINKDIR"}), (std::set<std::string>{".", "..", "UP.TXT"}));
  std::unique_ptr<pc::File> f;
  EXPECT_EQ(drive->open_file({"FIFO"}, 0, f).error, pc::err::kFileNotFound);
  EXPECT_EQ(drive->open_file({"ESC.TXT"}, 0, f).error, pc::err::kFileNotFound);
  ASSERT_TRUE(drive->open_file({"SUB", "UP.TXT"}, 0, f).ok());
  uint8_t buf[16];
  uint32_t n = 0;
  ASSERT_TRUE(f->read(buf, sizeof buf, n).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "inside");
  // DOS never replaces what it cannot see: a new file named like the FIFO gets another host
  // name, and the FIFO stays.
  ASSERT_TRUE(drive->create_file({"FIFO"}, 0, "", f).ok());
  f->close();
  struct stat st {};
  ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat((dir / "FIFO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  close(sock);
}

TEST_F(HostDriveTest, ALinkSwappedToPointOutsideCannotBeOpened) {
  test::TempDir outside;
  outside.write("secret.txt", "secret");
  dir.write("target.txt", "ok");
  ASSERT_EQ(symlink("target.txt", (dir / "link.txt").c_str()), 0);
  EXPECT_TRUE(names().count("LINK.TXT"));
  // The host swaps the link behind DOS's back, keeping the directory's time.
  struct stat before {};
  ASSERT_EQ(stat(dir.path().c_str(), &before), 0);
  ASSERT_EQ(unlink((dir / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (dir / "link.txt").c_str()), 0);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
  std::unique_ptr<pc::File> f;
  EXPECT_FALSE(drive->open_file({"LINK.TXT"}, 0, f).ok());
}

// A link whose chain is retargeted outside the drive after the listing was read (the root's
// time does not change: the change is one directory down) shows nothing of the outside file
// and changes nothing of it.
TEST_F(HostDriveTest, ALinkChainRetargetedOutsideIsNeitherDescribedNorChanged) {
  const fs::path root = dir / "root", outside = dir / "outside";
  fs::create_directories(root / "sub");
  fs::create_directories(outside);
  dir.write("root/sub/target.bin", "abc");
  dir.write("outside/secret.bin", std::string(12345, 's'));
  ASSERT_EQ(chmod((outside / "secret.bin").c_str(), 0644), 0);
  ASSERT_EQ(symlink("target.bin", (root / "sub/inner").c_str()), 0);
  ASSERT_EQ(symlink("sub/inner", (root / "flink").c_str()), 0);
  drive = pc::HostDrive::open(root.string());
  ASSERT_TRUE(drive);
  ASSERT_EQ(list().count("FLINK"), 1u);
  EXPECT_EQ(list()["FLINK"].size, 3u);

  ASSERT_EQ(unlink((root / "sub/inner").c_str()), 0);
  ASSERT_EQ(symlink("../../outside/secret.bin", (root / "sub/inner").c_str()), 0);
  const std::map<std::string, DirEntry> after = list();
  if (after.count("FLINK")) {
    EXPECT_NE(after.at("FLINK").size, 12345u);
  }
  DirEntry e;
  EXPECT_FALSE(drive->stat({"FLINK"}, e).ok());
  EXPECT_FALSE(drive->set_attributes({"FLINK"}, pc::attr::kReadOnly | pc::attr::kSystem).ok());
  struct stat st {};
  ASSERT_EQ(stat((outside / "secret.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  char value[64];
  EXPECT_LT(getxattr((outside / "secret.bin").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
}

TEST_F(HostDriveTest, AttributesMapToPermissionsDotsAndTheExtendedAttribute) {
  dir.write("plain.txt", "p");
  dir.write("ro.txt", "r");
  chmod((dir / "ro.txt").c_str(), 0444);
  dir.mkdir("sub");
  DirEntry e;
  ASSERT_TRUE(drive->stat({"PLAIN.TXT"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kArchive);
  ASSERT_TRUE(drive->stat({"RO.TXT"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kArchive | pc::attr::kReadOnly);
  ASSERT_TRUE(drive->stat({"SUB"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kDirectory);

  // A read-only file: no writing, no deleting, until the bit is cleared.
  std::unique_ptr<pc::File> f;
  EXPECT_EQ(drive->open_file({"RO.TXT"}, 2, f).error, pc::err::kAccessDenied);
  EXPECT_EQ(drive->remove_file({"RO.TXT"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(drive->create_file({"RO.TXT"}, 0, "", f).error, pc::err::kAccessDenied);
  ASSERT_TRUE(drive->set_attributes({"RO.TXT"}, pc::attr::kArchive).ok());
  EXPECT_TRUE(drive->open_file({"RO.TXT"}, 2, f).ok());

  // System and hidden go to the extended attribute (where this file system keeps one).
  const Status s = drive->set_attributes({"PLAIN.TXT"}, pc::attr::kSystem | pc::attr::kHidden);
  if (s.ok()) {
    ASSERT_TRUE(drive->stat({"PLAIN.TXT"}, e).ok());
    EXPECT_EQ(e.attr, pc::attr::kSystem | pc::attr::kHidden);
    char buf[32] = {};
    ASSERT_GT(getxattr((dir / "plain.txt").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "0x6");
    // Read-only on a directory is kept there too, not in the permissions.
    ASSERT_TRUE(drive->set_attributes({"SUB"}, pc::attr::kReadOnly).ok());
    ASSERT_TRUE(drive->stat({"SUB"}, e).ok());
    EXPECT_EQ(e.attr, pc::attr::kDirectory | pc::attr::kReadOnly);
    EXPECT_TRUE(drive->create_file({"SUB", "NEW.TXT"}, 0, "", f).ok());
    EXPECT_EQ(drive->remove_directory({"SUB"}).error, pc::err::kAccessDenied);
  } else {
    EXPECT_EQ(s.error, pc::err::kAccessDenied);
  }

  // The hidden bit of a dot name is its dot: it cannot be cleared.
  dir.write(".hidden", "h");
  const std::string alias = "HIDDE~G5";
  ASSERT_TRUE(drive->stat({alias}, e).ok());
  EXPECT_TRUE(e.attr & pc::attr::kHidden);
  EXPECT_EQ(drive->set_attributes({alias}, 0).error, pc::err::kAccessDenied);
  EXPECT_TRUE(drive->set_attributes({alias}, pc::attr::kHidden).ok());
}

// Read-only is a mode without write bits, or write access refused exactly as the host's own
// check refuses it, for files of every owner and mode, listed or looked up alone, with the
// capability that overrides permissions and without it, and for an immutable file.
TEST_F(HostDriveTest, ReadOnlyIsWhatTheHostsAccessCheckAnswers) {
  const uid_t me = geteuid();
  const gid_t my_group = getegid();
  const uid_t other = 4242;
  const gid_t other_group = 4343;
  const unsigned kNobody = 65534;  // also the id of owners without a mapping
  struct Owner {
    uid_t uid;
    gid_t gid;
  };
  std::vector<Owner> owners = {{me, my_group}};
  if (is_root()) {
    owners.insert(owners.end(),
                  {{other, other_group}, {other, my_group}, {me, other_group}, {kNobody, kNobody}});
  }
  const mode_t modes[] = {0644, 0444, 0600, 0400, 0664, 0646, 0466, 0200, 0020, 0002, 0244, 0000};
  std::vector<std::string> files;
  for (size_t o = 0; o < owners.size(); ++o) {
    for (const mode_t m : modes) {
      char name[32];
      snprintf(name, sizeof name, "o%zum%04o", o, unsigned(m));
      dir.write(name, "x");
      if (chown((dir / name).c_str(), owners[o].uid, owners[o].gid) != 0) {
        unlink((dir / name).c_str());  // an id this host does not let the process give
        continue;
      }
      ASSERT_EQ(chmod((dir / name).c_str(), m), 0) << name;
      files.push_back(name);
    }
  }
  const bool immutable = is_root() && set_immutable(dir / "o0m0644", true);
  struct Unset {
    std::string path;
    bool on;
    ~Unset() {
      if (on) set_immutable(path, false);
    }
  } unset{dir / "o0m0644", immutable};

  auto check = [&](const char* how) {
    SCOPED_TRACE(how);
    const std::map<std::string, DirEntry> listed = list();
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      std::string dos = f;
      for (char& c : dos) c = char(toupper(c));
      struct stat st {};
      ASSERT_EQ(stat((dir / f).c_str(), &st), 0);
      const bool refused = (st.st_mode & 0222) == 0 || host_refuses_write(dir / f);
      ASSERT_TRUE(listed.count(dos));
      EXPECT_EQ(bool(listed.at(dos).attr & pc::attr::kReadOnly), refused);
      DirEntry e;
      ASSERT_TRUE(drive->stat({dos}, e).ok());
      EXPECT_EQ(bool(e.attr & pc::attr::kReadOnly), refused);
    }
  };
  check("as the process is");
  if (immutable) {
    DirEntry e;
    ASSERT_TRUE(drive->stat({"O0M0644"}, e).ok());
    EXPECT_TRUE(e.attr & pc::attr::kReadOnly);
  }
  WithoutPermissionOverride without;
  if (without.active()) check("without the capability that overrides permissions");
}

TEST_F(HostDriveTest, DatesAreLocalHostTimesWithinDosRange) {
  dir.write("old.txt", "");
  dir.write("new.txt", "");
  dir.write("now.txt", "");
  auto set_mtime = [&](const char* name, time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
  };
  set_mtime("old.txt", 0);                     // 1970
  set_mtime("new.txt", time_t(7258118400LL));  // 2200
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  local.tm_isdst = -1;
  set_mtime("now.txt", mktime(&local));
  DirEntry e;
  ASSERT_TRUE(drive->stat({"OLD.TXT"}, e).ok());
  EXPECT_EQ(e.date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(e.time, 0);
  ASSERT_TRUE(drive->stat({"NEW.TXT"}, e).ok());
  EXPECT_EQ(e.date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(e.time, (23 << 11) | (59 << 5) | 29);
  ASSERT_TRUE(drive->stat({"NOW.TXT"}, e).ok());
  EXPECT_EQ(e.date, (44 << 9) | (3 << 5) | 15);
  EXPECT_EQ(e.time, (13 << 11) | (45 << 5) | 15);

  // A date set through a handle is the file's time after the close.
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->open_file({"NOW.TXT"}, 2, f).ok());
  const uint16_t date = (10 << 9) | (6 << 5) | 1, time = (8 << 11) | (30 << 5);
  ASSERT_TRUE(f->set_time(time, date).ok());
  uint16_t t2 = 0, d2 = 0;
  ASSERT_TRUE(f->get_time(t2, d2).ok());
  EXPECT_EQ(t2, time);
  EXPECT_EQ(d2, date);
  ASSERT_TRUE(f->close().ok());
  ASSERT_TRUE(drive->stat({"NOW.TXT"}, e).ok());
  EXPECT_EQ(e.date, date);
  EXPECT_EQ(e.time, time);
}

TEST_F(HostDriveTest, FilesBeyondFourGigabytesReportTheLargestSizeAndReadOn) {
  const int fd = open((dir / "big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t big = off_t(5) << 30;
  ASSERT_EQ(pwrite(fd, "END", 3, big), 3);
  close(fd);
  DirEntry e;
  ASSERT_TRUE(drive->stat({"BIG.BIN"}, e).ok());
  EXPECT_EQ(e.size, 0xFFFFFFFFu);
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->open_file({"BIG.BIN"}, 2, f).ok());
  EXPECT_EQ(f->size(), uint64_t(big) + 3);
  f->set_position(uint64_t(big));
  uint8_t buf[8];
  uint32_t n = 0;
  ASSERT_TRUE(f->read(buf, sizeof buf, n).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "END");
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("MORE"), 4, n).ok());
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(f->size(), uint64_t(big) + 7);
}

// Long writes hold their ends back until the next write goes on (so that the host gets whole
// aligned blocks); whatever looks at the file in between sees every byte written, and so does
// the host once the file is closed or the drive is flushed. A random run of writes of DOS's
// sizes, seeks, reads, sizes, truncations and flushes against a model of the file.
TEST_F(HostDriveTest, HeldBackWritesReachTheFileWholeAndInOrder) {
  std::mt19937 rng(11);
  std::string model;
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"HELD.BIN"}, 0, "", f).ok());
  uint64_t pos = 0;
  const auto bytes = [&](size_t n) {
    std::string b(n, '\0');
    for (char& c : b) c = char(rng());
    return b;
  };
  for (int step = 0; step < 400; ++step) {
    const std::string what = std::to_string(step);
    const unsigned pick = rng() % 20;
    uint32_t done = 0;
    if (pick < 12) {  // mostly runs of long writes, sometimes a short one in between
      static constexpr uint32_t kSizes[] = {65520, 65520, 65536, 40000, 32768, 32767, 100, 1};
      const std::string b = bytes(kSizes[rng() % std::size(kSizes)]);
      ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(b.data()), b.size(), done).ok());
      ASSERT_EQ(done, b.size()) << what;
      if (model.size() < pos) model.resize(pos, '\0');
      model.replace(pos, std::min(b.size(), model.size() - pos), b);
      pos += b.size();
    } else if (pick < 14) {  // a seek back or ahead
      pos = model.empty() ? 0 : rng() % (model.size() + 1000);
      f->set_position(pos);
    } else if (pick < 16) {  // a read through the handle
      std::string got(70000, '\0');
      ASSERT_TRUE(f->read(reinterpret_cast<uint8_t*>(got.data()), got.size(), done).ok());
      const std::string want = pos < model.size() ? model.substr(pos, got.size()) : "";
      ASSERT_TRUE(got.substr(0, done) == want) << what;
      pos += done;
    } else if (pick < 17) {
      ASSERT_EQ(f->size(), model.size()) << what;
    } else if (pick < 18) {  // DOS's truncation (or extension) at the position
      ASSERT_TRUE(f->write(nullptr, 0, done).ok());
      model.resize(pos, '\0');
    } else {  // before a program runs: the host has every byte
      ASSERT_TRUE(drive->flush().ok());
      ASSERT_TRUE(dir.read("held.bin") == model) << what;
    }
  }
  ASSERT_TRUE(f->close().ok());
  EXPECT_TRUE(dir.read("held.bin") == model);
}

// A handle's idea of where its file ends does not outlive a create that cut the file: DOS's
// zero-byte write at that end still sets the size.
TEST_F(HostDriveTest, AZeroByteWriteAtAnEndACreateCutMeanwhileSetsTheSize) {
  std::unique_ptr<pc::File> first, again;
  ASSERT_TRUE(drive->create_file({"CUT.BIN"}, 0, "", first).ok());
  const std::string bytes(1000, 'x');
  uint32_t done = 0;
  ASSERT_TRUE(first->write(reinterpret_cast<const uint8_t*>(bytes.data()), 1000, done).ok());
  ASSERT_TRUE(drive->create_file({"CUT.BIN"}, 0, "", again).ok());
  ASSERT_EQ(dir.read("cut.bin").size(), 0u);
  ASSERT_TRUE(first->write(nullptr, 0, done).ok());
  EXPECT_EQ(dir.read("cut.bin").size(), 1000u);
  ASSERT_TRUE(again->close().ok());
  ASSERT_TRUE(first->close().ok());
}

// A handle that read to the end of its file reads what was added to the file since: through
// another handle of the drive, of another drive over the same directory, the handle that
// created the file, or by the host while a key was awaited.
TEST_F(HostDriveTest, AReadAtTheEndSeesWhatWasAddedToTheFileSince) {
  const std::shared_ptr<pc::HostDrive> other = pc::HostDrive::open(dir.path());
  ASSERT_TRUE(other);
  enum By { kThisDrive, kOtherDrive, kTheCreator, kTheHostDuringAKeyWait };
  const auto as_bytes = [](const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
  };
  const std::string first(100, 'a'), added(50, 'b');
  for (const By by : {kThisDrive, kOtherDrive, kTheCreator, kTheHostDuringAKeyWait}) {
    std::unique_ptr<pc::File> writer, reader;
    uint32_t done = 0;
    if (by == kTheCreator) {
      ASSERT_TRUE(drive->create_file({"GROW.BIN"}, 0, "", writer).ok());
      ASSERT_TRUE(writer->write(as_bytes(first), 100, done).ok());
    } else {
      dir.write("grow.bin", first);
    }
    ASSERT_TRUE(drive->open_file({"GROW.BIN"}, 0, reader).ok()) << by;
    std::string buf(200, '\0');
    uint8_t* into = reinterpret_cast<uint8_t*>(buf.data());
    ASSERT_TRUE(reader->read(into, 200, done).ok());
    ASSERT_EQ(done, 100u) << by;
    ASSERT_TRUE(reader->read(into, 200, done).ok());
    ASSERT_EQ(done, 0u) << by;
    if (by == kThisDrive || by == kOtherDrive) {
      pc::HostDrive* d = by == kThisDrive ? drive.get() : other.get();
      ASSERT_TRUE(d->open_file({"GROW.BIN"}, 2, writer).ok()) << by;
      writer->set_position(100);
    }
    if (writer) {
      ASSERT_TRUE(writer->write(as_bytes(added), 50, done).ok());
    } else {
      std::ofstream(dir / "grow.bin", std::ios::app | std::ios::binary) << added;
      drive->note_key_wait();
    }
    ASSERT_TRUE(reader->read(into, 200, done).ok());
    EXPECT_EQ(buf.substr(0, done), added) << by;
    EXPECT_TRUE(reader->close().ok());
    if (writer) {
      EXPECT_TRUE(writer->close().ok());
    }
    std::filesystem::remove(dir / "grow.bin");
  }
}

// DOS's zero-byte write at the end a handle last saw cuts what the host added to the file while a
// key was awaited.
TEST_F(HostDriveTest, AZeroByteWriteCutsWhatTheHostAddedWhileAKeyWasAwaited) {
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"LOG.TXT"}, 0, "", f).ok());
  uint32_t done = 0;
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("kept"), 4, done).ok());
  std::ofstream(dir / "log.txt", std::ios::app | std::ios::binary) << "added by the host";
  drive->note_key_wait();
  ASSERT_TRUE(f->write(nullptr, 0, done).ok());
  EXPECT_EQ(dir.read("log.txt"), "kept");
  EXPECT_TRUE(f->close().ok());
}

// A file that cannot be read never has its bytes left to a later read, at the first try or any
// after it: the plain read reports the error.
TEST_F(HostDriveTest, AFileThatCannotBeReadLeavesNoReadToLater) {
  dir.write("w.bin", std::string(200000, 'w'));
  pc::UniqueFd fd(::open((dir / "w.bin").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  struct stat st {};
  ASSERT_EQ(fstat(fd.get(), &st), 0);
  const std::unique_ptr<pc::File> f =
      pc::make_host_file(std::move(fd), "w.bin", std::make_shared<pc::HostFiles>(), &st);
  for (int attempt = 0; attempt < 2; ++attempt) {
    pc::HostBytes from;
    uint32_t n = 0;
    Status s;
    EXPECT_FALSE(f->host_bytes(65520, 32768, from, n, s)) << attempt;
    std::string buf(65520, '\0');
    uint32_t done = 0;
    EXPECT_FALSE(f->read(reinterpret_cast<uint8_t*>(buf.data()), 65520, done).ok()) << attempt;
    EXPECT_EQ(done, 0u) << attempt;
  }
  EXPECT_TRUE(f->close().ok());
}

// The end of a long write held back fails to reach the host at a flush that nobody hears of
// (before a key wait): the handle's next call says so, and a close never reports success.
TEST_F(HostDriveTest, AHeldWriteThatFailsAtAFlushIsTheNextCallsError) {
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"LATE.BIN"}, 0, "", f).ok());
  const std::string chunk(65520, 'x');
  uint32_t done = 0;
  for (int i = 0; i < 2; ++i) {  // the second runs past 64 KB: its end is held back
    ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), done).ok());
  }
  std::optional<test::FileSizeLimit> limit(std::in_place, 100000);
  ASSERT_TRUE(limit->set());
  EXPECT_FALSE(drive->flush().ok());
  limit.reset();
  EXPECT_FALSE(f->close().ok());
}

// A file that may grow no further is a full disk to DOS: the write that does not fit writes
// what fits and says so, whatever the writes before it held back.
TEST_F(HostDriveTest, AFullDiskShowsInTheCountOfTheWriteThatDidNotFit) {
  constexpr rlim_t kLimit = 300000;
  std::optional<test::FileSizeLimit> limit(std::in_place, kLimit);
  ASSERT_TRUE(limit->set());
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"FULL.BIN"}, 0, "", f).ok());
  const std::string chunk(65520, 'x');
  uint64_t told = 0;
  uint32_t done = 0;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(chunk.data()), 65520, done).ok());
    told += done;
    if (done < 65520) break;
  }
  EXPECT_EQ(told, kLimit);
  EXPECT_TRUE(f->close().ok());
  limit.reset();
  EXPECT_EQ(fs::file_size(dir / "full.bin"), kLimit);
}

TEST_F(HostDriveTest, NewNamesAreLowerCaseOrTheSuggestedHostName) {
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(drive->create_file({"NEW.TXT"}, 0, "", f).ok());
  uint32_t n = 0;
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("abc"), 3, n).ok());
  ASSERT_TRUE(f->close().ok());
  EXPECT_EQ(dir.read("new.txt"), "abc");
  ASSERT_TRUE(drive->create_file({"CAF\x90.TXT"}, 0, "", f).ok());
  f->close();
  EXPECT_TRUE(dir.exists("caf\xc3\xa9.txt"));
  EXPECT_TRUE(names().count("CAF\x90.TXT"));
  ASSERT_TRUE(drive->make_directory({"NEWDIR"}).ok());
  EXPECT_TRUE(dir.exists("newdir"));
  ASSERT_TRUE(drive->create_file({"NEWDIR", "LONG_F~1.TXT"}, 0, "Long File Name.txt", f).ok());
  f->close();
  EXPECT_TRUE(dir.exists("newdir/Long File Name.txt"));
  EXPECT_EQ(names({"NEWDIR"}), (std::set<std::string>{".", "..", "LONG_F~1.TXT"}));
  // A suggestion that does not fit the DOS name is not taken.
  ASSERT_TRUE(drive->create_file({"NEWDIR", "OTHER.TXT"}, 0, "Long File Name.txt", f).ok());
  f->close();
  EXPECT_TRUE(dir.exists("newdir/other.txt"));
  // The existing name's file is truncated, keeping its host name.
  dir.write("Mixed.Txt", "old contents");
  ASSERT_TRUE(drive->create_file({"MIXED.TXT"}, 0, "", f).ok());
  f->close();
  EXPECT_EQ(dir.read("Mixed.Txt"), "");
  EXPECT_FALSE(dir.exists("mixed.txt"));
}

TEST_F(HostDriveTest, RenameMovesBetweenDirectoriesAndKeepsLongNames) {
  dir.write("Long File Name.txt", "x");
  dir.write("b.txt", "b");
  dir.mkdir("dest");
  ASSERT_TRUE(drive->rename({"LONGF~ZC.TXT"}, {"DEST", "LONGF~ZC.TXT"}).ok());
  EXPECT_TRUE(dir.exists("dest/Long File Name.txt"));
  ASSERT_TRUE(drive->rename({"DEST", "LONGF~ZC.TXT"}, {"SHORT.TXT"}).ok());
  EXPECT_TRUE(dir.exists("short.txt"));
  EXPECT_EQ(drive->rename({"SHORT.TXT"}, {"B.TXT"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(drive->rename({"NONE.TXT"}, {"C.TXT"}).error, pc::err::kFileNotFound);
  EXPECT_EQ(drive->rename({"B.TXT"}, {"NODIR", "C.TXT"}).error, pc::err::kPathNotFound);
  // Directories move too, with what they hold, but never into themselves.
  dir.write("dest/inner/f.txt", "f");
  EXPECT_EQ(drive->rename({"DEST"}, {"DEST", "INNER", "DEST"}).error, pc::err::kAccessDenied);
  ASSERT_TRUE(drive->rename({"DEST"}, {"MOVED"}).ok());
  EXPECT_EQ(names({"MOVED", "INNER"}), (std::set<std::string>{".", "..", "F.TXT"}));
  uint32_t key = 0;
  EXPECT_EQ(drive->open_directory({"DEST"}, key).error, pc::err::kPathNotFound);
}

TEST_F(HostDriveTest, DirectoriesAreMadeAndRemovedWhenEmpty) {
  ASSERT_TRUE(drive->make_directory({"D"}).ok());
  EXPECT_EQ(drive->make_directory({"D"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(drive->make_directory({"X", "Y"}).error, pc::err::kPathNotFound);
  dir.write("d/f.txt", "");
  EXPECT_EQ(drive->remove_directory({"D"}).error, pc::err::kAccessDenied);
  ASSERT_TRUE(drive->remove_file({"D", "F.TXT"}).ok());
  ASSERT_TRUE(drive->remove_directory({"D"}).ok());
  EXPECT_FALSE(dir.exists("d"));
  dir.write("file", "");
  EXPECT_EQ(drive->remove_directory({"FILE"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(drive->remove_directory({}).error, pc::err::kAccessDenied);
}

TEST_F(HostDriveTest, UnreadableDirectoryGivesAccessDenied) {
  if (is_root()) GTEST_SKIP() << "permissions do not bind root";
  dir.write("locked/f.txt", "");
  chmod((dir / "locked").c_str(), 0);
  uint32_t key = 0;
  EXPECT_EQ(drive->open_directory({"LOCKED"}, key).error, pc::err::kAccessDenied);
  std::unique_ptr<pc::File> f;
  EXPECT_EQ(drive->open_file({"LOCKED", "F.TXT"}, 0, f).error, pc::err::kAccessDenied);
  DirEntry e;
  EXPECT_TRUE(drive->stat({"LOCKED"}, e).ok());
}

TEST_F(HostDriveTest, PermissionRefusedIsErrorFiveNotCritical) {
  if (is_root()) GTEST_SKIP() << "permissions do not bind root";
  dir.write("noread.txt", "x");
  chmod((dir / "noread.txt").c_str(), 0);
  std::unique_ptr<pc::File> f;
  const Status s = drive->open_file({"NOREAD.TXT"}, 0, f);
  EXPECT_EQ(s.error, pc::err::kAccessDenied);
  EXPECT_FALSE(s.is_critical());
}

TEST_F(HostDriveTest, FreeSpaceFitsSixteenBitFields) {
  pc::FreeSpace fs;
  ASSERT_TRUE(drive->free_space(fs).ok());
  EXPECT_EQ(fs.bytes_per_sector, 512);
  EXPECT_GE(fs.sectors_per_cluster, 1);
  EXPECT_LE(fs.sectors_per_cluster, 64);
  EXPECT_GT(fs.total_clusters, 0);
  EXPECT_LE(fs.free_clusters, fs.total_clusters);
  EXPECT_LE(uint64_t(fs.total_clusters) * fs.sectors_per_cluster * fs.bytes_per_sector,
            uint64_t(INT32_MAX));
}

TEST_F(HostDriveTest, HostPathsMapBackToDosPaths) {
  dir.mkdir("Some Dir/inner");
  EXPECT_EQ(drive->dos_path_of_host(dir.path()), DosPath{});
  EXPECT_EQ(drive->dos_path_of_host(dir / "Some Dir/inner"), (DosPath{"SOMED~4Y", "INNER"}));
  EXPECT_EQ(drive->dos_path_of_host("/"), std::nullopt);
  EXPECT_EQ(drive->host_start_directory(), dir.path());
}

TEST_F(HostDriveTest, ASearchInProgressKeepsItsPlaceWhileFilesChange) {
  for (int i = 0; i < 10; ++i) dir.write("f" + std::to_string(i), "");
  uint32_t key = 0;
  ASSERT_TRUE(drive->open_directory({}, key).ok());
  DirEntry e;
  std::set<std::string> seen;
  uint32_t i = 0;
  for (int k = 0; k < 5; ++k, ++i) {
    ASSERT_TRUE(drive->read_directory(key, i, e).ok());
    seen.insert(pc::from_fcb_name(e.name));
  }
  // Files removed and added behind the search: every entry still there is seen once.
  ASSERT_TRUE(drive->remove_file({*seen.begin()}).ok());
  dir.write("late", "");
  for (; drive->read_directory(key, i, e).ok(); ++i) {
    EXPECT_TRUE(seen.insert(pc::from_fcb_name(e.name)).second);
  }
  EXPECT_EQ(seen.size(), 11u);
  EXPECT_TRUE(seen.count("LATE"));
}

// The host changes entries that a search has still to reach: it goes on as a fresh search of
// the changed directory would, links and FIFOs judged anew, nothing outside the root shown.
TEST_F(HostDriveTest, ASearchInProgressJudgesWhatTheHostSwappedAhead) {
  test::TempDir outside;
  outside.write("secret.txt", "a secret from outside");
  dir.write("target.txt", "inside");
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) dir.write(n, n);
  stamp(dir.path(), 1000000000);
  uint32_t key = 0;
  ASSERT_TRUE(drive->open_directory({}, key).ok());
  // The listing's own order; each swap is met first where the others come after it.
  std::vector<std::string> ahead;
  DirEntry e;
  for (uint32_t i = 0; drive->read_directory(key, i, e).ok(); ++i) {
    const std::string name = pc::from_fcb_name(e.name);
    if (name.size() == 1) ahead.push_back(std::string(1, char(tolower(name[0]))));
  }
  ASSERT_EQ(ahead.size(), 6u);
  uint32_t i = 0;
  ASSERT_TRUE(drive->read_directory(key, i, e).ok());
  std::map<std::string, DirEntry> seen{{pc::from_fcb_name(e.name), e}};
  if (pc::from_fcb_name(e.name).size() == 1) ahead.erase(ahead.begin());
  for (const std::string& n : ahead) ASSERT_EQ(unlink((dir / n).c_str()), 0);
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (dir / ahead[0]).c_str()), 0);
  ASSERT_EQ(symlink("target.txt", (dir / ahead[1]).c_str()), 0);
  dir.mkdir(ahead[2]);
  ASSERT_EQ(mkfifo((dir / ahead[3]).c_str(), 0644), 0);
  // ahead[4] and any after it stay gone
  dir.write("late", "");
  stamp(dir.path(), 1000000100);
  for (++i; drive->read_directory(key, i, e).ok(); ++i) {
    EXPECT_TRUE(seen.emplace(pc::from_fcb_name(e.name), e).second);
  }
  auto fresh = pc::HostDrive::open(dir.path());
  ASSERT_TRUE(fresh);
  std::map<std::string, DirEntry> want;
  ASSERT_TRUE(fresh->open_directory({}, key).ok());
  for (i = 0; fresh->read_directory(key, i, e).ok(); ++i) want[pc::from_fcb_name(e.name)] = e;
  ASSERT_EQ(seen.size(), want.size());
  for (const auto& [name, got] : seen) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(want.count(name));
    EXPECT_EQ(got.attr, want.at(name).attr);
    EXPECT_EQ(got.size, want.at(name).size);
  }
  auto dos = [](const std::string& host) { return std::string(1, char(toupper(host[0]))); };
  EXPECT_FALSE(seen.count(dos(ahead[0])));
  EXPECT_EQ(seen.at(dos(ahead[1])).size, 6u);  // "inside"
  EXPECT_EQ(seen.at(dos(ahead[2])).attr, pc::attr::kDirectory);
  EXPECT_FALSE(seen.count(dos(ahead[3])));
  EXPECT_FALSE(seen.count(dos(ahead[4])));
  EXPECT_TRUE(seen.count("LATE"));
}

// The directory a search goes through is swapped on the host for a link to a directory outside
// the drive holding the same names: the search never shows what lies outside.
TEST_F(HostDriveTest, ASearchDoesNotFollowItsDirectorySwappedForALinkOutside) {
  test::TempDir outside;
  dir.mkdir("sub");
  for (const char* n : {"a", "b", "c", "d"}) {
    dir.write(std::string("sub/") + n, "in");
    outside.write(n, "from outside");
  }
  uint32_t key = 0;
  ASSERT_TRUE(drive->open_directory({"SUB"}, key).ok());
  DirEntry e;
  uint32_t i = 0;
  ASSERT_TRUE(drive->read_directory(key, i, e).ok());
  ASSERT_EQ(rename((dir / "sub").c_str(), (dir / "old").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "sub").c_str()), 0);
  for (++i; drive->read_directory(key, i, e).ok(); ++i) {
    if (!(e.attr & pc::attr::kDirectory)) {
      EXPECT_EQ(e.size, 2u) << pc::from_fcb_name(e.name);
    }
  }
  EXPECT_EQ(drive->stat({"SUB", "A"}, e).error, pc::err::kPathNotFound);
}

// A name the drive saw go comes back while a search is on its way to its place: the search
// finds it there.
TEST_F(HostDriveTest, ANameThatComesBackAheadOfASearchIsFound) {
  for (const char* n : {"p", "q", "r", "s"}) dir.write(n, n);
  uint32_t key = 0;
  ASSERT_TRUE(drive->open_directory({}, key).ok());
  std::vector<std::string> order;
  DirEntry e;
  for (uint32_t i = 0; drive->read_directory(key, i, e).ok(); ++i) {
    order.push_back(pc::from_fcb_name(e.name));
  }
  ASSERT_EQ(order.size(), 4u);
  std::string last = order.back();
  for (char& c : last) c = char(tolower(c));
  ASSERT_EQ(unlink((dir / last).c_str()), 0);
  stamp(dir.path(), 1000000000);
  EXPECT_EQ(drive->stat({order.back()}, e).error, pc::err::kFileNotFound);  // seen gone
  uint32_t i = 0;
  ASSERT_TRUE(drive->read_directory(key, i, e).ok());
  EXPECT_EQ(pc::from_fcb_name(e.name), order.front());
  dir.write(last, "back");
  stamp(dir.path(), 1000000100);
  std::vector<std::string> rest;
  for (++i; drive->read_directory(key, i, e).ok(); ++i) rest.push_back(pc::from_fcb_name(e.name));
  EXPECT_EQ(rest, std::vector<std::string>(order.begin() + 1, order.end()));
  EXPECT_EQ(e.size, 4u);  // "back"
}

}  // namespace

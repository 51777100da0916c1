// Long reads of host files into conventional memory as deferred reads, and writes of such bytes
// copied on the host: whatever touches the memory sees the file's bytes, whatever is written
// holds what the program read, through changes of the source, full disks, closes and EXEC.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "pc/dos/dos.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/mount.h"
#include "pc/drives/pending_copies.h"
#include "pc/frontend/headless.h"
#include "pc/frontend/key_script.h"
#include "support/file_size_limit.h"
#include "support/test_machine.h"

namespace {

namespace err = pc::err;
using pc::FarPtr;

constexpr uint16_t kWorkSeg = 0x2000;  // 2000:0000, a buffer of up to 65520 bytes
constexpr uint16_t kChunk = 65520;
constexpr uint8_t kReadMode = 0, kReadWriteMode = 2;

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// A directory on another file system than the test's own (tmpfs where /dev/shm is one), so
// that the host cannot copy between the two with one call.
class ShmDir {
 public:
  ShmDir() {
    std::string tmpl = "/dev/shm/tvn-test-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ShmDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ShmDir(const ShmDir&) = delete;
  ShmDir& operator=(const ShmDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class DeferredRead : public testing::Test {
 protected:
  void SetUp() override { mount(d.path()); }
  void mount(const std::string& destination) {
    m = test::make_machine(
        {}, {{'C', pc::make_host_drive(c.path())}, {'D', pc::make_host_drive(destination)}});
  }
  pc::Dos& dos() { return m->dos(); }
  pc::Memory& mem() { return m->memory(); }
  uint8_t* at(uint16_t off) { return mem().at(kWorkSeg, off); }
  std::string bytes_at(uint16_t off, size_t n) {
    return std::string(reinterpret_cast<const char*>(at(off)), n);
  }

  uint16_t open(const char* path, uint8_t mode = kReadMode) {
    uint16_t h = 0;
    EXPECT_EQ(dos().open(path, mode, h), err::kNone) << path;
    return h;
  }
  uint16_t create(const char* path) {
    uint16_t h = 0;
    EXPECT_EQ(dos().create(path, 0, h), err::kNone) << path;
    return h;
  }
  uint16_t read(uint16_t h, uint16_t off, uint16_t n) {
    uint16_t done = 0;
    EXPECT_EQ(dos().read(h, at(off), n, done), err::kNone);
    return done;
  }
  uint16_t write(uint16_t h, uint16_t off, uint16_t n) {
    uint16_t done = 0;
    EXPECT_EQ(dos().write(h, at(off), n, done), err::kNone);
    return done;
  }
  // The copy engine's loop: 65520-byte reads into the buffer and writes from it. The count of
  // bytes the destination took.
  uint64_t copy(const char* from, const char* to) {
    const uint16_t s = open(from), t = create(to);
    uint64_t total = 0;
    for (;;) {
      const uint16_t got = read(s, 0, kChunk);
      const uint16_t put = write(t, 0, got);
      total += put;
      if (got == 0 || put < got) break;
    }
    EXPECT_EQ(dos().close(s), err::kNone);
    EXPECT_EQ(dos().close(t), err::kNone);
    return total;
  }

  test::TempDir c, d;
  std::unique_ptr<pc::Machine> m;
};

// The memory a read was left in holds the file's bytes at the first touch, wherever it is, and
// the bytes of the touched pages outside the range keep what they held.
TEST_F(DeferredRead, TheFirstTouchAnywhereShowsTheFilesBytes) {
  const std::string file = random_bytes(100000, 1);
  c.write("src.bin", file);
  constexpr uint16_t kAt = 0x10;  // not on a page boundary
  constexpr uint16_t kCount = 40000;
  struct Touch {
    const char* what;
    int offset;  // from the start of the range
  };
  const Touch touches[] = {{"first byte", 0},
                           {"last byte", kCount - 1},
                           {"edge page before", -8},
                           {"edge page after", kCount + 5}};
  for (const Touch& t : touches) {
    std::memset(at(0), 0xA5, kChunk);
    const uint16_t h = open("C:\\SRC.BIN");
    ASSERT_EQ(read(h, kAt, kCount), kCount) << t.what;
    EXPECT_TRUE(mem().has_fills()) << t.what;
    const uint8_t seen = *at(uint16_t(kAt + t.offset));
    EXPECT_FALSE(mem().has_fills()) << t.what;
    const bool inside = t.offset >= 0 && t.offset < kCount;
    EXPECT_EQ(seen, inside ? uint8_t(file[size_t(t.offset)]) : 0xA5) << t.what;
    EXPECT_TRUE(bytes_at(kAt, kCount) == file.substr(0, kCount)) << t.what;
    EXPECT_EQ(*at(kAt - 1), 0xA5) << t.what;
    EXPECT_EQ(*at(kAt + kCount), 0xA5) << t.what;
    // The position moved past what was read.
    uint32_t pos = 0;
    ASSERT_EQ(dos().seek(h, 1, 0, pos), err::kNone);
    EXPECT_EQ(pos, kCount) << t.what;
    dos().close(h);
  }
}

// A second read into the same buffer replaces the first unread; a short read that overlaps a
// deferred one lands on its bytes; a read at the end gives what there is.
TEST_F(DeferredRead, ReadsIntoTheSameBufferFollowEachOther) {
  const std::string file = random_bytes(150000, 2);
  c.write("src.bin", file);
  const uint16_t h = open("C:\\SRC.BIN");
  ASSERT_EQ(read(h, 0, kChunk), kChunk);
  ASSERT_EQ(read(h, 0, kChunk), kChunk);
  EXPECT_TRUE(mem().has_fills());
  EXPECT_TRUE(bytes_at(0, kChunk) == file.substr(kChunk, kChunk));
  EXPECT_FALSE(mem().has_fills());

  uint32_t pos = 0;
  ASSERT_EQ(dos().seek(h, 0, 0, pos), err::kNone);
  ASSERT_EQ(read(h, 0, kChunk), kChunk);
  ASSERT_EQ(read(h, 50, 100), 100);  // short: read at once, over the deferred bytes
  std::string want = file.substr(0, kChunk);
  want.replace(50, 100, file.substr(kChunk, 100));
  EXPECT_TRUE(bytes_at(0, kChunk) == want);

  ASSERT_EQ(dos().seek(h, 2, -1000, pos), err::kNone);
  ASSERT_EQ(read(h, 0, kChunk), 1000);
  EXPECT_TRUE(bytes_at(0, 1000) == file.substr(file.size() - 1000));
  ASSERT_EQ(read(h, 0, kChunk), 0);
  dos().close(h);
}

// What the program changed in the buffer is what it writes.
TEST_F(DeferredRead, AWriteCarriesWhatTheProgramChanged) {
  const std::string file = random_bytes(kChunk, 3);
  c.write("src.bin", file);
  const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
  ASSERT_EQ(read(s, 0, kChunk), kChunk);
  *at(100) = uint8_t(~file[100]);
  ASSERT_EQ(write(t, 0, kChunk), kChunk);
  dos().close(s);
  dos().close(t);
  std::string want = file;
  want[100] = char(~file[100]);
  EXPECT_TRUE(d.read("dst.bin") == want);
}

// A copy of many chunks between host drives never reads the bytes into memory and arrives
// whole, also onto another file system (the host then copies through a buffer).
TEST_F(DeferredRead, ACopyBetweenHostFilesArrivesWhole) {
  ShmDir shm;
  ASSERT_FALSE(shm.path().empty());
  for (const bool other_file_system : {false, true}) {
    const std::string what = other_file_system ? "onto tmpfs" : "same file system";
    if (other_file_system) mount(shm.path());
    for (const size_t size : {size_t(kChunk) * 3, size_t(kChunk) * 5 + 12345, size_t(40000)}) {
      const std::string file = random_bytes(size, unsigned(size));
      c.write("src.bin", file);
      std::memset(at(0), 0, kChunk);
      EXPECT_EQ(copy("C:\\SRC.BIN", "D:\\DST.BIN"), size) << what << size;
      const std::string dst = other_file_system ? shm.path() + "/dst.bin" : d / "dst.bin";
      std::ifstream in(dst, std::ios::binary);
      const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(got == file) << what << size;
    }
  }
}

// A long copy reaches the host piece by piece while its writes go on, not all at its close: the
// program that makes it can show how far it is and stop it. The copy arrives whole.
TEST_F(DeferredRead, ALongCopyReachesTheHostWhileItsWritesGoOn) {
  const std::string file = random_bytes(size_t(pc::kLargestPendingCopy * 3 / 2), 9);
  c.write("src.bin", file);
  const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
  uint64_t written = 0;
  // The destination's first bytes on the host once more than a piece has been written.
  std::optional<std::string> early;
  for (;;) {
    const uint16_t got = read(s, 0, kChunk);
    if (got == 0) break;
    ASSERT_EQ(write(t, 0, got), got);
    written += got;
    if (!early && written >= pc::kLargestPendingCopy + kChunk) {
      early = d.read("dst.bin").substr(0, 100);
    }
  }
  EXPECT_TRUE(early == file.substr(0, 100)) << "nothing reached the host before the close";
  EXPECT_EQ(dos().close(s), err::kNone);
  EXPECT_EQ(dos().close(t), err::kNone);
  EXPECT_TRUE(d.read("dst.bin") == file);
}

// The source changed through another handle after the read, before or after the write: the
// copy holds what was read.
TEST_F(DeferredRead, TheCopyHoldsWhatWasReadWhateverChangesTheSourceAfter) {
  const std::string file = random_bytes(kChunk * 2, 4);
  const std::string scribble(1000, 'X');
  enum When { kBeforeTheWrite, kAfterTheWrite, kTruncatedAfterTheWrite, kCreatedAfterTheWrite };
  for (const When when :
       {kBeforeTheWrite, kAfterTheWrite, kTruncatedAfterTheWrite, kCreatedAfterTheWrite}) {
    c.write("src.bin", file);
    const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
    const uint16_t other = when == kCreatedAfterTheWrite ? 0 : open("C:\\SRC.BIN", kReadWriteMode);
    ASSERT_EQ(read(s, 0, kChunk), kChunk);
    const auto change = [&] {
      uint16_t done = 0;
      if (when == kCreatedAfterTheWrite) {
        dos().close(create("C:\\SRC.BIN"));  // cut to nothing
        return;
      }
      uint32_t pos = 0;
      ASSERT_EQ(dos().seek(other, 0, 10, pos), err::kNone);
      const uint16_t n = when == kTruncatedAfterTheWrite ? 0 : uint16_t(scribble.size());
      ASSERT_EQ(dos().write(other, reinterpret_cast<const uint8_t*>(scribble.data()), n, done),
                err::kNone);
    };
    if (when == kBeforeTheWrite) change();
    ASSERT_EQ(write(t, 0, kChunk), kChunk);
    if (when != kBeforeTheWrite) change();
    dos().close(t);
    dos().close(s);
    if (other) dos().close(other);
    EXPECT_TRUE(d.read("dst.bin") == file.substr(0, kChunk)) << when;
  }
}

// Bytes read from a file and written back into it elsewhere through another handle (which
// holds back the end of that long write): the file itself is no copy's destination, and a
// read through the first handle, long or short, sees what was written.
TEST_F(DeferredRead, BytesWrittenBackIntoTheirOwnFileAreThereAtTheNextRead) {
  const std::string file = random_bytes(kChunk * 3, 11);
  for (const uint16_t next : {kChunk, uint16_t(1000)}) {
    c.write("src.bin", file);
    const uint16_t s = open("C:\\SRC.BIN"), back = open("C:\\SRC.BIN", kReadWriteMode);
    ASSERT_EQ(read(s, 0, kChunk), kChunk);
    uint32_t pos = 0;
    ASSERT_EQ(dos().seek(back, 0, kChunk, pos), err::kNone);
    ASSERT_EQ(write(back, 0, kChunk), kChunk);
    ASSERT_EQ(read(s, 0, next), next);
    EXPECT_TRUE(bytes_at(0, next) == file.substr(0, next)) << next;
    dos().close(back);
    dos().close(s);
    EXPECT_TRUE(c.read("src.bin") ==
                file.substr(0, kChunk) + file.substr(0, kChunk) + file.substr(2 * kChunk));
  }
}

// A file the host cut while the machine waited for a key reads as what is left of it: the
// count is where the file ends now (nothing, a short read at once, or a shorter deferred read),
// never bytes past that end.
TEST_F(DeferredRead, AFileTheHostCutWhileAKeyWasAwaitedReadsWhatIsLeft) {
  const std::string file = random_bytes(kChunk * 3, 12);
  const uint32_t cuts[] = {kChunk, kChunk + 100, kChunk + 40000};
  for (const uint32_t cut : cuts) {
    c.write("src.bin", file);
    const uint16_t h = open("C:\\SRC.BIN");
    ASSERT_EQ(read(h, 0, kChunk), kChunk) << cut;  // a deferred read, untouched
    ASSERT_EQ(::truncate((c / "src.bin").c_str(), off_t(cut)), 0);
    dos().note_key_wait();
    EXPECT_EQ(read(h, 0, kChunk), cut - kChunk) << cut;
    EXPECT_TRUE(bytes_at(0, cut - kChunk) == file.substr(kChunk, cut - kChunk)) << cut;
    EXPECT_EQ(read(h, 0, kChunk), 0) << cut;
    dos().close(h);
  }
}

// A deferred read takes its bytes when the machine waits for a key, so a program that
// looks at them after the wait sees the file as it read it, whatever the host wrote meanwhile.
TEST_F(DeferredRead, AKeyWaitTakesTheBytesInAsTheyWereRead) {
  const std::string file = random_bytes(kChunk, 13);
  c.write("src.bin", file);
  std::vector<pc::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("Enter", steps, error)) << error;
  pc::Options o;
  o.keys = "script";
  auto fe = std::make_unique<pc::HeadlessFrontEnd>(std::move(steps), std::nullopt, std::nullopt);
  pc::HeadlessFrontEnd* front = fe.get();
  m = std::make_unique<pc::Machine>(o, std::move(fe));
  front->start(*m);
  m->dos().mount('C' - 'A', pc::make_host_drive(c.path()));
  const uint16_t h = open("C:\\SRC.BIN");
  ASSERT_EQ(read(h, 0, kChunk), kChunk);  // a deferred read, untouched
  m->read_key();
  c.write("src.bin", std::string(kChunk, 'x'));  // the host writes the file after the wait
  EXPECT_TRUE(bytes_at(0, kChunk) == file);
  dos().close(h);
}

// A create cuts a file whose handle still holds back the end of a long write from memory: the
// held bytes go before the cut, so none of them lands in the new, empty file afterwards.
TEST_F(DeferredRead, ACreateCutsWhatAnotherHandleHeldBack) {
  std::memset(at(0), 'x', kChunk);
  const uint16_t h = create("D:\\OUT.BIN");
  ASSERT_EQ(write(h, 0, kChunk), kChunk);
  ASSERT_EQ(write(h, 0, kChunk), kChunk);  // runs past 64 KB: its end is held back
  const uint16_t again = create("D:\\OUT.BIN");
  EXPECT_EQ(dos().close(again), err::kNone);
  EXPECT_EQ(dos().close(h), err::kNone);
  EXPECT_EQ(d.read("out.bin").size(), 0u);
}

// The source's handle closed before the destination is written or closed.
TEST_F(DeferredRead, TheSourceMayBeClosedFirst) {
  const std::string file = random_bytes(kChunk * 2, 5);
  c.write("src.bin", file);
  const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
  ASSERT_EQ(read(s, 0, kChunk), kChunk);
  ASSERT_EQ(write(t, 0, kChunk), kChunk);
  ASSERT_EQ(read(s, 0, kChunk), kChunk);
  ASSERT_EQ(dos().close(s), err::kNone);
  std::filesystem::remove(c / "src.bin");
  ASSERT_EQ(write(t, 0, kChunk), kChunk);
  ASSERT_EQ(dos().close(t), err::kNone);
  EXPECT_TRUE(d.read("dst.bin") == file);
}

// A full disk (here the host's limit on file sizes) shows in the count of the write that did
// not fit, and the bytes before it are there.
TEST_F(DeferredRead, AFullDestinationTakesWhatFits) {
  constexpr rlim_t kLimit = 200000;
  const std::string file = random_bytes(kChunk * 4, 6);
  c.write("src.bin", file);
  uint64_t taken = 0;
  {
    const test::FileSizeLimit limit(kLimit);
    ASSERT_TRUE(limit.set());
    taken = copy("C:\\SRC.BIN", "D:\\DST.BIN");
  }
  EXPECT_EQ(taken, kLimit);
  EXPECT_TRUE(d.read("dst.bin") == file.substr(0, kLimit));
}

// Room is reserved for the rest of the source at the first write; what the copy did not use
// is given back at the close, whether the program wrote less or cut the file.
TEST_F(DeferredRead, RoomTheCopyDidNotUseIsGivenBack) {
  const std::string file = random_bytes(size_t(kChunk) * 8, 10);
  c.write("src.bin", file);
  ShmDir shm;
  ASSERT_FALSE(shm.path().empty());
  for (const std::string& where : {d.path(), shm.path()}) {
    mount(where);
    for (const bool cut : {false, true}) {
      const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
      ASSERT_EQ(write(t, 0, read(s, 0, kChunk)), kChunk);
      ASSERT_EQ(write(t, 0, read(s, 0, kChunk)), kChunk);
      uint64_t size = 2 * uint64_t(kChunk);
      if (cut) {
        uint32_t pos = 0;
        ASSERT_EQ(dos().seek(t, 0, 1000, pos), err::kNone);
        ASSERT_EQ(write(t, 0, 0), 0);
        size = 1000;
      }
      ASSERT_EQ(dos().close(t), err::kNone);
      dos().close(s);
      std::ifstream in(where + "/dst.bin", std::ios::binary);
      const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_TRUE(got == file.substr(0, size)) << where << cut;
      struct stat st {};
      ASSERT_EQ(stat((where + "/dst.bin").c_str(), &st), 0);
      EXPECT_LE(uint64_t(st.st_blocks) * 512, size + 64 * 1024) << where << cut;
    }
  }
}

// A child that shares the memory sees what was read, as a child of this machine maps it.
TEST_F(DeferredRead, AChildSeesTheBytes) {
  const pc::ProgramInfo info{"TEST.EXE", 0x0100, 0x0200};
  ASSERT_TRUE(m->create_process(info, {}));
  uint16_t largest = 0;
  ASSERT_EQ(dos().resize(m->psp_segment(), info.load_paragraphs, largest), err::kNone);
  const std::string file = random_bytes(kChunk, 7);
  c.write("src.bin", file);
  const uint32_t linear = FarPtr{kWorkSeg, 0}.linear();
  const std::string command = "/cdd if=/proc/self/fd/" + std::to_string(mem().fd()) +
                              " of=seen.bin bs=16 skip=" + std::to_string(linear / 16) +
                              " count=" + std::to_string(kChunk / 16) + " 2>/dev/null";
  constexpr uint16_t kBlockSeg = 0x1000, kEnvSeg = 0x1100, kTail = 0x20;
  const char env[] = "COMSPEC=/bin/sh\0PATH=/usr/bin:/bin\0";
  std::memcpy(mem().at(kEnvSeg, 0), env, sizeof env);
  uint8_t* block = mem().at(kBlockSeg, 0);
  std::memset(block, 0, 0x100);
  pc::store16(block + pc::exec_block::kEnvironment, kEnvSeg);
  pc::store16(block + pc::exec_block::kTail, kTail);
  pc::store16(block + pc::exec_block::kTail + 2, kBlockSeg);
  block[kTail] = uint8_t(command.size());
  std::memcpy(block + kTail + 1, command.data(), command.size());
  block[kTail + 1 + command.size()] = 0x0D;
  const uint16_t s = open("C:\\SRC.BIN");
  ASSERT_EQ(read(s, 0, kChunk), kChunk);
  ASSERT_TRUE(mem().has_fills());
  ASSERT_EQ(dos().exec("/bin/sh", FarPtr{kBlockSeg, 0}), err::kNone);
  dos().close(s);
  EXPECT_TRUE(c.read("seen.bin") == file);
}

// A process killed while a copy is held back leaves every other file as it was, and the copy
// no longer than what was written.
TEST_F(DeferredRead, AKilledCopyDamagesNoOtherFile) {
  const std::string file = random_bytes(kChunk * 4, 8), keep = random_bytes(70000, 9);
  c.write("src.bin", file);
  d.write("keep.bin", keep);
  for (int writes = 0; writes <= 4; ++writes) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const uint16_t s = open("C:\\SRC.BIN"), t = create("D:\\DST.BIN");
      for (int i = 0; i < writes; ++i) write(t, 0, read(s, 0, kChunk));
      kill(getpid(), SIGKILL);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(d.read("keep.bin") == keep) << writes;
    EXPECT_TRUE(c.read("src.bin") == file) << writes;
    const std::string got = d.read("dst.bin");
    EXPECT_TRUE(got.size() <= file.size() && file.compare(0, got.size(), got) == 0) << writes;
  }
}

// A fault that no deferred read explains still ends the process.
TEST(DeferredReadDeathTest, ARealFaultStillEndsTheProcess) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  auto m = test::make_machine();
  EXPECT_DEATH(
      {
        volatile uint8_t* nowhere = nullptr;
        *nowhere = 1;
      },
      "");
}

}  // namespace

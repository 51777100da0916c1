// The undo journal on image files of the host: what a process killed in the middle of a call
// leaves is rolled back by the next mount (in another process), a torn last record is passed
// over, an image changed since by anything else is left alone, and a live process's journal
// is nobody else's to roll back. The processes are real children, killed by SIGKILL.
#include "pc/drives/image/undo_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSector = 512;

std::string sector_bytes(uint8_t fill) {
  return std::string(kSector, char(fill));
}

// A host image of 16 sectors, sector n filled with n.
std::string original_image() {
  std::string img;
  for (int n = 0; n < 16; ++n) img += sector_bytes(uint8_t(n));
  return img;
}

std::unique_ptr<pc::ImageStore> open_image(const std::string& path) {
  std::string error;
  auto store = pc::open_host_image(path, error);
  EXPECT_TRUE(store) << error;
  return store;
}

// One call's writes as the volume makes them: the old bytes kept, then the sector written.
void keep_and_write(pc::UndoJournal& j, pc::ImageStore& store, uint32_t sector, uint8_t fill) {
  const std::string bytes = sector_bytes(fill);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  ASSERT_TRUE(j.stage(uint64_t(sector) * kSector, kSector, 1, p));
  j.put_staged();
  ASSERT_TRUE(store.write(uint64_t(sector) * kSector, p, kSector));
}

// Runs `work` in a child process, which it ends by a kill; true when the child died of it.
bool killed_child(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> journals() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pc::undo_directory(), ec))
    out.push_back(e.path().string());
  return out;
}

struct UndoJournalTest : ::testing::Test {
  test::TempDir dir;
  const std::string image = dir / "disk.img";
  void SetUp() override {
    dir.write("disk.img", original_image());
    // Each test on a state directory of its own.
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  }
  void TearDown() override { setenv("XDG_STATE_HOME", saved_.c_str(), 1); }
  // Two sectors changed by a call the kill cut short: sector 3 written, sector 9 written twice;
  // with `unwritten`, a last record is in the journal whose write never came.
  void killed_call(bool unwritten) {
    ASSERT_TRUE(killed_child([&] {
      auto store = open_image(image);
      pc::UndoJournal j(*store);
      keep_and_write(j, *store, 3, 0xA3);
      keep_and_write(j, *store, 9, 0xA9);
      keep_and_write(j, *store, 9, 0xB9);
      if (unwritten) {
        const std::string bytes = sector_bytes(0xAC);
        j.stage(12 * kSector, kSector, 1, reinterpret_cast<const uint8_t*>(bytes.data()));
        j.put_staged();
      }
      raise(SIGKILL);
    }));
  }

 private:
  const std::string saved_ = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
};

TEST_F(UndoJournalTest, a_call_killed_half_way_is_rolled_back_by_the_next_mount) {
  killed_call(false);
  std::string left = dir.read("disk.img");
  EXPECT_EQ(left.substr(3 * kSector, kSector), sector_bytes(0xA3));
  EXPECT_EQ(left.substr(9 * kSector, kSector), sector_bytes(0xB9));
  ASSERT_EQ(journals().size(), 1u);
  pc::recover_image(*open_image(image));
  EXPECT_TRUE(dir.read("disk.img") == original_image());
  EXPECT_TRUE(journals().empty());
}

// The last record cut at every byte (a kill while it was written: its sector never was), or
// spoilt: the records before it are rolled back all the same.
TEST_F(UndoJournalTest, a_torn_last_record_is_passed_over) {
  killed_call(true);
  ASSERT_EQ(journals().size(), 1u);
  const std::string journal = journals()[0];
  const std::string rel = fs::relative(journal, dir.path()).string();
  const std::string whole = dir.read(rel);
  const std::string left = dir.read("disk.img");
  const size_t record = pc::undo_record::kHeaderBytes + kSector + pc::undo_record::kChecksumBytes;
  ASSERT_GE(whole.size(), 3 * record);
  const size_t last = whole.size() - record;
  for (size_t cut = last; cut <= whole.size(); cut += (cut + 97 < whole.size() ? 97 : 1)) {
    for (const bool spoil : {false, true}) {
      SCOPED_TRACE(std::to_string(cut) + (spoil ? " spoilt" : ""));
      std::string bytes = whole.substr(0, cut);
      if (spoil && cut > last + 30) bytes[last + 30] = char(bytes[last + 30] ^ 1);
      dir.write(rel, bytes);
      dir.write("disk.img", left);
      pc::recover_image(*open_image(image));
      EXPECT_TRUE(dir.read("disk.img") == original_image());
      EXPECT_TRUE(journals().empty());
    }
  }
}

// A sector changed since by another program (a repair, say): nothing is written back, and the
// journal goes.
TEST_F(UndoJournalTest, an_image_changed_since_is_left_as_it_is) {
  killed_call(false);
  std::string changed = dir.read("disk.img");
  changed.replace(9 * kSector, kSector, sector_bytes(0x77));
  dir.write("disk.img", changed);
  pc::recover_image(*open_image(image));
  EXPECT_TRUE(dir.read("disk.img") == changed);
  EXPECT_TRUE(journals().empty());
}

// A rollback killed at any of its writes (sectors 9 and 3 go back, one write each) leaves the
// journal whole, and the mount after it ends the rollback: the call that failed and rolls itself
// back, and the next mount rolling back a killed call.
TEST_F(UndoJournalTest, a_rollback_killed_at_any_of_its_writes_is_ended_by_the_next_mount) {
  constexpr uint32_t kRollbackWrites = 2;
  for (const bool own : {true, false}) {
    for (uint32_t k = 1; k <= kRollbackWrites; ++k) {
      SCOPED_TRACE(std::string(own ? "the call's own rollback" : "the mount's rollback") +
                   " killed at its write " + std::to_string(k));
      dir.write("disk.img", original_image());
      if (own) {
        ASSERT_TRUE(killed_child([&] {
          // The call's three writes, then the rollback's.
          auto store = pc::killed_at_write(open_image(image), 3 + k);
          pc::UndoJournal j(*store);
          keep_and_write(j, *store, 3, 0xA3);
          keep_and_write(j, *store, 9, 0xA9);
          keep_and_write(j, *store, 9, 0xB9);
          j.roll_back();
        }));
      } else {
        killed_call(false);
        ASSERT_TRUE(
            killed_child([&] { pc::recover_image(*pc::killed_at_write(open_image(image), k)); }));
      }
      ASSERT_EQ(journals().size(), 1u);
      EXPECT_FALSE(dir.read("disk.img") == original_image()) << "nothing was left to roll back";
      pc::recover_image(*open_image(image));
      EXPECT_TRUE(dir.read("disk.img") == original_image());
      EXPECT_TRUE(journals().empty());
    }
  }
}

// A journal whose process is alive (it holds the lock) is its own: another mount leaves it, and
// the call that fails rolls itself back.
TEST_F(UndoJournalTest, a_live_journal_is_left_to_its_own_process) {
  auto store = open_image(image);
  {
    pc::UndoJournal j(*store);
    keep_and_write(j, *store, 5, 0xA5);
    ASSERT_EQ(journals().size(), 1u);
    pc::recover_image(*open_image(image));
    EXPECT_EQ(dir.read("disk.img").substr(5 * kSector, kSector), sector_bytes(0xA5));
    EXPECT_EQ(journals().size(), 1u);
    EXPECT_TRUE(j.roll_back());
    EXPECT_TRUE(dir.read("disk.img") == original_image());
    // A call that ends well drops its records: nothing to roll back after a kill.
    keep_and_write(j, *store, 6, 0xA6);
    j.end_call();
    EXPECT_FALSE(j.holds_records());
  }
  EXPECT_TRUE(journals().empty());
  pc::recover_image(*open_image(image));
  EXPECT_EQ(dir.read("disk.img").substr(6 * kSector, kSector), sector_bytes(0xA6));
}

}  // namespace

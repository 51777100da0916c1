// A call that cannot finish leaves an image made by mkfs.fat as it found it: a write that a
// sector of the second FAT refuses fails with nothing of the FATs written, so both copies stay
// equal and fsck.fat -n finds nothing; and a call killed after another program changed the
// image is rolled back to that program's bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fat_tools.h"
#include "pc/base/bytes.h"
#include "pc/base/dos_layout.h"

namespace {

using fattest::pattern;
using fattest::quote;
using fattest::run;

struct FatCopies {
  uint32_t first = 0, sectors = 0;  // of the first FAT
};

FatCopies fats_of(const std::string& image) {
  const std::string boot = fattest::read_host(image).substr(0, 512);
  const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
  return {pc::load16(b + pc::bpb::kReservedSectors), pc::load16(b + pc::bpb::kSectorsPerFat)};
}

bool fats_equal(const std::string& image) {
  const FatCopies f = fats_of(image);
  const std::string bytes = fattest::read_host(image);
  const size_t size = size_t(f.sectors) * 512;
  return bytes.compare(size_t(f.first) * 512, size, bytes, size_t(f.first + f.sectors) * 512,
                       size) == 0;
}

// The FAT16 volume of 16 MB that a start-up's log file failed on: the second FAT's first sector
// (sector 36) refuses writes, as a bad sector does. The file's write fails as a critical error
// with neither FAT written; a change that needs no FAT sector (the file's attributes) is made.
TEST(FatUndo, a_write_the_second_fat_refuses_fails_with_both_fats_equal) {
  fattest::TempDir t;
  const std::string img = t.file("c.img");
  ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C -F 16 " + quote(img) + " 16384"), 0);
  const FatCopies f = fats_of(img);
  const uint32_t second = f.first + f.sectors;
  ASSERT_EQ(second, 36u);
  {
    auto d = fattest::mount(img, {false, false, {{second, second}}});
    ASSERT_TRUE(d);
    uint32_t written = 0;
    const pc::Status st = fattest::write_file(*d, "TARVO.LOG", pattern(5000, 1), 4096, &written);
    EXPECT_EQ(st.critical, pc::crit::kWriteFault);
    EXPECT_TRUE(st.write);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(d->set_attributes(fattest::dos_path("TARVO.LOG"), pc::attr::kReadOnly).ok());
  }
  std::string report;
  EXPECT_TRUE(fats_equal(img));
  EXPECT_TRUE(fattest::fsck_clean(img, &report)) << report;
}

// A process writes a file (its FAT and directory sectors are in its cache then), another program
// adds a file to the image, and the process, told the medium may have changed, writes a second
// file and is killed at each of its writes: the next mount rolls back to the image as the other
// program left it, never to what the process had known of those sectors before.
TEST(FatUndo, a_call_killed_after_another_program_changed_the_image_goes_back_to_its_bytes) {
  fattest::TempDir t;
  const std::string img = t.file("c.img");
  ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 16 " + quote(img) + " 16384"), 0);
  const std::string base = fattest::read_host(img);
  const std::string a = pattern(5000, 1), b = pattern(7000, 2), c = pattern(9000, 3);
  fattest::write_host(t.file("b"), b);
  const std::string put_b = fattest::mtools("mcopy " + quote(t.file("b")) + " ::/B.BIN", img);
  auto on_image = [&](const std::string& name, std::string& out) {
    const std::string file = t.file("got");
    std::remove(file.c_str());
    if (run(fattest::mtools("mcopy -n ::/" + name + " " + quote(file), img)) != 0) return false;
    out = fattest::read_host(file);
    return true;
  };
  bool killed = true;
  for (uint32_t k = 1; killed && k < 100; ++k) {
    const std::string when = "killed at write " + std::to_string(k);
    fattest::write_host(img, base);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pc::MediumFaults faults;
      faults.kill_at_write = k;
      auto d = fattest::mount(img, faults);
      if (!d || !fattest::write_file(*d, "A.BIN", a).ok() || run(put_b) != 0) ::_exit(1);
      d->medium_may_have_changed();
      ::_exit(fattest::write_file(*d, "C.BIN", c).ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    killed = WIFSIGNALED(status);
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << when;
    ASSERT_TRUE(fattest::mount(img)) << when;  // the mount rolls back what the kill left
    std::string report, got;
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << when << "\n" << report;
    if (on_image("B.BIN", got)) {
      EXPECT_TRUE(got == b) << when;
      ASSERT_TRUE(on_image("A.BIN", got)) << when;
      EXPECT_TRUE(got == a) << when;
    }
    if (on_image("C.BIN", got)) {
      EXPECT_TRUE(got == c.substr(0, got.size())) << when << ": " << got.size() << " bytes";
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_FALSE(killed) << "the writes never ended";
}

}  // namespace

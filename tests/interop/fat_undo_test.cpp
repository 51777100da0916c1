// A call that cannot finish leaves an image made by mkfs.fat as it found it: a write that a
// sector of the second FAT refuses fails with nothing of the FATs written, so both copies stay
// equal and fsck.fat -n finds nothing.
#include <gtest/gtest.h>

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

}  // namespace

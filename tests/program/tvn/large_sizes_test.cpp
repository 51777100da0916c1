// Sizes of 2 GB and more in a running TVN, headless: the list, the counts panel, the tagged
// size and the printed listing on a host directory of sparse files, and Space on a host
// directory (against statvfs) and on a FAT16 image of nearly 4 GB (against fsck.fat). A figure
// too wide for its field shows in K or M, never as 0 or as a smaller number.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

using listing::columns;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::tvn_on;
using testing_support::tvn_on_drives;

constexpr uint64_t kGiB = uint64_t(1) << 30;

// A sparse host file of `size` bytes.
void sparse(const std::string& path, uint64_t size) {
  testing_support::write_file(path, "");
  ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0) << path;
}

// The size field as the list formats it: digits grouped by commas, in K (then M) rounded up
// where the bytes do not fit 11 characters.
std::string size_field(uint64_t v) {
  std::string unit;
  if (v > 999999999) {
    uint64_t per = 1;
    for (const char* u : {"K", "M", "G", "T"}) {
      per *= 1024;
      unit = u;
      if ((v + per - 1) / per <= 99999999) break;
    }
    v = (v + per - 1) / per;
  }
  const std::string digits = std::to_string(v);
  std::string s;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  s += unit;
  return std::string(11 - s.size(), ' ') + s;
}

// The digits of a field in bytes, its unit applied (an upper bound of the figure).
uint64_t field_bytes(const std::string& field) {
  uint64_t v = 0, per = 1;
  for (char ch : field) {
    if (ch >= '0' && ch <= '9') v = v * 10 + uint64_t(ch - '0');
    if (ch == 'K') per = 1024;
    if (ch == 'M') per = 1024 * 1024;
  }
  return v * per;
}

TEST(LargeSizes, FilesOf2GBAndMoreShowTheirSizesInTheListCountsAndPrint) {
  const std::string c = make_temp_dir("big");
  sparse(c + "/FIVE.BIN", 5 * kGiB);  // more than DOS can hold: FFFFFFFFh
  sparse(c + "/THREE.BIN", 3 * kGiB);
  sparse(c + "/TWO.BIN", 2147483647);
  sparse(c + "/ONE.BIN", 1000000000);
  sparse(c + "/SMALL.BIN", 999999999);
  const RunResult r = tvn_on(c, "\"T\" \"A\"");
  struct Row {
    const char* name;
    const char* size;
  };
  const Row rows[] = {{"FIVE    .BIN", " 4,194,304K"},
                      {"ONE     .BIN", "   976,563K"},
                      {"SMALL   .BIN", "999,999,999"},
                      {"THREE   .BIN", " 3,145,728K"},
                      {"TWO     .BIN", " 2,097,152K"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string& line = r.screen[listing::kFirstListRow - 1 + i];
    EXPECT_EQ(columns(line, 33, 44), rows[i].name) << join(r.screen);
    EXPECT_EQ(columns(line, 48, 58), rows[i].size) << join(r.screen);
  }
  // 11,663,676,413 bytes.
  const listing::Counts n = listing::counts(r);
  EXPECT_EQ(n.files, "5");
  EXPECT_EQ(n.total, "11,390,309K");
  EXPECT_EQ(n.tagged_size, n.total);

  // The printed listing takes the same figures.
  const std::string printer = make_temp_dir("lpt") + "/lpt1.out";
  tvn_on(c, "\"P\" \"D\"", {"--printer", printer});
  const std::string printed = read_file(printer);
  for (const Row& row : rows) {
    std::string name = row.name;
    name.erase(name.find(' '), name.find('.') - name.find(' '));
    const size_t at = printed.find(name);
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(at + 16, 11), row.size) << printed;
  }
}

TEST(LargeSizes, SpaceShowsTheTrueFiguresOfALargeHostDiskAndImage) {
  const std::string c = make_temp_dir("c");
  testing_support::write_file(c + "/A.TXT", "a");
  struct statvfs v {};
  ASSERT_EQ(statvfs(c.c_str(), &v), 0);
  const uint64_t total = uint64_t(v.f_blocks) * v.f_frsize;
  const uint64_t available = uint64_t(v.f_bavail) * v.f_frsize;
  RunResult r = tvn_on(c, "\"S\" Enter");
  const std::string shown_total = columns(r.screen[16], 51, 61);
  const std::string shown_used = columns(r.screen[18], 51, 61);
  const std::string shown_free = columns(r.screen[20], 51, 61);
  EXPECT_EQ(shown_total, size_field(total / 512 * 512)) << join(r.screen);
  // Others write to the disk meanwhile: the free figure within a percent.
  EXPECT_NEAR(double(field_bytes(shown_free)), double(available), double(total) / 100)
      << join(r.screen);
  EXPECT_GT(field_bytes(shown_used), 0u) << join(r.screen);
  EXPECT_NE(shown_used, "          0");

  // FAT16 with clusters of 64 KB: nearly 4 GB, which a signed 32-bit figure cannot hold.
  const std::string dir = make_temp_dir("img");
  const std::string img = dir + "/big.img";
  ASSERT_TRUE(
      listing::shell("mkfs.fat -C --invariant -F 16 -s 128 " + listing::quote(img) + " 4000000"));
  std::string info;
  {
    FILE* p = popen(("fsck.fat -n " + listing::quote(img)).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (fgets(buf, sizeof buf, p)) info += buf;
    pclose(p);
  }
  // "big.img: 0 files, 1/61035 clusters"
  const size_t slash = info.rfind('/');
  ASSERT_NE(slash, std::string::npos) << info;
  const uint64_t used = std::stoull(info.substr(info.rfind(' ', slash) + 1));
  const uint64_t clusters = std::stoull(info.substr(slash + 1));
  r = tvn_on_drives({"C=" + c, "D=" + img}, "\"S\" \"d\"");
  EXPECT_EQ(columns(r.screen[16], 51, 61), size_field(clusters * 65536)) << join(r.screen);
  EXPECT_EQ(columns(r.screen[18], 51, 61), size_field(used * 65536));
  EXPECT_EQ(columns(r.screen[20], 51, 61), size_field((clusters - used) * 65536));
}

}  // namespace

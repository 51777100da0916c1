// The blank volumes our formatter makes and the distribution diskette written onto one: clean
// for fsck.fat, listed by mdir, the product files byte for byte, with their dates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fat_tools.h"
#include "pc/drives/image/fat_format.h"

namespace {

using fattest::fsck_clean;
using fattest::mdir_listing;
using fattest::mtools;
using fattest::read_host;
using fattest::run;

// Each name is used as a key in the mdir listing, as a path in the image's root and as a file name
// under DIST_DIR, so an entry must be spelled the same in all three.
const char* const kProductFiles[] = {"TVCOLOR.COM", "TVN.EXE",    "TVN.HLP",
                                     "TVE.EXE",     "README.TXT", "BRANMOR.TXT"};

// Each format is checked by fsck.fat twice, once blank and once after our own driver has written a
// file, so the check that fails tells a formatter fault from a driver fault.
TEST(Distribution, BlankVolumesAreCleanAndTakeFiles) {
  fattest::TempDir dir;
  struct Case {
    const char* name;
    pc::VolumeFormat format;
    // The exact number of data clusters expected, or 0 to check only that the volume is large
    // enough for FAT16.
    uint32_t clusters;
  };
  const Case cases[] = {
      {"diskette", pc::diskette_1440k(), 2847},
      {"fat16", pc::fat16_volume_for(48u << 20, 7), 0},
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<uint8_t> bytes = pc::format_fat_volume(c.format, error);
    ASSERT_FALSE(bytes.empty()) << c.name << ": " << error;
    const std::string image = dir.file(std::string(c.name) + ".img");
    fattest::write_host(image, std::string(bytes.begin(), bytes.end()));
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << c.name << "\n" << report;
    uint32_t used = 0, total = 0;
    ASSERT_TRUE(fattest::fsck_clusters(image, used, total)) << c.name;
    // The root directory of a FAT12 or FAT16 volume lies outside the data clusters, so a blank
    // volume uses none.
    EXPECT_EQ(used, 0u) << c.name;
    if (c.clusters) {
      EXPECT_EQ(total, c.clusters) << c.name;
    } else {
      // The cluster count alone decides the FAT type: below 4085, readers would take the table's
      // entries as 12 bits wide.
      EXPECT_GT(total, 4085u) << c.name;  // FAT16
    }
    auto drive = fattest::mount(image);
    ASSERT_TRUE(drive) << c.name;
    // On the diskette's 512-byte clusters 70000 bytes take 137 clusters, the last one partly
    // filled, so a long chain and the file's exact size are both tested.
    const std::string data = fattest::pattern(70000, 7);
    EXPECT_TRUE(fattest::write_file(*drive, "A.BIN", data).ok()) << c.name;
    // The drive is released before fsck.fat and mtype open the same image.
    drive.reset();
    EXPECT_TRUE(fsck_clean(image, &report)) << c.name << "\n" << report;
    std::string copy;
    EXPECT_EQ(run(mtools("mtype", image) + " ::/A.BIN", &copy), 0);
    // Compared as a bool because EXPECT_EQ would print both binary strings on a mismatch.
    EXPECT_TRUE(copy == data) << c.name;
  }
  std::string error;
  // A volume of 10 sectors must be refused with an empty result and a reason. This error string is
  // separate from the loop's, so its text can only come from this call.
  pc::VolumeFormat tiny;
  tiny.total_sectors = 10;
  EXPECT_TRUE(pc::format_fat_volume(tiny, error).empty());
  EXPECT_FALSE(error.empty());
}

// Compares the files in DIST_DIR with those inside TARVO.IMG in the same directory, so both must
// be built before the test runs.
TEST(Distribution, TheDisketteHoldsTheProductFiles) {
  const std::string dist = DIST_DIR;
  const std::string image = dist + "/TARVO.IMG";
  std::string report;
  EXPECT_TRUE(fsck_clean(image, &report)) << report;
#ifndef TVN_SANITIZED_BUILD
  EXPECT_EQ(std::filesystem::file_size(image), 1474560u);
#endif
  const auto listed = mdir_listing(image);
  std::string label;
  run(mtools("mlabel", image) + " -s ::", &label);
  EXPECT_NE(label.find("TARVO"), std::string::npos) << label;
  fattest::TempDir out;
  for (const char* name : kProductFiles) {
    const std::string host = dist + "/" + name;
    // Stops the test here if the name is missing, since at() below would throw.
    ASSERT_TRUE(listed.count(name)) << name;
    EXPECT_EQ(listed.at(name).size, std::filesystem::file_size(host)) << name;
    const std::string copy = out.file(name);
    ASSERT_EQ(run(mtools("mcopy -m", image) + " ::/" + name + " " + fattest::quote(copy)), 0);
    EXPECT_TRUE(read_host(copy) == read_host(host)) << name;
    // mcopy -m gives the copy the diskette's time, which the build took from the file.
    struct stat a {
    }, b{};
    ASSERT_EQ(stat(host.c_str(), &a), 0);
    ASSERT_EQ(stat(copy.c_str(), &b), 0);
    // FAT keeps the time of writing in steps of two seconds, so a file of 12:00:05 may come back
    // as 12:00:04.
    EXPECT_LE(std::abs(double(a.st_mtime - b.st_mtime)), 2.0) << name;
  }
  // The texts are DOS texts.
  for (const char* text : {"README.TXT", "BRANMOR.TXT"}) {
    const std::string t = read_host(dist + "/" + text);
    // Without this check a text with no line ends at all would pass the loop below.
    EXPECT_NE(t.find("\r\n"), std::string::npos) << text;
    // Visits every line feed: in "a\r\nb\n" the one at 2 passes and the one at 4 fails.
    for (size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 1))
      EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << text << " at " << i;
  }
  EXPECT_NE(read_host(dist + "/BRANMOR.TXT").find("555-01"), std::string::npos);
}

// The diskette takes files as long as their clusters fit its 2847, however the bytes of their
// last clusters fall: a file of 2846 clusters and one of a single cluster fill it, a byte more
// does not.
TEST(Distribution, FilesFitTheDisketteWhileTheirClustersDo) {
  struct {
    size_t second;
    bool fits;
  } cases[] = {{512, true}, {513, false}};
  // Ends exactly on a cluster boundary and leaves one cluster free: 512 more bytes make 2847
  // clusters, 513 would need 2848.
  const std::string first = fattest::pattern(2846 * 512, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    fattest::TempDir dir;
    fattest::write_host(dir.file("FIRST.BIN"), first);
    fattest::write_host(dir.file("SECOND.BIN"), fattest::pattern(c.second, 7));
    const std::string image = dir.file("OUT.IMG");
    std::string out;
    EXPECT_EQ(run(std::string(MAKE_DISKETTE_BIN) + " " + fattest::quote(image) + " " +
                      fattest::quote(dir.path) + " FIRST.BIN SECOND.BIN",
                  &out),
              c.fits ? 0 : 1)
        << out;
    // A refused run has no image to examine.
    if (!c.fits) continue;
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << report;
    EXPECT_EQ(std::filesystem::file_size(image), 1474560u);
    std::string copy;
    EXPECT_EQ(run(mtools("mtype", image) + " ::/FIRST.BIN", &copy), 0);
    EXPECT_TRUE(copy == first);
  }
}

// Files too large for the diskette: refused without --fit, leaving nothing behind; with it, a
// FAT16 volume that holds them.
TEST(Distribution, FilesTooLargeForADisketteGetARefusalOrALargerVolume) {
  fattest::TempDir dir;
  // 1638400 bytes, more than the 1457664 that the diskette's 2847 clusters hold.
  const std::string big = fattest::pattern(1600 * 1024, 3);
  fattest::write_host(dir.file("BIG.BIN"), big);
  fattest::write_host(dir.file("A.TXT"), "small\r\n");
  const std::string image = dir.file("OUT.IMG");
  auto command = [&](const std::string& option) {
    return std::string(MAKE_DISKETTE_BIN) + " " + option + " " + fattest::quote(image) + " " +
           fattest::quote(dir.path) + " BIG.BIN A.TXT";
  };
  std::string out;
  EXPECT_EQ(run(command(""), &out), 1);
  EXPECT_NE(out.find("do not fit on a 1.44 MB diskette"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(image));
  // The name with .partial must be gone too, so a refusal leaves no half-written image.
  EXPECT_FALSE(std::filesystem::exists(image + ".partial"));

  // Same files and same image path as the refused run; only the option differs.
  EXPECT_EQ(run(command("--fit"), &out), 0) << out;
  EXPECT_NE(out.find("warning"), std::string::npos) << out;
  std::string report;
  EXPECT_TRUE(fsck_clean(image, &report)) << report;
  std::string copy;
  EXPECT_EQ(run(mtools("mtype", image) + " ::/BIG.BIN", &copy), 0);
  EXPECT_TRUE(copy == big);
}

}  // namespace

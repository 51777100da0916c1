// The status screen and Space on disk headless: the fields from the options and the
// configuration, the main screen back unchanged; Space on mkfs.fat images against minfo and
// mdir, and on a host directory against df.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "terminal/tmux_harness.h"

namespace {

using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

// 1234567 as "  1,234,567": 11 characters and commas (the images here hold less than 1 GB).
std::string size_text(uint64_t v) {
  std::string digits = std::to_string(v), s;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return std::string(11 - s.size(), ' ') + s;
}

// `count` cells of a dumped line (UTF-8) from the 1-based column.
std::string cells(const std::string& line, int column, int count) {
  std::string out;
  int at = 1;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0)
      n = 4;
    else if (b >= 0xE0)
      n = 3;
    else if (b >= 0xC0)
      n = 2;
    if (at >= column && at < column + count) out += line.substr(i, n);
    i += n;
    ++at;
  }
  return out;
}

// A number from minfo's output ("sectors per cluster: 2").
uint64_t minfo_field(const std::string& info, const std::string& name) {
  const size_t at = info.find(name + ":");
  return at == std::string::npos ? 0 : std::stoull(info.substr(at + name.size() + 1));
}

class StatusAndSpace : public testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("c");
    write_file(c + "/A.TXT", "a");
  }
  RunResult tvn(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--drive", "C=" + c};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  std::string c;
};

TEST_F(StatusAndSpace, StatusScreenShowsTheFieldsAndGivesTheMainScreenBack) {
  const std::string d = make_temp_dir("d"), f = make_temp_dir("f");
  RunResult r = tvn("F2", {"--drive", "A=" + d, "--drive", "F=" + f, "--clock",
                           "1988-03-05 10:00:00", "--memory", "256"});
  // The loop ran until the script was used up; the clock ran on (virtual time) within the
  // minute's first part, so the date stands and the time shows 10 o'clock in the morning.
  EXPECT_NE(r.screen[2].find("Sat - Mar  5, 1988"), std::string::npos) << join(r.screen);
  EXPECT_EQ(cells(r.screen[2], 54, 3), "10:") << join(r.screen);
  EXPECT_EQ(cells(r.screen[2], 62, 1), "a");
  EXPECT_EQ(cells(r.screen[7], 4, 12), "*.*         ");
  EXPECT_EQ(cells(r.screen[7], 18, 8), "NORM DIR");
  EXPECT_EQ(cells(r.screen[7], 62, 1), "C");
  EXPECT_EQ(cells(r.screen[15], 18, 7), "Name  ↑");
  // Drives A, C and F at columns 40, 42 and 45.
  EXPECT_EQ(cells(r.screen[15], 40, 26), "A C  F                    ");
  EXPECT_NE(r.screen[19].find("Installed:  256K"), std::string::npos) << r.screen[19];
  EXPECT_EQ(r.screen[23],
            "                    (press any key to return to main screen)"
            "                    ");
  // Any key: the main screen as it was, F1 meanwhile opening help.
  const RunResult before = tvn("Down");
  r = tvn("Down F2 Esc");
  EXPECT_EQ(join(r.screen), join(before.screen));
  EXPECT_EQ(r.attrs, before.attrs);
}

TEST_F(StatusAndSpace, LockKeysShowAsTheyChange) {
  RunResult r = tvn("CapsLock F2 NumLock");
  EXPECT_EQ(cells(r.screen[19], 10, 3), "ON ") << r.screen[19];
  EXPECT_EQ(cells(r.screen[19], 21, 3), "ON ");
  EXPECT_EQ(cells(r.screen[19], 34, 3), "OFF");
}

TEST_F(StatusAndSpace, SpaceOnImagesAgreesWithMtools) {
  const std::string dir = make_temp_dir("img");
  struct Case {
    const char* name;
    const char* mkfs;
    int kb;
  };
  const Case cases[] = {{"f360.img", "-F 12", 360}, {"f16.img", "-F 16", 32768}};
  for (const Case& k : cases) {
    const std::string img = dir + "/" + k.name;
    ASSERT_EQ(std::system(("mkfs.fat -C --invariant " + std::string(k.mkfs) + " " + img + " " +
                           std::to_string(k.kb) + " >/dev/null")
                              .c_str()),
              0);
    write_file(dir + "/data.bin", std::string(10000, 'x'));
    ASSERT_EQ(std::system(("mcopy -i " + img + " " + dir + "/data.bin ::/").c_str()), 0);
    const std::string info = tmux_harness::shell("minfo -i " + img + " ::");
    const uint64_t spc = minfo_field(info, "cluster size");
    const uint64_t bps = minfo_field(info, "sector size");
    const uint64_t reserved = minfo_field(info, "reserved (boot) sectors");
    const uint64_t fats = minfo_field(info, "fats");
    const uint64_t fat_length = minfo_field(info, "sectors per fat");
    const uint64_t root_entries = minfo_field(info, "max available root directory slots");
    uint64_t sectors = minfo_field(info, "small size");
    if (sectors == 0) sectors = minfo_field(info, "big size");
    const uint64_t data = sectors - reserved - fats * fat_length - root_entries * 32 / bps;
    const uint64_t total = data / spc * spc * bps;
    // mdir's last line: "N bytes free".
    const std::string listing = tmux_harness::shell("mdir -i " + img + " ::");
    const size_t at = listing.rfind(" bytes free");
    ASSERT_NE(at, std::string::npos) << listing;
    std::string digits;
    for (size_t i = listing.rfind('\n', at) + 1; i < at; ++i)
      if (isdigit(static_cast<unsigned char>(listing[i]))) digits += listing[i];
    const uint64_t available = std::stoull(digits);

    RunResult r = tvn("\"S\" \"a\"", {"--drive", "A=" + img});
    EXPECT_EQ(cells(r.screen[16], 51, 11), size_text(total)) << k.name << "\n" << join(r.screen);
    EXPECT_EQ(cells(r.screen[18], 51, 11), size_text(total - available)) << k.name;
    EXPECT_EQ(cells(r.screen[20], 51, 11), size_text(available)) << k.name;
    if (k.kb == 360) {
      EXPECT_EQ(size_text(total), "    362,496");
    }
  }
}

TEST_F(StatusAndSpace, SpaceOnAHostDirectoryAgreesWithDfAndRefusesUnknownDrives) {
  struct statvfs v;
  ASSERT_EQ(statvfs(c.c_str(), &v), 0);
  const uint64_t host_available = uint64_t(v.f_bavail) * v.f_frsize;
  // RETURN: the drive of the current directory.
  RunResult r = tvn("\"S\" Enter");
  EXPECT_EQ(cells(r.screen[16], 34, 13), "Total space: ") << join(r.screen);
  // The figure as it stands, or in K or M where it is too wide (rounded up); others write to
  // the disk meanwhile, so within a percent of the disk.
  const std::string shown = cells(r.screen[20], 51, 11);
  std::string digits;
  for (char ch : shown)
    if (isdigit(static_cast<unsigned char>(ch))) digits += ch;
  const uint64_t unit = shown.back() == 'M' ? 1 << 20 : shown.back() == 'K' ? 1 << 10 : 1;
  const uint64_t host_total = uint64_t(v.f_blocks) * v.f_frsize;
  EXPECT_NEAR(double(std::stoull(digits) * unit), double(host_available), double(host_total) / 100)
      << shown;
  // A drive that is not there, and a key that is no letter: "Invalid drive." and no figures.
  for (const char* key : {"\"Q\"", "\"1\""}) {
    r = tvn(std::string("\"S\" ") + key);
    EXPECT_NE(join(r.screen).find("Invalid drive."), std::string::npos) << join(r.screen);
    EXPECT_EQ(join(r.screen).find("Total space"), std::string::npos);
    EXPECT_NE(join(r.screen).find("Press any key to continue"), std::string::npos);
  }
  // ESC, and a key after the figures: the main screen back unchanged, the menu bar on Space.
  const RunResult before = tvn("Right*8 Down");
  EXPECT_TRUE(tvn("Down \"S\" Esc").screen == before.screen);
  EXPECT_TRUE(tvn("Down \"S\" Enter Enter").screen == before.screen);
}

}  // namespace

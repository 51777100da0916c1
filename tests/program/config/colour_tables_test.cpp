// TVN's two colour tables inside the built executable: directly after the banner's end-of-text
// mark, found by the banner, and the very bytes TVN paints with.
#include "config/colour_tables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/elf_file.h"
#include "support/headless_run.h"
#include "tvn/app/banner.h"

namespace {

using testing_support::load_address;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::symbol_address;
using testing_support::write_file;

const uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(ColourTables, FollowTheBannerOnceWhereTheProgramReadsThem) {
  const std::string exe = read_file(TVN_BIN);
  size_t at = 0;
  int banners = 0;
  ASSERT_TRUE(config::find_colour_tables(bytes_of(exe), exe.size(), at, banners)) << banners;
  EXPECT_EQ(uint8_t(exe[at - 1]), config::kEndOfText);
  for (int i = 0; i < 2 * config::kColourTableSize; ++i)
    EXPECT_EQ(uint8_t(exe[at + size_t(i)]), config::kDefaultColours[size_t(i % 5)]) << i;
  const uint64_t banner = symbol_address(exe, "tvn_banner");
  ASSERT_NE(banner, 0u);
  EXPECT_EQ(load_address(exe, at - tvn::kBannerLength), banner);
  EXPECT_EQ(load_address(exe, at), banner + offsetof(tvn::BannerBlock, mono_colours));
}

// Cells whose colour class is known: the description line (4), the double line (1), the path
// field (0), a label of the counts panel (2) and the function-key legend (3).
std::string classes_seen(const std::vector<std::string>& attrs) {
  if (attrs.size() < 25) return "no screen";
  auto at = [&](int row, int col) {
    return attrs[size_t(row - 1)].substr(size_t(2 * (col - 1)), 2);
  };
  return at(4, 20) + at(6, 2) + at(5, 1) + at(15, 2) + at(2, 1);
}

TEST(ColourTables, TvnPaintsInTheColoursOfItsExecutable) {
  const std::string dir = make_temp_dir("colours");
  std::string exe = read_file(TVN_BIN);
  size_t at = 0;
  int banners = 0;
  ASSERT_TRUE(config::find_colour_tables(bytes_of(exe), exe.size(), at, banners));
  const uint8_t chosen[10] = {0x70, 0x0F, 0x07, 0x07, 0x70,   // monochrome
                              0x1E, 0x4F, 0x3A, 0x17, 0x2F};  // colour
  std::memcpy(exe.data() + at, chosen, sizeof chosen);
  const std::string copy = dir + "/TVN.EXE";
  write_file(copy, exe);
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);

  const auto colour = run_headless(copy, {"--drive", "C=" + dir}, "");
  EXPECT_EQ(classes_seen(colour.attrs), "1E3A4F172F") << colour.err;
  const auto mono = run_headless(copy, {"--mono", "--drive", "C=" + dir}, "");
  EXPECT_EQ(classes_seen(mono.attrs), "70070F0770") << mono.err;
}

}  // namespace

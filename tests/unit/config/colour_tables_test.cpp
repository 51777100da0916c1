// Finding TVN's colour tables by the banner in a file, and rewriting only them.
#include "config/colour_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/drives/mount.h"
#include "support/test_machine.h"

namespace {

// Nine digits on a line of their own, then the name, then free text up to the 0x1A end mark. The
// tables start at the byte right after that mark, so their offset is the banner's start plus
// kBanner.size().
const std::string kBanner =
    "\r\n123456789\r\nTARVO II Network Manager  (C) 1988\r\nMaker, Town\r\n\x1a";
// Five mono bytes, then five colour bytes; the change of case shows up swapped or shifted halves.
const std::string kTables = "ABCDEabcde";

struct Case {
  const char* what;
  std::string file;
  bool found;
  int banners;
  size_t offset;
};

TEST(ColourTables, FoundOnlyBehindExactlyOneWholeBanner) {
  const std::string head = "x\r\n12345678\r\nTARVO II Network Manager\r\n\x1a";  // 8 digits
  // The 300 filler bytes push the end mark out of the search range, although the tables do follow
  // it.
  const std::string long_banner =
      "\r\n123456789\r\nTARVO II Network Manager" + std::string(300, 'x') + "\x1a" + kTables;
  // A banner can be counted and the tables still refused: "tables cut" has nine of the ten bytes,
  // so it gives one banner and false.
  const Case cases[] = {
      {"one banner", "MZ" + kBanner + kTables + "tail", true, 1, 2 + kBanner.size()},
      {"at the very end", kBanner + kTables, true, 1, kBanner.size()},
      {"none", "   TARVO II Network Manager   " + kTables, false, 0, 0},
      {"eight digits", head + kTables, false, 0, 0},
      {"two banners", kBanner + kTables + kBanner + kTables, false, 2, 0},
      {"tables cut", kBanner + "ABCDEabcd", false, 1, 0},
      {"control byte inside", "\r\n123456789\r\nTARVO II Network Manager\x01\r\n\x1a" + kTables,
       false, 0, 0},
      {"no end mark within 256 bytes", long_banner, false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t at = 0;
    // Starts at -1 so that a call that leaves the count unset also fails the cases that expect 0.
    int banners = -1;
    const bool found = config::find_colour_tables(reinterpret_cast<const uint8_t*>(c.file.data()),
                                                  c.file.size(), at, banners);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(banners, c.banners) << c.what;
    if (c.found) {
      EXPECT_EQ(at, c.offset) << c.what;
    }
  }
}

TEST(ColourTables, ReadAndWriteThroughDosTouchOnlyTheTenBytes) {
  test::TempDir dir;
  // The banner straddles the boundary of the reader's 32 KB chunks.
  const std::string before(32768 - 20, 'z');
  // The banner starts at 32748, so the first chunk ends 20 bytes into it, after "TARVO I". The
  // 5000 bytes behind the tables would show a write that runs on or cuts the file.
  const std::string file = before + kBanner + kTables + std::string(5000, 'y');
  dir.write("TVN.EXE", file);
  dir.write("TWO.EXE", kBanner + kTables + kBanner + kTables);
  dir.write("CUT.EXE", kBanner + "ABC");
  auto m = test::make_machine({}, {{'C', pc::make_host_drive(dir.path())}});
  pc::Dos& dos = m->dos();

  config::ColourTables t;
  ASSERT_EQ(config::read_colour_tables(dos, "TVN.EXE", t), config::ColourFileError::kNone);
  EXPECT_EQ(std::string(t.mono.begin(), t.mono.end()), "ABCDE");
  EXPECT_EQ(std::string(t.colour.begin(), t.colour.end()), "abcde");

  t.mono = {1, 2, 3, 4, 5};
  t.colour = {0x1E, 0x17, 0x1F, 0x71, 0x30};
  ASSERT_EQ(config::write_colour_tables(dos, "TVN.EXE", t), config::ColourFileError::kNone);
  std::string expected = file;
  // This overload of replace takes the new bytes up to a NUL, so none of the ten values may be 0,
  // or the expected file would come out shorter.
  expected.replace(before.size() + kBanner.size(), 10, "\x01\x02\x03\x04\x05\x1E\x17\x1F\x71\x30");
  EXPECT_TRUE(dir.read("TVN.EXE") == expected);

  EXPECT_EQ(config::write_colour_tables(dos, "TWO.EXE", t),
            config::ColourFileError::kSeveralBanners);
  EXPECT_EQ(config::write_colour_tables(dos, "CUT.EXE", t), config::ColourFileError::kShort);
  EXPECT_EQ(config::read_colour_tables(dos, "NONE.EXE", t), config::ColourFileError::kCannotOpen);
  // A refused write must leave the file as it was, byte for byte.
  EXPECT_EQ(dir.read("TWO.EXE"), kBanner + kTables + kBanner + kTables);
  EXPECT_EQ(dir.read("CUT.EXE"), kBanner + "ABC");
}

}  // namespace

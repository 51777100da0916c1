// The lines Print makes: listing lines and map lines made printable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/base/dos_time.h"
#include "tvn/print/print.h"

namespace {

// These tests feed hand-built records and raw map lines to the two line formatters and compare
// whole strings, so a wrong blank fails as surely as a wrong digit. The helpers pack a directory
// entry field by field, with date and time as DOS words.
tvn::FileEntry entry(const char* name11, uint8_t attribute, uint16_t date, uint16_t time,
                     uint32_t size) {
  tvn::FileEntry e;
  // Copies exactly 11 bytes with no terminator, so the literal must be padded with blanks: 8 for
  // the name, 3 for the extension, no dot.
  std::memcpy(e.bytes.data(), name11, 11);
  e.bytes[tvn::entry::kAttribute] = attribute;
  pc::store16(e.bytes.data() + tvn::entry::kTime, time);
  pc::store16(e.bytes.data() + tvn::entry::kDate, date);
  pc::store32(e.bytes.data() + tvn::entry::kSize, size);
  return e;
}

constexpr uint16_t dos_date(int y, int m, int d) {
  return pc::pack_dos_date(y, m, d);
}
constexpr uint16_t dos_time(int h, int m) {
  return pc::pack_dos_time(h, m, 0);
}

TEST(PrintLines, ListingLinesInTheListsFormats) {
  struct Case {
    tvn::FileEntry e;
    const char* line;
  };
  // Midnight packs to 0, so | 1 makes the time word nonzero and it still prints as 12:00a.
  // 0xFFFFFFF0 bytes are just under 4,194,304 K and the count is rounded up.
  const Case cases[] = {
      {entry("README  TXT", 0x20, dos_date(1988, 3, 5), dos_time(13, 7), 1000),
       "README.TXT            1,000     3- 5-88        1:07p  "},
      {entry("DOS        ", 0x10, dos_date(1990, 12, 31), dos_time(0, 0) | 1, 0),
       "DOS             <DIRECTORY>    12-31-90       12:00a  "},
      // A zero date and time print only name and size (in its 15 places).
      {entry("ZERO       ", 0x00, 0, 0, 999), "ZERO                    999    "},
      {entry("BIG     BIN", 0x00, dos_date(2107, 1, 1), dos_time(12, 59), 0xFFFFFFF0u),
       "BIG.BIN          4,194,304K     1- 1-07       12:59p  "},
  };
  for (const Case& c : cases) {
    char line[tvn::kPrintLineSize + 1];
    tvn::format_listing_line(c.e, line);
    EXPECT_EQ(std::string(line), c.line);
  }
}

TEST(PrintLines, MapLinesBecomePlainAscii) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xC0\xC4\xC4 DOS   ", "`-- DOS"},
      {"\xB3   \xC3\xC4UTIL", "|   |-UTIL"},
      {"\xC2\xC4X", "|-X"},
      {std::string("A\0B  ", 5), "A B"},
      {"     ", ""},
      {"\xC3", "|"},  // a tee at the end has no character after it to replace
  };
  for (const Case& c : cases) {
    char line[tvn::kPrintLineSize + 1] = {};
    std::memcpy(line, c.in.data(), c.in.size());
    // The line is changed in place and the new length returned: "A\0B  " goes in as 5 characters
    // and comes back as 3.
    const int n = tvn::make_printable(line, int(c.in.size()));
    EXPECT_EQ(std::string(line, size_t(n)), c.out);
  }
}

}  // namespace

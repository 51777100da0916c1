// The field formatters of the counts panel, the file list and the status screen.
#include <gtest/gtest.h>

#include <string>

#include "pc/base/dos_time.h"
#include "screen/display.h"

namespace {

uint16_t dos_date(int year, int month, int day) {
  return pc::pack_dos_date(year, month, day);
}
uint16_t dos_time(int hour, int minute, int second = 0) {
  return pc::pack_dos_time(hour, minute, second);
}

struct CountCase {
  uint16_t n;
  const char* text;
};
TEST(ScreenFormat, CountIsRightAlignedInFiveCharacters) {
  const CountCase cases[] = {
      {0, "    0"},    {7, "    7"},     {800, "  800"},
      {9999, " 9999"}, {12345, "12345"}, {65535, "65535"},
  };
  // The attribute names below fill kTextBufferSize characters, and the extra byte takes the
  // terminating zero.
  char out[screen::kTextBufferSize + 1];
  for (const auto& c : cases) {
    screen::format_count_into(out, c.n);
    EXPECT_EQ(std::string(out), c.text) << c.n;
  }
}

struct DateCase {
  uint16_t date;
  const char* text;
};
// Month and day get a blank for a missing tens digit, but the year keeps its zero: 2000 gives 00
// and 2107, the last year a DOS date can hold, gives 07.
TEST(ScreenFormat, DateIsMonthDayYearWithBlankTens) {
  const DateCase cases[] = {
      {dos_date(1988, 1, 5), " 1- 5-88"},   {dos_date(1999, 12, 31), "12-31-99"},
      {dos_date(2000, 1, 1), " 1- 1-00"},   {dos_date(1980, 10, 10), "10-10-80"},
      {dos_date(2107, 12, 31), "12-31-07"}, {dos_date(2019, 6, 20), " 6-20-19"},
  };
  char out[screen::kTextBufferSize + 1];
  for (const auto& c : cases) {
    screen::format_date_into(out, c.date);
    EXPECT_EQ(std::string(out), c.text) << c.date;
  }
}

struct TimeCase {
  uint16_t time;
  const char* text;
};
// Hour 0 shows as 12a, 12 as 12p and 13 as 1p. Seconds are cut off, not rounded: 9:07:58 stays
// 9:07a.
TEST(ScreenFormat, TimeIsTwelveHourWithMorningAndAfternoon) {
  const TimeCase cases[] = {
      {dos_time(0, 0), " 12:00a "},   {dos_time(12, 0), " 12:00p "},
      {dos_time(23, 59), " 11:59p "}, {dos_time(13, 5), "  1:05p "},
      {dos_time(0, 30), " 12:30a "},  {dos_time(9, 7, 58), "  9:07a "},
      {dos_time(11, 59), " 11:59a "}, {dos_time(10, 0), " 10:00a "},
  };
  char out[screen::kTextBufferSize + 1];
  for (const auto& c : cases) {
    screen::format_time_into(out, c.time);
    EXPECT_EQ(std::string(out), c.text) << c.time;
  }
}

// 0xFFFF unpacks to month 15, day 31 and to hour 31, minute 63. The text may be nonsense, but it
// must keep its 8 characters so that the columns beside it stay in place.
TEST(ScreenFormat, DamagedDateAndTimeWordsStayInTheirWidth) {
  char out[screen::kTextBufferSize + 1];
  screen::format_date_into(out, 0xFFFF);
  EXPECT_EQ(std::string(out).size(), 8u);
  screen::format_time_into(out, 0xFFFF);
  EXPECT_EQ(std::string(out).size(), 8u);
}

struct AttributeCase {
  uint8_t attributes;
  const char* first29;
};
// A name keeps its place whether or not the others are shown, and the places do not follow bit
// order: 0x21 puts R/O (0x01) at 20 and ARC (0x20) at 25.
TEST(ScreenFormat, AttributeNamesSitInFixedPlaces) {
  const AttributeCase cases[] = {
      {0x00, "                             "}, {0x80, "NORM                         "},
      {0x10, "     DIR                     "}, {0x21, "                    R/O  ARC "},
      {0xB7, "NORM DIR  HID  SYS  R/O  ARC "}, {0x06, "          HID  SYS           "},
  };
  char out[screen::kTextBufferSize + 1];
  for (const auto& c : cases) {
    screen::format_attribute_names_into(out, c.attributes);
    const std::string all(out);
    ASSERT_EQ(all.size(), size_t(screen::kTextBufferSize)) << int(c.attributes);
    EXPECT_EQ(all.substr(0, 29), c.first29) << int(c.attributes);
    // What follows the names must be blanks up to the end of the buffer.
    EXPECT_EQ(all.find_first_not_of(' ', 29), std::string::npos);
  }
}

}  // namespace

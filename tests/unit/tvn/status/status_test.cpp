// The status screen's clock and date texts.
#include "tvn/status/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatusScreen, TimeOnATwelveHourClock) {
  struct Case {
    uint8_t h, m, s;
    const char* text;
  };
  // Unlike the listing's 12:00a, hour 0 stays 0 here, while 13 and 23 become 1 and 11. A one-digit
  // hour gets a leading blank, so each text has nine characters.
  const Case cases[] = {
      {0, 30, 5, " 0:30:05a"},   {12, 0, 0, "12:00:00p"}, {13, 7, 9, " 1:07:09p"},
      {11, 59, 59, "11:59:59a"}, {23, 0, 1, "11:00:01p"}, {10, 5, 0, "10:05:00a"},
  };
  for (const Case& c : cases) {
    char out[tvn::kStatusTimeLength + 1];
    tvn::format_status_time(c.h, c.m, c.s, out);
    EXPECT_EQ(std::string(out), c.text);
  }
}

TEST(StatusScreen, DateWithWeekdayAndMonthNames) {
  char out[tvn::kStatusDateLength + 1];
  pc::DosDateTime d;
  // The weekday counts from 0 for Sunday to 6 for Saturday, the month from 1 for January. That
  // makes 7 and 13 further down the first values past each table, while the valid day and year are
  // still printed.
  d.year = 1988, d.month = 3, d.day = 5, d.weekday = 6;
  tvn::format_status_date(d, out);
  EXPECT_EQ(std::string(out), "Sat - Mar  5, 1988");
  d.year = 2107, d.month = 12, d.day = 31, d.weekday = 0;
  tvn::format_status_date(d, out);
  EXPECT_EQ(std::string(out), "Sun - Dec 31, 2107");
  d.month = 13, d.weekday = 7;  // no such month or day: no read beyond the tables
  tvn::format_status_date(d, out);
  EXPECT_EQ(std::string(out), "??? - ??? 31, 2107");
}

}  // namespace

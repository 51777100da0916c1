// DOS's date and time: the packed date and time words of directory entries and DOS calls, and
// local time in seconds since 1970 (the machine keeps its clock in local time, as DOS does).
//
//   date word: bits 15-9 year - 1980, 8-5 month (1-12), 4-0 day (1-31)
//   time word: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
#pragma once

#include <time.h>

#include <cstdint>

namespace pc {

constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;
constexpr int64_t kSecondsPerDay = 86400;

struct DosDateTime {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, weekday = 2;  // weekday 0 = Sunday
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

constexpr uint16_t pack_dos_date(int year, int month, int day) {
  return uint16_t(((year - kFirstDosYear) << 9) | (month << 5) | day);
}
constexpr uint16_t pack_dos_time(int hour, int minute, int second) {
  return uint16_t((hour << 11) | (minute << 5) | (second / 2));
}
// The fields of the words.
constexpr int dos_date_year(uint16_t date) {
  return kFirstDosYear + (date >> 9);
}
constexpr int dos_date_month(uint16_t date) {
  return (date >> 5) & 0x0F;
}
constexpr int dos_date_day(uint16_t date) {
  return date & 0x1F;
}
constexpr int dos_time_hour(uint16_t time) {
  return time >> 11;
}
constexpr int dos_time_minute(uint16_t time) {
  return (time >> 5) & 0x3F;
}
constexpr int dos_time_second(uint16_t time) {
  return (time & 0x1F) * 2;
}
inline uint16_t dos_date(const DosDateTime& t) {
  return pack_dos_date(t.year, t.month, t.day);
}
inline uint16_t dos_time(const DosDateTime& t) {
  return pack_dos_time(t.hour, t.minute, t.second);
}

// Days from 1 January 1970 to the given date (proleptic Gregorian calendar).
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
// Local seconds since 1970 as a date and time of day.
DosDateTime split_local(int64_t local_seconds);
// Local seconds as DOS date and time words (dates before 1980 clamp to 1 January 1980, after
// 2107 to the last DOS date), and back (a month or day out of range taken as the nearest).
void local_to_dos(int64_t local_seconds, uint16_t& date, uint16_t& time);
int64_t local_from_dos(uint16_t date, uint16_t time);
// A host time as local seconds, in the host's time zone.
int64_t host_local_seconds(time_t t);
// Local seconds in the host's time zone as a host time (the inverse of host_local_seconds; a
// local time that a change of the zone's offset skips or repeats takes one of the offsets
// around it).
time_t host_time_from_local(int64_t local_seconds);

}  // namespace pc

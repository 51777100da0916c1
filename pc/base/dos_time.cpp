#include "pc/base/dos_time.h"

#include <algorithm>
#include <ctime>

namespace pc {

int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

DosDateTime split_local(int64_t local_seconds) {
  int64_t days = local_seconds / kSecondsPerDay;
  int64_t secs = local_seconds % kSecondsPerDay;
  if (secs < 0) secs += kSecondsPerDay, --days;
  // Civil date from days (inverse of days_from_civil).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DosDateTime r;
  r.year = uint16_t(y + (m <= 2));
  r.month = uint8_t(m);
  r.day = uint8_t(d);
  r.weekday = uint8_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  r.hour = uint8_t(secs / 3600);
  r.minute = uint8_t(secs / 60 % 60);
  r.second = uint8_t(secs % 60);
  return r;
}

void local_to_dos(int64_t local_seconds, uint16_t& date, uint16_t& time) {
  const int64_t first = days_from_civil(kFirstDosYear, 1, 1) * kSecondsPerDay;
  const int64_t last = (days_from_civil(kLastDosYear, 12, 31) + 1) * kSecondsPerDay - 2;
  const DosDateTime t = split_local(std::clamp(local_seconds, first, last));
  date = dos_date(t);
  time = dos_time(t);
}

int64_t local_from_dos(uint16_t date, uint16_t time) {
  const unsigned month = std::clamp(unsigned(dos_date_month(date)), 1u, 12u);
  const unsigned day = std::clamp(unsigned(dos_date_day(date)), 1u, 31u);
  const int64_t days = days_from_civil(dos_date_year(date), month, day);
  return days * kSecondsPerDay + dos_time_hour(time) * 3600 + dos_time_minute(time) * 60 +
         dos_time_second(time);
}

// A copy of many files, or a listing of them, asks for the same few seconds over and over:
// the last answers are kept while the zone that tzset() last read stays (tzset() sets its
// names and offsets, which a zone read afresh from another TZ changes).
int64_t host_local_seconds(time_t t) {
  struct Zone {
    const char* names[2];
    long west;
    int summer;
    bool operator==(const Zone&) const = default;
  };
  struct Seen {
    time_t t;
    long offset;
  };
  constexpr int kKept = 4;
  thread_local Zone zone{};
  thread_local Seen seen[kKept];
  thread_local int kept = 0, next = 0;
  const Zone now{{tzname[0], tzname[1]}, timezone, daylight};
  if (now == zone) {
    for (int i = 0; i < kept; ++i) {
      if (seen[i].t == t) return int64_t(t) + seen[i].offset;
    }
  }
  tm local{};
  localtime_r(&t, &local);
  // The zone as the call left it (the first call reads it).
  const Zone read{{tzname[0], tzname[1]}, timezone, daylight};
  if (!(read == zone)) {
    zone = read;
    kept = next = 0;
  }
  seen[next] = Seen{t, local.tm_gmtoff};
  next = (next + 1) % kKept;
  if (kept < kKept) ++kept;
  return int64_t(t) + local.tm_gmtoff;
}

// The zone's offset at a time is asked of localtime_r, which reads the zone once and keeps it
// (the time of day functions that read it again on every call cost a look at the zone file).
time_t host_time_from_local(int64_t local_seconds) {
  const time_t guess =
      time_t(local_seconds - (host_local_seconds(time_t(local_seconds)) - local_seconds));
  // The offset where the guess lands; it differs from the first only near a change of the
  // zone's offset, where the second settles it.
  return time_t(local_seconds - (host_local_seconds(guess) - int64_t(guess)));
}

}  // namespace pc

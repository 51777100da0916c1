// Field formatters: counts, DOS dates and times, and attribute names.
#include <cstring>

#include "pc/base/dos_time.h"
#include "screen/display.h"
#include "screen/texts.h"

namespace screen {

namespace {
// Turns 16-bit counts, packed DOS dates and times, and attribute bits into fixed-width text. The
// free functions write into the caller's buffer and end it with a NUL. The Screen methods pass the
// one shared buffer, so a result lasts only until the next format call or other use of that
// buffer.
constexpr char kDateSeparator = '-';
constexpr char kTimeSeparator = ':';
constexpr char kMorning = 'a';
constexpr char kAfternoon = 'p';
constexpr int kNoon = 12;

char digit(int n) {
  return char('0' + n % 10);
}
// Two characters; a zero tens digit shows as a blank.
void two_places(char* out, int n) {
  out[0] = (n / 10) % 10 == 0 ? ' ' : digit(n / 10);
  out[1] = digit(n);
}
void two_digits(char* out, int n) {
  out[0] = digit(n / 10);
  out[1] = digit(n);
}
}  // namespace

void format_count_into(char* out, uint16_t n) {
  std::memset(out, ' ', kCountFieldWidth);
  int i = kCountFieldWidth;
  // The body runs before the test, so 0 still gives one digit. Digits fill from the right: 42 ends
  // up behind three blanks, and 65535 just fills the five cells.
  do {
    out[--i] = digit(n);
    n = uint16_t(n / 10);
  } while (n != 0 && i > 0);
  out[kCountFieldWidth] = 0;
}

void format_date_into(char* out, uint16_t dos_date) {
  const int day = pc::dos_date_day(dos_date);
  const int month = pc::dos_date_month(dos_date);
  const int year = pc::dos_date_year(dos_date) % 100;
  // 7 March 1990 comes out as " 3- 7-90".
  two_places(out, month);
  out[2] = kDateSeparator;
  two_places(out + 3, day);
  out[5] = kDateSeparator;
  two_digits(out + 6, year);
  out[kDateTextWidth] = 0;
}

void format_time_into(char* out, uint16_t dos_time) {
  const int hour = pc::dos_time_hour(dos_time);
  const int minutes = pc::dos_time_minute(dos_time);
  // Hour 0 shows as 12 with a, 12 stays 12 with p, and 13 becomes 1 with p.
  const int clock_hour = hour > kNoon ? hour - kNoon : (hour == 0 ? kNoon : hour);
  out[0] = ' ';
  two_places(out + 1, clock_hour);
  out[3] = kTimeSeparator;
  two_digits(out + 4, minutes);
  out[6] = hour < kNoon ? kMorning : kAfternoon;
  out[7] = ' ';
  out[kTimeTextWidth] = 0;
}

void format_attribute_names_into(char* out, uint8_t attributes) {
  using namespace attribute_text;
  std::memset(out, ' ', kTextBufferSize);
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (attributes & kNames[i].bit) {
      // The offset depends on the name's place in the table, so a name keeps its column when
      // others are absent.
      std::memcpy(out + kNameSpacing * i, kNames[i].name, kNameWidth);
    }
  }
  out[kTextBufferSize] = 0;
}

const char* Screen::format_count(uint16_t n) {
  format_count_into(text_buffer(), n);
  return text_buffer();
}

const char* Screen::format_date(uint16_t dos_date) {
  format_date_into(text_buffer(), dos_date);
  return text_buffer();
}

const char* Screen::format_time(uint16_t dos_time) {
  format_time_into(text_buffer(), dos_time);
  return text_buffer();
}

const char* Screen::format_attribute_names(uint8_t attributes) {
  format_attribute_names_into(text_buffer(), attributes);
  return text_buffer();
}

}  // namespace screen

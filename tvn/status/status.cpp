// The status screen: the fixed fields filled once, then the clock, the date and the lock keys
// kept up to date until a key is pressed.
#include "tvn/status/status.h"

#include <cstring>

#include "config/config_block.h"
#include "screen/texts.h"
#include "tvn/app/program.h"

namespace tvn {

namespace {

namespace ss = screen::status_screen;
using screen::cell_offset;

// Fills the status screen's fixed fields once, then polls the lock keys and the clock until a key
// waits. Each pass compares what it reads with what was last drawn and rewrites only what changed.
// The formatting functions build their text in the caller's buffer, and put places it by row and
// column. The key that ends the loop is read afterwards and kept as the last key, and then the
// former screen is restored.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Each name is four characters, so all of them fill the same field.
constexpr const char* kSortNames[] = {"Name", "Ext ", "Size", "Date", "None"};
constexpr char kUnknownName[] = "???";
// The trailing blank covers the last F when a lock goes from OFF to ON.
constexpr const char kOn[] = "ON ";
constexpr const char kOff[] = "OFF";
constexpr int kMemoryDigits = 4;  // the last four characters of the count
constexpr uint16_t kAllParagraphs = 0xFFFF;
constexpr uint16_t kParagraphsPerKb = 64;
constexpr uint16_t kProgramKb = 65;  // what TVN itself holds: its code and data
// 99, which no clock second equals, so the first pass draws both the time and the date.
constexpr uint8_t kNoSecondsShown = 0x63;
// Masks out the other shift flags, so holding Shift or Ctrl does not cause a redraw.
constexpr uint8_t kLockBits = pc::shift::kCapsLock | pc::shift::kNumLock | pc::shift::kScrollLock;
// Between looks at the keyboard, the loop gives the host a moment (the clock shows seconds).
constexpr uint32_t kPollMs = 10;

void put(screen::Screen& scr, int row, int column, const char* text, int count = 0) {
  scr.write_text(text, cell_offset(row, column), uint16_t(count));
}

void two_digits(char* out, int n) {
  out[0] = char('0' + n / 10 % 10);
  out[1] = char('0' + n % 10);
}

// The selection, the sort, the drives and the memory: what stays while the screen is shown.
void fill_fixed_fields(Core& c, screen::Screen& scr) {
  const config::ConfigBlock& cfg = tvn_configuration;
  char spec[config::kSearchSpecSize];
  std::memcpy(spec, cfg.search_spec, sizeof spec);
  // The copy may fill the whole array without a NUL, so the last byte is given up for one.
  spec[sizeof spec - 1] = 0;
  if (spec[0]) put(scr, ss::kSelectionFieldRow, ss::kSpecFieldColumn, spec);
  put(scr, ss::kSelectionFieldRow, ss::kAttributeNamesColumn,
      scr.format_attribute_names(cfg.search_attributes), ss::kAttributeNamesLength);

  // A sort method outside the table falls back to entry 0, "Name", rather than reading past its
  // end.
  const uint8_t method = cfg.sort_method < std::size(kSortNames) ? cfg.sort_method : 0;
  put(scr, ss::kSortFieldRow, ss::kSortNameColumn, kSortNames[method]);
  if (method != config::kSortNone) {
    const char arrow[] = {char(cfg.sort_direction == config::kDescending ? screen::glyph::kDownArrow
                                                                         : screen::glyph::kUpArrow),
                          0};
    put(scr, ss::kSortFieldRow, ss::kSortArrowColumn, arrow);
  }

  char drives[kDrives + 1] = {};
  for (int d = 0; d < kDrives; ++d) {
    // Each drive keeps the place of its letter: with only A and C present, the field starts "A C".
    drives[d] = c.start.drive_table[size_t(d)] != kNoDrive ? char('A' + d) : ' ';
  }
  put(scr, ss::kSortFieldRow, ss::kDrivesFieldColumn, drives, kDrives);

  const char* installed = scr.format_count(c.m.memory_size_kb());
  put(scr, ss::kLocksFieldRow, ss::kInstalledColumn,
      installed + screen::kCountFieldWidth - kMemoryDigits, kMemoryDigits);
  uint16_t segment = 0, largest = 0;
  // Asking for all of memory fails and says how much there is.
  if (dos_allocate(c, kAllParagraphs, segment, largest)) dos_free(c, segment);
  // The largest free block leaves out what TVN occupies, so that is added back. A block of 28672
  // paragraphs is 448 KB and shows as 513; a part of a KB is dropped.
  const char* free_kb = scr.format_count(uint16_t(largest / kParagraphsPerKb + kProgramKb));
  put(scr, ss::kLocksFieldRow, ss::kFreeColumn, free_kb + screen::kCountFieldWidth - kMemoryDigits,
      kMemoryDigits);
}

void show_locks(screen::Screen& scr, uint8_t flags) {
  put(scr, ss::kLocksFieldRow, ss::kCapsFieldColumn, flags & pc::shift::kCapsLock ? kOn : kOff);
  put(scr, ss::kLocksFieldRow, ss::kNumFieldColumn, flags & pc::shift::kNumLock ? kOn : kOff);
  put(scr, ss::kLocksFieldRow, ss::kScrollFieldColumn, flags & pc::shift::kScrollLock ? kOn : kOff);
}

}  // namespace

// Writes nine characters and a NUL, so `out` needs ten bytes. 13:05:09 becomes " 1:05:09p".
void format_status_time(uint8_t hour, uint8_t minute, uint8_t second, char* out) {
  const int h12 = hour > 12 ? hour - 12 : hour;
  out[0] = h12 >= 10 ? '1' : ' ';
  out[1] = char('0' + h12 % 10);
  out[2] = ':';
  two_digits(out + 3, minute);
  out[5] = ':';
  two_digits(out + 6, second);
  out[8] = hour >= 12 ? 'p' : 'a';
  out[9] = 0;
}

void format_status_date(const pc::DosDateTime& d, char* out) {
  const char* weekday = d.weekday < std::size(kWeekdays) ? kWeekdays[d.weekday] : kUnknownName;
  const char* month =
      d.month >= 1 && d.month <= std::size(kMonths) ? kMonths[d.month - 1] : kUnknownName;
  std::memcpy(out, weekday, 3);
  std::memcpy(out + 3, " - ", 3);
  std::memcpy(out + 6, month, 3);
  out[9] = ' ';
  two_digits(out + 10, d.day);
  if (out[10] == '0') out[10] = ' ';
  std::memcpy(out + 12, ", ", 2);
  // Fills the year from its last digit backwards, so it takes four places whatever its value.
  for (int i = 3, y = d.year; i >= 0; --i, y /= 10) out[14 + i] = char('0' + y % 10);
  out[kStatusDateLength] = 0;
}

void status_screen(Program& p) {
  screen::Screen& scr = p.scr;
  scr.show_status_screen();
  fill_fixed_fields(p, scr);
  scr.go_to(ss::kWaitRow, ss::kWaitColumn);

  uint8_t last_seconds = kNoSecondsShown;
  // No uint8_t equals -1, so the locks are drawn on the first pass even when all are off.
  int last_locks = -1;
  uint16_t waiting = 0;
  // Only looks at the keyboard; the key stays queued for read_key below. If one is waiting
  // already, the loop body never runs.
  while (!p.m.key_waiting(waiting)) {
    const uint8_t locks = uint8_t(p.m.shift_flags() & kLockBits);
    const pc::DosDateTime now = dos_date_time(p);
    scr.use_class(screen::ColourClass::kHighlight);
    if (locks != last_locks) {
      show_locks(scr, locks);
      last_locks = locks;
    }
    if (now.second != last_seconds) {
      char time[kStatusTimeLength + 1];
      format_status_time(now.hour, now.minute, now.second, time);
      put(scr, ss::kClockRow, ss::kTimeColumn, time);
      // Tests the second drawn before this one, so the date is renewed as the clock leaves second
      // 0. After midnight the new date appears at 00:00:01, not at 00:00:00.
      if (last_seconds == kNoSecondsShown || last_seconds == 0) {
        char date[kStatusDateLength + 1];
        format_status_date(now, date);
        put(scr, ss::kClockRow, ss::kDateColumn, date);
      }
      // Must come after the date test, which still needs the previous value.
      last_seconds = now.second;
    }
    if (!p.m.timer().is_virtual()) p.m.wait_ms(kPollMs);
  }
  p.scr.keys().last_key = p.dialogs.read_key().value;
  scr.restore_screen();
}

}  // namespace tvn

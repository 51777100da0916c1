// F2: the System Status Screen, with its running clock and lock-key states, and the texts it
// shows, built apart from the screen.
#pragma once

#include <cstdint>

#include "pc/bios/timer.h"

namespace tvn {

struct Program;

constexpr int kStatusTimeLength = 9;   // " 1:07:09p"
constexpr int kStatusDateLength = 18;  // "Sat - Mar  5, 1988"

// The time on a 12-hour clock: hours 13 to 23 less 12, 0 to 12 as they are, a blank for a
// tens digit of 0, then "a" before noon and "p" from noon on. `out` holds 10 bytes.
void format_status_time(uint8_t hour, uint8_t minute, uint8_t second, char* out);
// The weekday, " - ", the month, the day with a blank tens digit, ", " and the year. `out`
// holds 19 bytes; a weekday or month out of range shows as "???".
void format_status_date(const pc::DosDateTime& d, char* out);

// The status screen until a key is pressed; the main screen is back unchanged afterwards.
void status_screen(Program& p);

}  // namespace tvn

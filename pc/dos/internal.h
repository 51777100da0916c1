// What the parts of the DOS layer share (inside the layer only): the record of an open handle
// and DOS's date and time words.
#pragma once

#include <memory>
#include <string>

#include "pc/bios/timer.h"
#include "pc/dos/dos.h"

namespace pc {

constexpr int kFirstDosYear = 1980;

// DOS's packed words: year-1980, month, day; hours, minutes, seconds / 2.
inline uint16_t dos_date(const DosDateTime& t) {
  return uint16_t(((t.year - kFirstDosYear) << 9) | (t.month << 5) | t.day);
}
inline uint16_t dos_time(const DosDateTime& t) {
  return uint16_t((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

struct Dos::OpenFile {
  std::unique_ptr<File> file;
  std::shared_ptr<Drive> drive;  // kept while the file is open
  int letter = 0;
  uint8_t access = 0;  // 0 read, 1 write, 2 both
  DosPath path;
  std::string host_name;  // the host's name of the file, for copies
  uint32_t serial = 0;    // order of opening
  bool written = false;
  bool time_set = false;
};

}  // namespace pc

// The print engine: the printer's characters, the listing and map printouts, and a file's bytes.
#include "tvn/print/print_engine.h"

#include <algorithm>
#include <cstring>

#include "pc/base/dos_time.h"
#include "pc/bios/printer.h"
#include "tvn/app/core.h"
#include "tvn/tree/map.h"

namespace tvn {

namespace {

constexpr char kListingHeader[] = "Directory listing of ";
constexpr char kMapHeader[] = "Directory map of drive ";
constexpr int kStripLevels = map_line::kLevels;  // levels of the map on one strip of paper
constexpr int kStripGap = 4;                     // new lines before every strip after the first

// The listing line's fields, each padded to its width.
constexpr int kNameWidth = 16, kSizeWidth = 15, kDateWidth = 14, kTimeWidth = 9;
constexpr char kDirectoryText[] = "<DIRECTORY>";

// A file is read into the Work segment in blocks of its 64 KB less a paragraph, the largest
// count a DOS read takes in whole paragraphs.
constexpr uint16_t kPrintBlock = 0xFFF0;
constexpr uint8_t kSeekFromStart = 0;

uint8_t printer_state_of(uint8_t status) {
  namespace ps = pc::printer_status;
  if (status & ps::kTimeOut) return printer_state::kTimeOut;
  if (status & ps::kIoError) return printer_state::kIoError;
  if (status & ps::kOutOfPaper) return printer_state::kOutOfPaper;
  return printer_state::kReady;
}

// The text until its NUL; false as soon as the sink gives up.
bool send_text(const PrintSink& out, const char* text) {
  for (; *text; ++text) {
    if (!out(uint8_t(*text))) return false;
  }
  return true;
}

bool send_new_line(const PrintSink& out) {
  return out(kPrintCarriageReturn) && out(kPrintLineFeed);
}

void pad(char* line, int width) {
  int n = int(std::strlen(line));
  while (n < width && n < kPrintLineSize) line[n++] = ' ';
  line[n] = 0;
}

void two_places_blank(char* out, int v) {
  out[0] = v >= 10 ? char('0' + v / 10 % 10) : ' ';
  out[1] = char('0' + v % 10);
}

}  // namespace

uint8_t send_to_printer(Core& c, PrintState& s, uint8_t character) {
  uint8_t state = printer_state::kReady;
  if (s.status_first) {
    s.status_first = false;
    const uint8_t status = c.m.printer_service(pc::printer_function::kStatus, 0);
    if (!(status & pc::printer_status::kNotBusy)) state = printer_state::kBusy;
  }
  if (state == printer_state::kReady) {
    state = printer_state_of(c.m.printer_service(pc::printer_function::kPrint, character));
  }
  c.dos_error.state = state;
  if (state != printer_state::kReady) s.status_first = true;
  return state;
}

void format_listing_line(const FileEntry& e, char* out) {
  out[0] = 0;
  dotted_name(e, out);
  pad(out, kNameWidth);
  char* field = out + std::strlen(out);
  if (e.is_directory()) {
    std::strcpy(field, kDirectoryText);
  } else {
    format_size_into(field, e.size());
  }
  pad(out, kNameWidth + kSizeWidth);
  int width = kNameWidth + kSizeWidth;
  if (e.date() != 0) {
    const int day = pc::dos_date_day(e.date()), month = pc::dos_date_month(e.date());
    const int year = pc::dos_date_year(e.date()) % 100;
    char* d = out + std::strlen(out);
    two_places_blank(d, month);
    d[2] = '-';
    two_places_blank(d + 3, day);
    d[5] = '-';
    d[6] = char('0' + year / 10);
    d[7] = char('0' + year % 10);
    d[8] = 0;
    width += kDateWidth;
    pad(out, width);
  }
  if (e.time() != 0) {
    const int hour = pc::dos_time_hour(e.time()), minute = pc::dos_time_minute(e.time());
    const int h12 = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    char* t = out + std::strlen(out);
    t[0] = ' ';
    two_places_blank(t + 1, h12);
    t[3] = ':';
    t[4] = char('0' + minute / 10 % 10);
    t[5] = char('0' + minute % 10);
    t[6] = hour >= 12 ? 'p' : 'a';
    t[7] = ' ';
    t[8] = 0;
    width += kTimeWidth;
    pad(out, width);
  }
}

int make_printable(char* line, int length) {
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == 0)) --length;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(line[i]);
    if (c == 0) {
      line[i] = ' ';
    } else if (c == map_glyph::kUpAndRight) {
      line[i] = '`';
    } else if (c == map_glyph::kVertical) {
      line[i] = '|';
    } else if (c == map_glyph::kDownAndRight || c == map_glyph::kVerticalRight) {
      line[i] = '|';
      if (i + 1 < length) line[++i] = '-';
    } else if (c == map_glyph::kHorizontal) {
      line[i] = '-';
    }
  }
  line[length] = 0;
  return length;
}

void print_listing_text(const Listing& w, EntryPool& pool, const PrintSink& out) {
  if (!send_text(out, kListingHeader) || !send_text(out, w.path) || !send_new_line(out) ||
      !send_new_line(out)) {
    return;
  }
  for (int i = 0; i < w.entry_count(); ++i) {
    char line[kPrintLineSize + 1];
    format_listing_line(pool.entry_at(w.first_index + i), line);
    if (!send_text(out, line) || !send_new_line(out)) return;
  }
  out(kPrintFormFeed);
}

void print_map_text(DirectoryMap& map, const PrintSink& out) {
  const uint8_t saved_horizontal = map.horizontal_scroll;
  const uint16_t saved_vertical = map.vertical_scroll;
  map.horizontal_scroll = 0;
  map.vertical_scroll = 0;
  int deepest = 0;
  for (int i = 0; i <= map.last_node; ++i) {
    deepest = std::max<int>(deepest, map.nodes[size_t(i)].depth);
  }
  const int lines = map.nodes[size_t(map.last_node)].line + 1;
  const char drive[] = {map.drive, 0};
  // The header's line feeds are bare, without carriage returns.
  bool ok = out(kPrintFormFeed) && out(kPrintLineFeed) && send_text(out, kMapHeader) &&
            send_text(out, drive) && out(kPrintLineFeed) && out(kPrintLineFeed) &&
            out(kPrintLineFeed);
  for (bool first = true; ok && map.horizontal_scroll <= deepest; first = false) {
    for (int n = 0; !first && ok && n < kStripGap; ++n) ok = send_new_line(out);
    for (int line = 0; ok && line < lines; ++line) {
      uint8_t cells[map_line::kWidth];
      build_map_line(map, line, cells);
      char text[kPrintLineSize + 1];
      std::memcpy(text, cells, kPrintLineSize);
      text[make_printable(text, kPrintLineSize)] = 0;
      ok = send_text(out, text) && send_new_line(out);
    }
    if (!ok) break;
    map.horizontal_scroll = uint8_t(map.horizontal_scroll + kStripLevels);
    ok = out(kPrintFormFeed);
  }
  map.horizontal_scroll = saved_horizontal;
  map.vertical_scroll = saved_vertical;
}

FilePrintEvent print_file_bytes(Core& c, PrintState& s, FilePrinting& f) {
  uint8_t* const block = c.m.memory().at(c.start.work_segment, 0);
  if (f.next < f.held) {
    // The window asked the user something since the last call, and the help viewer may have
    // had the Work segment meanwhile: the rest of the block is read again.
    uint32_t at = 0;
    f.next = f.held = 0;
    if (!dos_seek(c, f.handle, kSeekFromStart, int32_t(f.sent), at)) {
      return FilePrintEvent::kReadError;
    }
  }
  while (f.sent < f.size) {
    if (f.next == f.held) {
      // A read that fails or gives nothing is met where the byte it should give is printed.
      const uint16_t want = uint16_t(std::min<uint32_t>(f.size - f.sent, kPrintBlock));
      uint16_t got = 0;
      if (!dos_read(c, f.handle, block, want, got) || got == 0) return FilePrintEvent::kReadError;
      f.next = 0;
      f.held = got;
    }
    if (send_to_printer(c, s, block[f.next]) != printer_state::kReady) {
      return FilePrintEvent::kPrinterProblem;
    }
    ++f.next;
    ++f.sent;
    uint16_t code = 0;
    if (c.m.key_waiting(code)) return FilePrintEvent::kKeyWaiting;
  }
  return FilePrintEvent::kDone;
}

}  // namespace tvn

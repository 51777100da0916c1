/*
 * Turns an entry of the topic table into a file offset and length, and cuts a loaded text into
 * lines and pages. lay_out_pages steps through the text with line_at, whose next field gives the
 * start of the following line. The functions share no state; the caller supplies the table and the
 * text.
 */
#include "tvn/help/help_file.h"

#include "pc/bios/memory.h"

namespace tvn::help_file {

bool topic_span(const uint8_t* table, int topic, TopicSpan& out) {
  if (topic < 0 || topic >= kTopics) return false;
  const uint8_t* entry = table + topic * kEntryBytes;
  const int extent = int(entry[help::entry::kExtent]) - help::kExtentDigitBase;
  if (extent < 0 || extent > kHighestExtent || topic + extent >= kTopics) return false;
  const uint8_t* end_entry = table + (topic + extent) * kEntryBytes;
  out.offset = pc::load32(entry + help::entry::kOffset);
  const uint16_t start_low = uint16_t(out.offset);
  const uint16_t end_low = uint16_t(pc::load32(end_entry + help::entry::kOffset));
  // The 16-bit subtraction holds across a 64K boundary: a start of FFF0h and an end of 0150h give
  // 0160h, 352 bytes.
  const uint16_t length = uint16_t(end_low - start_low);
  out.length = length > kMaxTextBytes ? kMaxTextBytes : length;
  return true;
}

Line line_at(const uint8_t* text, uint16_t size, uint16_t offset) {
  Line line;
  uint16_t end = offset;
  while (end < size && text[end] != kCarriageReturn) ++end;
  line.next = end;
  if (line.next < size) ++line.next;  // the CR
  if (line.next < size && text[line.next] == kLineFeed) ++line.next;
  line.start = offset;
  if (line.start < end && text[line.start] == kHiddenLead) ++line.start;
  const uint16_t shown = uint16_t(end - line.start);
  line.length = shown > kLineWidth ? uint16_t(kLineWidth) : shown;
  return line;
}

Pages lay_out_pages(const uint8_t* text, uint16_t size) {
  Pages pages;
  uint16_t offset = 0;
  pages.starts[0] = 0;
  pages.count = 1;
  for (;;) {
    for (int row = 0; row < kLinesPerPage && offset < size; ++row) {
      offset = line_at(text, size, offset).next;
    }
    // Set before the exit test, so the entry after the last page is filled too; an empty text
    // gives one page with starts 0 and 0.
    pages.starts[size_t(pages.count)] = offset;
    if (offset >= size || pages.count == kMaxPages) break;
    ++pages.count;
  }
  return pages;
}

}  // namespace tvn::help_file

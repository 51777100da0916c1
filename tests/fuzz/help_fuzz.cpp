// Fuzz target: the help-file reader. Whatever the file holds, a topic's span stays within the
// table, its text within its bound, and every line shown within the text and the screen row.
//
// Input: a whole help file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tvn/help/help_file.h"

namespace hf = tvn::help_file;

namespace {
void check(bool ok) {
  if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < hf::kTableOffset + hf::kTableBytes) return 0;
  const uint8_t* table = data + hf::kTableOffset;
  for (int topic = -1; topic <= hf::kTopics; ++topic) {
    hf::TopicSpan span;
    if (!hf::topic_span(table, topic, span)) continue;
    check(topic >= 0 && topic < hf::kTopics && span.length <= hf::kMaxTextBytes);
    // What a read of the span gives: the part of it that the file holds.
    const size_t start = span.offset < size ? span.offset : size;
    const size_t got = std::min<size_t>(span.length, size - start);
    // A copy of exactly that length, so that a read past it is caught.
    std::vector<uint8_t> text(data + start, data + start + got);
    const uint16_t n = uint16_t(got);
    const hf::Pages pages = hf::lay_out_pages(text.data(), n);
    check(pages.count >= 1 && pages.count <= hf::kMaxPages);
    for (int p = 0; p < pages.count; ++p) {
      uint16_t offset = pages.starts[size_t(p)];
      for (int row = 0; row < hf::kLinesPerPage && offset < n; ++row) {
        const hf::Line line = hf::line_at(text.data(), n, offset);
        check(line.length <= hf::kLineWidth && line.start + line.length <= n);
        check(line.next > offset && line.next <= n);
        offset = line.next;
      }
      check(offset == pages.starts[size_t(p + 1)]);
    }
  }
  return 0;
}

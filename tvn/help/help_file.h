// The help file (its layout is help/help_format.h): where a topic's text lies, and how the text
// falls into lines and pages. Reads bytes and returns what it found; draws nothing.
#pragma once

#include <array>
#include <cstdint>

#include "help/help_format.h"

namespace tvn::help_file {

constexpr uint32_t kTableOffset = uint32_t(help::kHeadSize);
constexpr int kTopics = help::kTopics;
constexpr int kEntryBytes = int(help::kEntrySize);
constexpr int kTableBytes = int(help::kTableSize);  // 350
constexpr int kHighestExtent = 9;

// The text of a topic is read whole into the Work segment below the viewer's save areas.
constexpr uint16_t kMaxTextBytes = uint16_t(help::kMaxTopicBytes);

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kHiddenLead = 0x10;  // a line that begins with it is shown without it

// Pages of the viewer: rows 3 to 23, lines shown from column 7.
constexpr int kLinesPerPage = help::kPageLines;
constexpr int kMaxPages = help::kMaxPages;
constexpr int kTextColumn = 7;
constexpr int kLineWidth = int(help::kLineWidth);  // 74, to column 80

// Fixed topics.
constexpr uint8_t kIndexTopic = help::kIndexTopic;
constexpr uint8_t kGeneralTopic = help::kGeneralTopic;

// Where a topic's text lies in the file.
struct TopicSpan {
  uint32_t offset = 0;
  uint16_t length = 0;
};

// The span of `topic` from the 350-byte topic table. False when the table cannot say: a topic
// beyond the table, an extent that is no digit, or one that reaches past the last entry. The
// length is (low word of the end - low word of the start) mod 65536, cut to kMaxTextBytes.
bool topic_span(const uint8_t* table, int topic, TopicSpan& out);

// One line of a text: `length` characters from `start` to show, and where the next line begins.
struct Line {
  uint16_t start = 0;
  uint16_t length = 0;  // at most kLineWidth
  uint16_t next = 0;
};

// The line that begins at `offset` of a text of `size` bytes (offset below size). The line ends
// at its CR (a LF after it is passed over too) or at the end of the text; a leading 10h is not
// shown; the part beyond the 74 columns is not shown.
Line line_at(const uint8_t* text, uint16_t size, uint16_t offset);

// The start of every page: page p (from 1) begins at starts[p - 1]; starts[pages] is where the
// page after the last one would begin. At most kMaxPages pages.
struct Pages {
  std::array<uint16_t, kMaxPages + 1> starts{};
  int count = 0;
};
Pages lay_out_pages(const uint8_t* text, uint16_t size);

}  // namespace tvn::help_file

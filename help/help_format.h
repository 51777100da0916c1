// The help file TVN's F1 reads (TVN.HLP): a 176-byte head the viewer does not read, a table of
// 50 topics of 7 bytes each, then the topics' texts.
//
// A topic entry holds the file offset of its text (32 bits, little-endian), an extent byte (the
// digit n: the text ends where the text of the entry n places further on begins) and two
// bytes that are not read. A text is lines ended by CR LF, each shown from column 7, so at most
// 74 characters; a page is 21 lines and a topic at most 18 pages and 59800 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace help {

constexpr size_t kHeadSize = 176;
constexpr int kTopics = 50;
constexpr size_t kEntrySize = 7;
constexpr size_t kTableSize = kTopics * kEntrySize;  // 350
constexpr size_t kTextsStart = kHeadSize + kTableSize;
namespace entry {
constexpr size_t kOffset = 0;  // 4 bytes
constexpr size_t kExtent = 4;  // 1 byte, '0' + n
}  // namespace entry
constexpr uint8_t kExtentDigitBase = '0';
constexpr size_t kLineWidth = 74;
constexpr int kPageLines = 21;
constexpr int kMaxPages = 18;
constexpr size_t kMaxTopicBytes = 59800;

// Topics with a fixed meaning.
constexpr int kIndexTopic = 1;
constexpr int kGeneralTopic = 2;

}  // namespace help

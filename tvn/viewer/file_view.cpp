#include "tvn/viewer/file_view.h"

#include <algorithm>

#include "pc/base/key_codes.h"
#include "tvn/app/core.h"
#include "tvn/dos/dos_calls.h"

namespace tvn {

namespace {

using pc::ascii::kFirstPrintable;
using pc::ascii::kLastPrintable;
using pc::ascii::kLineFeed;
using pc::ascii::kReturn;
using pc::ascii::kTab;
constexpr uint8_t kTopBit = 0x80;
constexpr uint8_t kSeekFromStart = 0;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kHexOffsetDigits = 8;
constexpr int kHexBytesColumn = 12;  // columns counted from 0
constexpr int kHexCharsColumn = 63;

bool printable(uint8_t b) {
  return b >= kFirstPrintable && b <= kLastPrintable;
}

}  // namespace

bool FileView::read_block(uint32_t offset) {
  uint32_t at = 0;
  length_ = 0;
  start_ = offset;
  if (!dos_seek(c_, handle_, kSeekFromStart, int32_t(offset), at)) {
    failed = true;
    return false;
  }
  uint16_t done = 0;
  if (!dos_read(c_, handle_, buffer_.data(), uint16_t(view::kBlockSize), done)) {
    failed = true;
    return false;
  }
  // Bytes past the listed size are never shown: keeping them out keeps the block's end within
  // 32 bits when the file is larger than DOS can list (FFFFFFFFh).
  length_ = offset < size_ ? std::min<uint32_t>(done, size_ - offset) : 0;
  return true;
}

bool FileView::byte_at(uint32_t offset, uint8_t& b, bool may_read_on) {
  if (offset >= size_ || failed) return false;
  if (offset < start_ || offset >= start_ + length_) {
    // Past a full block the next one is read from here on; a block that ended short of the
    // file's listed size ends the line. Anywhere else the block that holds the byte is read.
    const bool just_after = offset == start_ + length_;
    if (just_after && (length_ < view::kBlockSize || !may_read_on)) return false;
    if (!read_block(offset) || length_ == 0) return false;
  }
  b = buffer_[offset - start_];
  return true;
}

uint32_t FileView::lay_out(uint32_t from, ViewLine& out) {
  out.fill(' ');
  return mode == ViewMode::kHex ? lay_out_hex(from, out) : lay_out_text(from, out);
}

uint32_t FileView::lay_out_text(uint32_t at, ViewLine& out) {
  int column = 0;
  uint8_t b = 0;
  while (column < view::kLineWidth && byte_at(at, b, true)) {
    ++at;
    if (b == kLineFeed) {
      continuation = false;
      break;
    }
    if (b == kReturn) {
      ++column;
    } else if (b == kTab) {
      column = tab_column(column);
    } else {
      uint8_t shown = b;
      if (filter == ViewFilter::kWordStar) shown = uint8_t(b & ~kTopBit);
      const bool blank = (filter == ViewFilter::kOn && !printable(b)) ||
                         (filter == ViewFilter::kWordStar && shown < kFirstPrintable);
      if (!blank) out[size_t(column)] = char(shown);
      ++column;
    }
  }
  return at;
}

uint32_t FileView::lay_out_hex(uint32_t at, ViewLine& out) {
  uint8_t b = 0;
  if (!byte_at(at, b, true)) return at;
  for (int i = 0; i < kHexOffsetDigits; ++i) {
    out[size_t(i)] = kHexDigits[(at >> (4 * (kHexOffsetDigits - 1 - i))) & 0xF];
  }
  out[kHexOffsetDigits] = ':';
  for (int i = 0; i < view::kHexBytesPerLine && byte_at(at, b, true); ++i, ++at) {
    out[size_t(kHexBytesColumn + 3 * i)] = kHexDigits[b >> 4];
    out[size_t(kHexBytesColumn + 3 * i + 1)] = kHexDigits[b & 0xF];
    if (filter == ViewFilter::kOff || printable(b)) out[size_t(kHexCharsColumn + i)] = char(b);
  }
  return at;
}

uint32_t FileView::line_before(uint32_t top) {
  if (top == 0) return 0;
  if (mode == ViewMode::kHex) {
    return top >= uint32_t(view::kHexBytesPerLine) ? top - view::kHexBytesPerLine : 0;
  }
  const uint32_t reach = std::min(top, view::kBackReach);
  if (top - reach < start_ || top > start_ + length_) {
    const uint32_t second = lines[1] > top ? lines[1] : top;
    read_block(second > view::kBackBlockLead ? second - view::kBackBlockLead : 0);
    if (failed) return top;
  }
  // Backwards from the byte before the top: a line feed met first ends the line before and is
  // passed over; the line starts after the next line feed, or where 80 columns are filled, or
  // at the start of the block.
  uint32_t at = top;
  uint8_t b = 0;
  if (byte_at(at - 1, b, false) && b == kLineFeed) --at;
  int columns = 0;
  while (at > start_) {
    if (!byte_at(at - 1, b, false)) break;
    if (b == kLineFeed) {
      continuation = true;
      return at;
    }
    columns = b == kTab ? tab_column(columns) : columns + 1;
    if (columns > view::kLineWidth) return at;
    --at;
  }
  return at;
}

}  // namespace tvn

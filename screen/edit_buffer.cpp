/*
 * Applies editing keys to a fixed, NUL-filled buffer and reports what each did, so that the caller
 * can redraw only what changed. Keys may leave the cursor or length one step out of range. The
 * caller therefore runs settle after loading and after each key, before the next one.
 */
#include "screen/edit_buffer.h"

#include <algorithm>
#include <cstring>

#include "pc/base/key_codes.h"

namespace screen {

EditBuffer::EditBuffer(int width) : width_(std::clamp(width, 1, kEditBufferSize - 1)) {}

void EditBuffer::load(std::span<const char> text) {
  clear();
  const size_t limit = std::min(text.size(), size_t(width_));
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    buffer_[n] = text[n];
    ++n;
  }
  cursor_ = length_ = int(n);
}

void EditBuffer::clear() {
  buffer_.fill(0);
  cursor_ = length_ = 0;
}

// In a full field the cursor comes to rest on the last character, not after it.
void EditBuffer::settle() {
  if (cursor_ >= width_) cursor_ = width_ - 1;
  if (cursor_ < 0) cursor_ = 0;
  if (length_ > width_) length_ = width_;
}

EditStep EditBuffer::extended_key(uint8_t scan_code) {
  switch (scan_code) {
    case pc::scan::kHome:
      cursor_ = 0;
      return EditStep::kMoved;
    case pc::scan::kEnd:
      cursor_ = length_;
      return EditStep::kMoved;
    case pc::scan::kLeft:
      // May reach -1, which settle brings back to 0.
      --cursor_;
      return EditStep::kMoved;
    case pc::scan::kRight:
      if (cursor_ < length_) ++cursor_;
      return EditStep::kMoved;
    case pc::scan::kIns:
      insert_ = !insert_;
      return EditStep::kInsertChanged;
    case pc::scan::kDel:
      if (cursor_ >= length_) return EditStep::kIgnored;
      std::memmove(&buffer_[size_t(cursor_)], &buffer_[size_t(cursor_ + 1)],
                   size_t(length_ - cursor_ - 1));
      buffer_[size_t(--length_)] = 0;
      return EditStep::kRemoved;
    default:
      return EditStep::kIgnored;
  }
}

EditStep EditBuffer::remove_before_cursor() {
  if (cursor_ <= 0) return EditStep::kIgnored;
  // With "ABCD" and the cursor at 2, "CD" moves over the B, leaving "ACD" and the cursor at 1.
  std::memmove(&buffer_[size_t(cursor_ - 1)], &buffer_[size_t(cursor_)], size_t(length_ - cursor_));
  buffer_[size_t(--length_)] = 0;
  --cursor_;
  return EditStep::kRemoved;
}

void EditBuffer::type(char c) {
  const bool at_end = cursor_ == length_;
  if (insert_ && cursor_ < length_) {
    std::memmove(&buffer_[size_t(cursor_ + 1)], &buffer_[size_t(cursor_)],
                 size_t(length_ - cursor_));
  }
  // Clears a character the shift pushed past the field, so the text keeps its closing NUL. The
  // length may still be one too high until settle.
  std::fill(buffer_.begin() + width_, buffer_.end(), 0);
  if (at_end || insert_) ++length_;
  buffer_[size_t(cursor_++)] = c;
}

}  // namespace screen

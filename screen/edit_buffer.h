// The text of a line edit, its cursor and its insert mode: what TVN's line editor
// (screen/line_editor.cpp) and TVSTART's (tvstart/line_editor.cpp) do alike with the keys they
// both take. Which keys reach it, how the text is shown, how letters are upper-cased and what
// ESC and RETURN do stay each editor's own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace screen {

// The line editor's text buffer: the longest text a field can hold is one less.
constexpr int kEditBufferSize = 128;

// What an editing key did.
enum class EditStep : uint8_t {
  kIgnored,        // not an editing key, or nothing to do
  kMoved,          // the cursor moved
  kRemoved,        // a character went: the cell after the shorter text still shows the old one
  kInsertChanged,  // insert mode was switched; the cursor's shape is to follow it
};

class EditBuffer {
 public:
  // A field of `width` cells, 1 to kEditBufferSize - 1.
  explicit EditBuffer(int width);

  // The text up to its NUL, at most as much of it as the field holds, with the cursor after
  // it; an empty text with `text` empty.
  void load(std::span<const char> text);
  void clear();

  // The cursor never stands beyond the last cell nor before the first, and a character pushed
  // out of a full field is gone. Called before the text is shown.
  void settle();

  // Home, End, Left, Right, Ins and Del by their scan codes.
  EditStep extended_key(uint8_t scan_code);
  // Backspace.
  EditStep remove_before_cursor();
  // Insert mode shifts the rest of the text right; overtype replaces the character under the
  // cursor, and at the end of the text both append.
  void type(char c);

  const char* text() const { return buffer_.data(); }
  int length() const { return length_; }
  int cursor() const { return cursor_; }
  int width() const { return width_; }
  bool inserting() const { return insert_; }

 private:
  std::array<char, kEditBufferSize> buffer_{};  // a NUL after the text, always
  int width_;
  int cursor_ = 0;
  int length_ = 0;
  bool insert_ = false;
};

}  // namespace screen

// The line editor of the text fields and of the installation's destination path. Everything
// typed is kept in upper case; the editor writes straight into video memory, so the attributes
// the caller set stay.
#include <cstring>

#include "tvstart/program.h"

namespace tvstart {

namespace {
constexpr int kBufferSize = 128;
constexpr int kLastPosition = 126;
}  // namespace

void line_editor(Program& p, char* text, int row, int column, int max_length) {
  Screen& scr = p.scr;
  char buffer[kBufferSize] = {};
  // A stored text longer than the field is cut to the field, so that it never runs past the
  // field on the screen.
  const int stored = int(strnlen(text, kBufferSize - 1));
  int length = stored < max_length ? stored : max_length;
  std::memcpy(buffer, text, size_t(length));
  int position = length;
  bool insert = false;
  scr.normal_cursor();
  for (;;) {
    if (position == max_length) --position;
    if (position > kLastPosition || position < 0) position = 0;
    if (length > max_length) {
      buffer[length] = 0;
      --length;
    }
    scr.write_direct(row, column, buffer);
    scr.put_cursor(row, column + position);
    const uint16_t k = scr.read_key();
    const uint8_t ch = uint8_t(k & 0xFF);
    bool removed = false;
    if (ch == 0) {
      switch (uint8_t(k >> 8)) {
        case scan::kHome:
          position = 0;
          break;
        case scan::kEnd:
          position = length;
          break;
        case scan::kLeft:
          --position;
          break;
        case scan::kRight:
          if (position < length) ++position;
          break;
        case scan::kIns:
          insert = !insert;
          if (insert) {
            scr.block_cursor();
          } else {
            scr.normal_cursor();
          }
          break;
        case scan::kDel:
          if (position < length) {
            std::memmove(buffer + position, buffer + position + 1, size_t(length - position));
            --length;
            removed = true;
          }
          break;
        default:
          break;
      }
    } else if (ch == ascii::kBackspace) {
      if (position > 0) {
        std::memmove(buffer + position - 1, buffer + position, size_t(length - position + 1));
        --position;
        --length;
        removed = true;
      }
    } else if (ch == ascii::kReturn) {
      std::memcpy(text, buffer, size_t(length));
      text[length] = 0;
      break;
    } else if (ch == ascii::kEsc) {
      p.main.abort = true;
      scr.hide_cursor();
      return;
    } else if (ch >= ascii::kSpace) {
      if (insert && position < length) {
        std::memmove(buffer + position + 1, buffer + position, size_t(length - position));
      }
      buffer[max_length] = 0;
      if (position == length || insert) ++length;
      buffer[position] = scr.upper_character();
      ++position;
    }
    if (removed) scr.set_characters(row, column + length, 1, ' ');
  }
  scr.hide_cursor();
}

}  // namespace tvstart

// A small model of an ANSI terminal for tests of what the front end writes: it follows the
// cursor moves, SGR attributes, UTF-8 text, clears and scrolls the painter uses, so a test can
// look at the resulting cells instead of at escape sequences. Its size is 80 x 25 unless a test
// asks for another; ESC ( 0 and ESC ( B switch the line-drawing set on and off.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pc/base/cp437.h"

namespace terminal_test {

struct Cell {
  char32_t ch = U' ';
  std::string sgr = "0";      // the SGR parameters in force when the cell was written
  bool line_drawing = false;  // written in the line-drawing set
};

class TerminalModel {
 public:
  static constexpr int kMaxRows = 64, kMaxCols = 200;
  explicit TerminalModel(int rows = 25, int cols = 80)
      : rows_(rows), cols_(cols), bottom_(rows - 1) {}

  // Interprets bytes; returns false on a sequence the model does not know.
  bool write(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '(') {
        if (bytes[i + 2] != '0' && bytes[i + 2] != 'B') return false;
        line_drawing_ = bytes[i + 2] == '0';
        i += 3;
        continue;
      }
      if (bytes[i] == '\x1b') {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return false;
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        if (j >= bytes.size()) return false;
        if (!csi(bytes.substr(i + 2, j - i - 2), bytes[j])) return false;
        i = j + 1;
        continue;
      }
      char32_t c;
      const int n = pc::decode_utf8(bytes.substr(i), c);
      if (n <= 0) return false;
      if (c < 0x20) return false;  // a control code reached the terminal
      if (row_ < rows_ && col_ < cols_) {
        cells_[size_t(row_)][size_t(col_)] = Cell{c, sgr_, line_drawing_};
      }
      if (col_ < cols_ - 1) ++col_;  // automatic margins are off
      i += size_t(n);
    }
    return true;
  }

  const Cell& at(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }
  std::string row_text(int row) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) pc::append_utf8(s, cells_[size_t(row)][size_t(c)].ch);
    return s;
  }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return shape_; }

 private:
  // Parameter n of "a;b;c", or fallback when it is absent or empty.
  static int number(std::string_view s, size_t n, int fallback) {
    for (size_t i = 0; i < n; ++i) {
      const size_t semi = s.find(';');
      if (semi == std::string_view::npos) return fallback;
      s.remove_prefix(semi + 1);
    }
    s = s.substr(0, s.find(';'));
    if (s.empty()) return fallback;
    int value = 0;
    for (char c : s) value = value * 10 + (c - '0');
    return value;
  }

  bool csi(std::string_view params, char final) {
    if (params == "?25" && (final == 'h' || final == 'l')) {
      cursor_visible_ = final == 'h';
      return true;
    }
    if (!params.empty() && params.back() == ' ' && final == 'q') {
      shape_ = number(params.substr(0, params.size() - 1), 0, 0);
      return true;
    }
    switch (final) {
      case 'H':
        row_ = number(params, 0, 1) - 1;
        col_ = number(params, 1, 1) - 1;
        return true;
      case 'J':
        if (params != "2") return false;
        for (auto& r : cells_) r.fill(Cell{});
        return true;
      case 'm':
        sgr_ = std::string(params);
        return true;
      case 'r':
        top_ = number(params, 0, 1) - 1;
        bottom_ = number(params, 1, rows_) - 1;
        row_ = col_ = 0;
        return true;
      case 'S':
        for (int n = number(params, 0, 1); n > 0; --n) {
          for (int r = top_; r < bottom_; ++r) cells_[size_t(r)] = cells_[size_t(r + 1)];
          cells_[size_t(bottom_)].fill(Cell{U' ', sgr_});
        }
        return true;
      default:
        return false;
    }
  }

  int rows_, cols_;
  std::array<std::array<Cell, kMaxCols>, kMaxRows> cells_{};
  int row_ = 0, col_ = 0;
  int top_ = 0, bottom_;
  bool line_drawing_ = false;
  std::string sgr_ = "0";
  bool cursor_visible_ = true;
  int shape_ = 0;
};

}  // namespace terminal_test

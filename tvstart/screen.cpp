/*
 * Puts text, cell bytes and the cursor on the text screen and reads keys. Text goes character by
 * character through the BIOS and moves the cursor; attributes and direct characters go through
 * store into video memory and leave the cursor alone. Both routes rely on v_, which
 * read_video_state fills, so that call comes before any drawing. read_key keeps the key word that
 * upper_character works on later.
 */
#include "tvstart/screen.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "screen/hardware.h"

namespace tvstart {

namespace adapter = screen::adapter;

namespace {
constexpr uint8_t kCursorHidden = 0x20;
constexpr int kFrameWidth = 79;  // columns 0 to 78
}  // namespace

void Screen::read_video_state() {
  pc::Video& video = m_.video();
  // The switch comes first, so that the mode, columns and page read below are those in use.
  if (adapter::is_forty_column(video.mode())) video.set_mode(adapter::kColourTextMode);
  v_.mode = video.mode();
  v_.columns = video.columns();
  v_.page = video.active_page();
  v_.attribute = kNormal;
  v_.segment = adapter::video_segment(v_.mode);
  v_.status_port =
      adapter::status_port(m_.memory().read16(pc::addr::kBiosDataSeg, pc::addr::kCrtBasePort));
}

void Screen::clear(int top, int left, int bottom, int right) {
  // A scroll by 0 lines is the BIOS way to blank the whole window.
  m_.video().scroll_up(0, kNormal, uint8_t(top), uint8_t(left), uint8_t(bottom), uint8_t(right));
}

void Screen::draw_frame() {
  clear_whole_screen();
  put_cursor(0, 0);
  auto row = [&](int r, uint8_t left, uint8_t fill, uint8_t right) {
    // Edge, 77 fill characters and edge take columns 0 to 78; column 79 stays blank.
    write_box_line(r, 0, left, std::string(kFrameWidth - 2, char(fill)), kFrameWidth - 2, right);
  };
  using namespace glyph;
  row(0, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  row(1, kDoubleVertical, ' ', kDoubleVertical);
  row(2, kDoubleRightJoin, kDoubleHorizontal, kDoubleLeftJoin);
  for (int r = 3; r <= 23; ++r) row(r, kDoubleVertical, ' ', kDoubleVertical);
  row(24, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
}

void Screen::write_text(int row, int column, const char* text) {
  pc::Video& video = m_.video();
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    // Wrapping waits for the next character, so a line feed right after column 79 moves down one
    // row, not two.
    if (column >= kColumns) {
      ++row;
      column = 0;
    }
    if (row >= kRows) break;
    video.set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
    video.write_char_attr(v_.page, uint8_t(*c), v_.attribute, 1);
    ++column;
  }
  // Text ending in column 79 leaves the cursor at the start of the next row, but after row 24 it
  // stays on the last cell.
  if (column >= kColumns) {
    ++row;
    column = 0;
  }
  if (row < kRows) video.set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
}

void Screen::write_box_line(int row, int column, uint8_t left, std::string_view inner, int width,
                            uint8_t right) {
  std::string line(1, char(left));
  line.append(inner.substr(0, size_t(width)));
  // The 1 counts the left edge: width 5 with "AB" gives the edge, AB and three blanks, then the
  // right edge.
  line.resize(size_t(width) + 1, ' ');
  line += char(right);
  write_text(row, column, line.c_str());
}

void Screen::write_char(int row, int column, char c) {
  const char s[2] = {c, 0};
  write_text(row, column, s);
}

uint8_t* Screen::cell(int row, int column) {
  return m_.memory().at(v_.segment, screen::cell_offset(row + 1, column + 1));
}

// On a colour adapter each byte waits for the start of a horizontal retrace, so that writing
// into video memory does not show as snow. Nothing is stored beyond the screen's last cell.
template <class ByteAt>
void Screen::store(int row, int column, int n, bool attribute, ByteAt byte_at) {
  const int first = row * kColumns + column;
  // A run passing column 79 goes on in the next row; 10 cells from row 24, column 75 are cut to 5.
  n = std::min(n, screen::kCells - first);
  // A start past the last cell makes n negative, and the cast below would turn -1 into 65535.
  if (n <= 0) return;
  screen::store_cells(m_, v_.segment, v_.status_port,
                      uint16_t(screen::cell_offset(row + 1, column + 1) + (attribute ? 1 : 0)),
                      uint16_t(n), v_.segment != pc::addr::kMonoVideoSeg, byte_at);
}

void Screen::set_attributes(int row, int column, int n, uint8_t attribute) {
  store(row, column, n, true, [attribute](uint16_t) { return attribute; });
}

void Screen::set_characters(int row, int column, int n, uint8_t ch) {
  store(row, column, n, false, [ch](uint16_t) { return ch; });
}

void Screen::write_direct(int row, int column, const char* text, int count) {
  const int n = count < 0 ? int(std::strlen(text)) : count;
  store(row, column, n, false, [text](uint16_t i) { return uint8_t(text[i]); });
}

SavedCells Screen::save(int top, int left, int bottom, int right) {
  SavedCells s{top, left, bottom, right, {}};
  for (int r = top; r <= bottom; ++r) {
    const uint8_t* from = cell(r, left);
    s.bytes.insert(s.bytes.end(), from, from + (right - left + 1) * 2);
  }
  return s;
}

void Screen::restore(const SavedCells& s, int last_row) {
  // With rows 5 to 9 saved, last_row 6 puts back rows 5 and 6 only; it must not exceed s.bottom,
  // where the saved bytes end.
  const int bottom = last_row < 0 ? s.bottom : last_row;
  const size_t width = size_t(s.right - s.left + 1) * 2;
  for (int r = s.top; r <= bottom; ++r) {
    std::memcpy(cell(r, s.left), s.bytes.data() + size_t(r - s.top) * width, width);
  }
}

uint16_t Screen::read_key() {
  last_key_ = m_.read_key();
  return last_key_;
}

char Screen::upper_character() const {
  return char(std::toupper(static_cast<unsigned char>(last_key_ & 0xFF)));
}

void Screen::flush_keyboard() {
  screen::flush_keyboard(m_);
}

void Screen::hide_cursor() {
  m_.video().set_cursor_type(kCursorHidden, 0);
}

void Screen::normal_cursor() {
  screen::set_cursor_lines(m_.video(), screen::CursorShape::kUnderline, is_mono());
  // A caller with its own position must call put_cursor afterwards; block_cursor leaves the
  // position alone.
  put_cursor(0, 0);
}

void Screen::block_cursor() {
  screen::set_cursor_lines(m_.video(), screen::CursorShape::kBlock, is_mono());
}

void Screen::put_cursor(int row, int column) {
  m_.video().set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
}

}  // namespace tvstart

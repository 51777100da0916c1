#include "tvstart/screen.h"

#include <cctype>
#include <cstring>

namespace tvstart {

namespace {
constexpr uint8_t kCursorHidden = 0x20;
constexpr uint8_t kMonoNormalStart = 0x0B, kMonoNormalEnd = 0x0C;
constexpr uint8_t kColourNormalStart = 0x06, kColourNormalEnd = 0x07;
constexpr uint8_t kBlockStart = 0x01;
constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonoMode = 7;
constexpr uint16_t kStatusPortLowBits = 0x000A;  // the status port: CRT base with low bits Ah
constexpr int kFrameWidth = 79;                  // columns 0 to 78
}  // namespace

void Screen::read_video_state() {
  pc::Video& video = m_.video();
  if (video.mode() <= 1) video.set_mode(kColourTextMode);
  v_.mode = video.mode();
  v_.columns = video.columns();
  v_.page = video.active_page();
  v_.attribute = kNormal;
  v_.segment = v_.mode == kMonoMode ? pc::addr::kMonoVideoSeg : pc::addr::kColourVideoSeg;
  const uint16_t crt = m_.memory().read16(pc::addr::kBiosDataSeg, pc::addr::kCrtBasePort);
  v_.status_port = uint16_t((crt & 0xFFF0) | kStatusPortLowBits);
}

void Screen::clear(int top, int left, int bottom, int right) {
  m_.video().scroll_up(0, kNormal, uint8_t(top), uint8_t(left), uint8_t(bottom), uint8_t(right));
}

void Screen::draw_frame() {
  clear_whole_screen();
  put_cursor(0, 0);
  auto row = [&](int r, uint8_t left, uint8_t fill, uint8_t right) {
    char line[kFrameWidth + 1];
    line[0] = char(left);
    std::memset(line + 1, fill, kFrameWidth - 2);
    line[kFrameWidth - 1] = char(right);
    line[kFrameWidth] = 0;
    write_text(r, 0, line);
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
    if (column >= kColumns) {
      ++row;
      column = 0;
    }
    if (row >= kRows) break;
    video.set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
    video.write_char_attr(v_.page, uint8_t(*c), v_.attribute, 1);
    ++column;
  }
  if (column >= kColumns) {
    ++row;
    column = 0;
  }
  if (row < kRows) video.set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
}

void Screen::write_char(int row, int column, char c) {
  const char s[2] = {c, 0};
  write_text(row, column, s);
}

uint8_t* Screen::cell(int row, int column) {
  return m_.memory().at(v_.segment, uint16_t(row * kColumns * 2 + column * 2));
}

// On a colour adapter each byte waits for the start of a horizontal retrace, so that writing
// into video memory does not show as snow.
void Screen::wait_for_retrace() {
  if (v_.segment == pc::addr::kMonoVideoSeg) return;
  pc::wait_for_retrace(m_, v_.status_port);
}

void Screen::set_attributes(int row, int column, int n, uint8_t attribute) {
  uint8_t* c = cell(row, column);
  for (int i = 0; i < n && row * kColumns + column + i < kRows * kColumns; ++i) {
    wait_for_retrace();
    c[i * 2 + 1] = attribute;
  }
}

void Screen::set_characters(int row, int column, int n, uint8_t ch) {
  uint8_t* c = cell(row, column);
  for (int i = 0; i < n && row * kColumns + column + i < kRows * kColumns; ++i) {
    wait_for_retrace();
    c[i * 2] = ch;
  }
}

void Screen::write_direct(int row, int column, const char* text, int count) {
  uint8_t* c = cell(row, column);
  for (int i = 0;
       (count < 0 ? text[i] != 0 : i < count) && row * kColumns + column + i < kRows * kColumns;
       ++i) {
    wait_for_retrace();
    c[i * 2] = uint8_t(text[i]);
  }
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
  uint16_t waiting = 0;
  while (m_.key_waiting(waiting)) m_.read_key();
}

void Screen::hide_cursor() {
  m_.video().set_cursor_type(kCursorHidden, 0);
}

void Screen::normal_cursor() {
  if (is_mono()) {
    m_.video().set_cursor_type(kMonoNormalStart, kMonoNormalEnd);
  } else {
    m_.video().set_cursor_type(kColourNormalStart, kColourNormalEnd);
  }
  put_cursor(0, 0);
}

void Screen::block_cursor() {
  m_.video().set_cursor_type(kBlockStart, is_mono() ? kMonoNormalEnd : kColourNormalEnd);
}

void Screen::put_cursor(int row, int column) {
  m_.video().set_cursor_position(v_.page, uint8_t(row), uint8_t(column));
}

}  // namespace tvstart

// The text window, the output position and character output with the current attribute.
#include "screen/display.h"

namespace screen {

void Screen::set_text_window(int top, int left, int bottom, int right) {
  state_.window = TextWindow{uint8_t(top), uint8_t(left), uint8_t(bottom), uint8_t(right)};
}

void Screen::go_to(int row, int column) {
  const TextWindow& w = state_.window;
  int r = w.top + row - 1;
  int c = w.left + column - 1;
  if (r > w.bottom) r = w.top;
  if (c > w.right) c = w.right;
  // Positions before the screen's first row or column are kept on the screen.
  if (r < 1) r = 1;
  if (c < 1) c = 1;
  if (!state_.initialising) set_cursor_position(r, c);
  state_.output_position = cell_offset(r, c);
}

void Screen::put_character(uint8_t ch) {
  if (ch > kLastControlCode) {
    video_byte(state_.output_position) = ch;
    video_byte(uint16_t(state_.output_position + 1)) = state_.attribute;
    state_.output_position = uint16_t(state_.output_position + kCellBytes);
  } else if (ch == kLineFeed) {
    state_.output_position =
        uint16_t(state_.output_position + kRowBytes - state_.output_position % kRowBytes);
  } else if (ch == kBackspace) {
    state_.output_position = uint16_t(state_.output_position - kCellBytes);
  }
}

void Screen::write_string(const char* text) {
  for (; *text != 0; ++text) put_character(uint8_t(*text));
}

void Screen::write_normal_string(const char* text) {
  const uint8_t saved = state_.attribute;
  use_class(ColourClass::kNormal);
  write_string(text);
  state_.attribute = saved;
}

void Screen::echo_character(uint8_t ch) {
  const uint8_t saved = state_.attribute;
  use_class(ColourClass::kNormal);
  put_character(ch);
  state_.attribute = saved;
}

void Screen::clear_text_window() {
  use_class(ColourClass::kNormal);
  scroll_window_down(0);
  go_to(1, 1);
}

void Screen::blank_text_window() {
  // The foreground takes the background colour: text written in this attribute is invisible.
  const uint8_t normal = attribute_of(ColourClass::kNormal);
  state_.attribute = uint8_t((normal & 0xF0) + (normal >> 4));
  scroll_window_down(0);
  go_to(1, 1);
}

}  // namespace screen

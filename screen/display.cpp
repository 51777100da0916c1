// The display set-up at start-up, the reset at exit, the BIOS video services, the cursor, the
// border and display blanking.
#include "screen/display.h"

namespace screen {

Screen::Screen(pc::Machine& machine)
    : machine_(machine),
      main_template_(main_screen_template()),
      status_template_(status_screen_template()) {}

// Run this before anything that uses the ports, the video segment or the colour classes.
void Screen::set_up_display(const ColourTable& mono_table, const ColourTable& colour_table) {
  const uint8_t mode = read_video_mode();
  if (adapter::is_forty_column(mode)) {
    set_video_mode(adapter::kColourTextMode);
    // Only the columns and page are read again; a second read_video_mode would replace the entry
    // mode that reset_at_exit needs to restore 40 columns.
    state_.columns = machine_.video().columns();
    state_.active_page = machine_.video().active_page();
  }
  pc::Memory& mem = machine_.memory();
  // Read after any mode change, so that the value unblank_display later writes back belongs to the
  // mode now in use.
  state_.mode_register = mem.read8(pc::addr::kBiosDataSeg, pc::addr::kModeRegister);
  const uint16_t crt_base = mem.read16(pc::addr::kBiosDataSeg, pc::addr::kCrtBasePort);
  state_.mode_control_port = adapter::mode_control_port(crt_base);
  state_.colour_select_port =
      uint16_t(state_.mode_control_port + adapter::kColourSelectFromModeControl);
  state_.status_port = adapter::status_port(crt_base);
  const bool mono = state_.entry_mode == adapter::kMonoMode;
  state_.video_segment = adapter::video_segment(state_.entry_mode);
  state_.colour_class = mono ? mono_table : colour_table;
  state_.window = kFullScreen;
}

// The order matters: go_to counts from the window, the underline cursor is placed at the output
// position, and the scroll fills with the current attribute. The mode comes last because setting
// it replaces the screen.
void Screen::reset_at_exit() {
  state_.window = kFullScreen;
  go_to(1, 1);
  state_.attribute = kPlainAttribute;
  cursor_shape(CursorShape::kUnderline);
  scroll_window_down(0);
  if (adapter::is_forty_column(state_.entry_mode)) {
    set_video_mode(state_.entry_mode);
  }
}

uint8_t Screen::read_video_mode() {
  pc::Video& video = machine_.video();
  const uint8_t mode = video.mode();
  state_.entry_mode = mode;
  state_.columns = video.columns();
  state_.active_page = video.active_page();
  const bool text_mode = mode < adapter::kFirstGraphicsMode || mode == adapter::kMonoMode;
  state_.attribute = text_mode ? kPlainAttribute : 0x00;
  return mode;
}

void Screen::set_video_mode(uint8_t mode) {
  machine_.video().set_mode(mode);
}

// The BIOS counts from 0, so (1, 1) is sent as (0, 0). Row or column 0 would wrap to 255 in the
// byte.
void Screen::set_cursor_position(int row, int column) {
  machine_.video().set_cursor_position(state_.active_page, uint8_t(row - 1), uint8_t(column - 1));
}

void Screen::scroll_up(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  machine_.video().scroll_up(lines, state_.attribute, top, left, bottom, right);
}

void Screen::scroll_down(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  machine_.video().scroll_down(lines, state_.attribute, top, left, bottom, right);
}

// The window's corners are 1-based and inclusive, so each is lowered by one for the 0-based
// scroll.
void Screen::scroll_window_up(uint8_t lines) {
  const TextWindow& w = state_.window;
  scroll_up(lines, uint8_t(w.top - 1), uint8_t(w.left - 1), uint8_t(w.bottom - 1),
            uint8_t(w.right - 1));
}

void Screen::scroll_window_down(uint8_t lines) {
  const TextWindow& w = state_.window;
  scroll_down(lines, uint8_t(w.top - 1), uint8_t(w.left - 1), uint8_t(w.bottom - 1),
              uint8_t(w.right - 1));
}

void Screen::ring_bell() {
  machine_.video().teletype(0x07);
}

// Only the enable bit is dropped from the saved register value; unblank_display writes that value
// back whole. Both do nothing on any other port, so callers need not check the adapter.
void Screen::blank_display() {
  if (state_.mode_control_port != adapter::kColourModeControlPort) return;
  machine_.out8(state_.mode_control_port, uint8_t(state_.mode_register & ~adapter::kVideoEnable));
}

void Screen::unblank_display() {
  if (state_.mode_control_port != adapter::kColourModeControlPort) return;
  machine_.out8(state_.mode_control_port, state_.mode_register);
}

void Screen::set_border_colour() {
  // The background is bits 4 to 6 of the attribute; the mask drops bit 7. For example, 9Fh shifts
  // to 9 and is masked to 1.
  const uint8_t background = uint8_t((attribute_of(ColourClass::kNormal) >> 4) & 0x07);
  machine_.out8(state_.colour_select_port, background);
}

void Screen::set_border_black() {
  machine_.out8(state_.colour_select_port, 0);
}

// Hiding changes only the cursor's type. The underline also moves the hardware cursor to where the
// next character will be written, which matters after direct writes to video memory. Other shapes
// leave its position alone.
void Screen::cursor_shape(CursorShape shape) {
  pc::Video& video = machine_.video();
  if (shape == CursorShape::kHidden) {
    video.set_cursor_type(adapter::kCursorOffStart, adapter::kCursorOffEnd);
    return;
  }
  if (shape == CursorShape::kUnderline) {
    // The byte offset becomes a 0-based row and column: with 160 bytes to a row and 2 to a cell,
    // offset 490 gives row 3 and column 5.
    const uint16_t pos = state_.output_position;
    video.set_cursor_position(state_.active_page, uint8_t(pos / kRowBytes),
                              uint8_t((pos % kRowBytes) / kCellBytes));
  }
  set_cursor_lines(video, shape, state_.entry_mode == adapter::kMonoMode);
}

}  // namespace screen

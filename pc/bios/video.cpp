/*
 * Carries out the text-mode video services on the machine's own memory: mode, columns, page size
 * and cursors lie in the BIOS data area and the characters in video memory, so a program that
 * writes there directly changes what these methods work with. set_mode, also reached through
 * reset, has to come first, because the other methods read the columns and page size it stores.
 * Output goes to the cells found by page_cells, at the stored cursor. view gathers the state
 * needed to draw the screen; mode control, border, bell and scroll count are kept in the object.
 */
#include "pc/bios/video.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {
constexpr uint8_t kVideoEnable = 0x08;
constexpr uint8_t kBlinkEnable = 0x20;
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint8_t kCursorOff = 0x20;

// Each value has the video-enable and blink bits set, so after a mode set view() reports the
// picture as on and blinking as enabled.
uint8_t mode_register_for(uint8_t mode) {
  switch (mode) {
    case 0:
      return 0x2C;
    case 1:
      return 0x28;
    case 2:
      return 0x2D;
    case 7:
      return 0x29;
    default:
      return 0x29;
  }
}
}  // namespace

Video::Video(Memory& mem) : mem_(mem) {}

void Video::reset(uint8_t entry_mode) {
  set_mode(entry_mode);
}

uint8_t* Video::page_cells(uint8_t page) const {
  uint16_t page_size = mem_.read16(addr::kBiosDataSeg, addr::kVideoPageSize);
  // The monochrome screen has a single page, so any page number means page 0 there. Elsewhere page
  // 2 of an 80-column mode starts at 2 * 1000h = 2000h.
  if (is_mono()) page = 0;
  return mem_.at(segment(), uint16_t(page * page_size));
}

void Video::set_mode(uint8_t mode) {
  const bool mono = (mode == 7);
  const uint8_t cols = (mode <= 1) ? 40 : 80;
  const uint16_t page_size = (mode <= 1) ? 0x0800 : 0x1000;
  mem_.write8(addr::kBiosDataSeg, addr::kVideoMode, mode);
  mem_.write16(addr::kBiosDataSeg, addr::kVideoColumns, cols);
  mem_.write16(addr::kBiosDataSeg, addr::kVideoPageSize, page_size);
  mem_.write16(addr::kBiosDataSeg, addr::kVideoPageStart, 0);
  for (int p = 0; p < 8; ++p)
    mem_.write16(addr::kBiosDataSeg, uint16_t(addr::kCursorPositions + 2 * p), 0);
  // The start line is in the high byte and the end line in the low one: 11 to 12 in monochrome, 6
  // to 7 otherwise, a thin underline that view() does not count as a block.
  mem_.write16(addr::kBiosDataSeg, addr::kCursorType, mono ? 0x0B0C : 0x0607);
  mem_.write8(addr::kBiosDataSeg, addr::kActivePage, 0);
  mem_.write16(addr::kBiosDataSeg, addr::kCrtBasePort, mono ? kMonoCrtBase : kColourCrtBase);
  const uint8_t reg = mode_register_for(mode);
  mem_.write8(addr::kBiosDataSeg, addr::kModeRegister, reg);
  mem_.write8(addr::kBiosDataSeg, addr::kPaletteRegister, mono ? 0 : 0x30);
  mem_.write8(addr::kBiosDataSeg, addr::kRows, kScreenRows - 1);
  mode_control_ = reg;
  uint8_t* cells = mem_.at(segment(), 0);
  const size_t bytes = mono ? 0x1000 : 0x4000;  // every page of the adapter
  // Two bytes to a cell, a space with attribute 07h. 4000h bytes cover eight 40-column pages of
  // 800h or four 80-column pages of 1000h.
  for (size_t i = 0; i < bytes; i += 2) store16(cells + i, kBlankCell);
}

uint8_t Video::mode() const {
  return mem_.read8(addr::kBiosDataSeg, addr::kVideoMode);
}
uint8_t Video::columns() const {
  return uint8_t(mem_.read16(addr::kBiosDataSeg, addr::kVideoColumns));
}
uint8_t Video::active_page() const {
  return mem_.read8(addr::kBiosDataSeg, addr::kActivePage);
}

uint16_t Video::segment() const {
  return is_mono() ? addr::kMonoVideoSeg : addr::kColourVideoSeg;
}

void Video::set_cursor_type(uint8_t start, uint8_t end) {
  mem_.write16(addr::kBiosDataSeg, addr::kCursorType, uint16_t((start << 8) | end));
}

void Video::set_cursor_position(uint8_t page, uint8_t row, uint8_t col) {
  // The BIOS data area has room for eight cursors, so a write for a higher page is ignored.
  // cursor_position masks the number instead: page 9 reads the cursor of page 1.
  if (page > 7) return;
  mem_.write16(addr::kBiosDataSeg, uint16_t(addr::kCursorPositions + 2 * page),
               uint16_t((row << 8) | col));
}

void Video::cursor_position(uint8_t page, uint8_t& row, uint8_t& col) const {
  uint16_t v = mem_.read16(addr::kBiosDataSeg, uint16_t(addr::kCursorPositions + 2 * (page & 7)));
  row = uint8_t(v >> 8);
  col = uint8_t(v);
}

namespace {
struct Rect {
  int top, left, bottom, right;
};

// Top and left come from unsigned bytes and need no lower limit. A rectangle wholly off the screen
// fails: with 80 columns, left 90 meets a right edge of at most 79.
bool clip(Rect& r, int cols) {
  r.bottom = std::min(r.bottom, kScreenRows - 1);
  r.right = std::min(r.right, cols - 1);
  return r.top <= r.bottom && r.left <= r.right;
}
}  // namespace

// Moves the rows of a rectangle up (or down) by `lines` and fills the rows it frees; 0 lines, or
// as many as the rectangle has, clears it. The rows are walked from the edge they move towards,
// so that each row is read before it is overwritten.
void Video::scroll(bool up, uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) {
  Rect r{top, left, bottom, right};
  const int cols = columns();
  if (!clip(r, cols)) return;
  const int height = r.bottom - r.top + 1;
  // With 5 rows and 2 lines, three rows move and two are blanked. When n equals the height the
  // moving loop does not run and the whole rectangle is blanked.
  const int n = (lines == 0 || lines >= height) ? height : lines;
  const size_t width = size_t(r.right - r.left + 1) * 2;
  const ptrdiff_t step = up ? cols * 2 : -cols * 2;  // from one row to the next one written
  uint8_t* row = page_cells(active_page()) + ((up ? r.top : r.bottom) * cols + r.left) * 2;
  // The source lies n rows further along the walk, so the sign of step serves both directions. The
  // loop leaves row at the first freed row, where the filling loop takes over.
  for (int i = n; i < height; ++i, row += step) std::memmove(row, row + n * step, width);
  const uint16_t blank = uint16_t(' ' | fill << 8);
  for (int i = 0; i < n; ++i, row += step) {
    for (size_t k = 0; k < width; k += 2) store16(row + k, blank);
  }
}

void Video::scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right) {
  scroll(true, lines, fill, top, left, bottom, right);
}

void Video::scroll_down(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                        uint8_t right) {
  scroll(false, lines, fill, top, left, bottom, right);
}

void Video::write_char_attr(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count) {
  uint8_t row, col;
  cursor_position(page, row, col);
  uint8_t* cells = page_cells(page);
  const int cols = columns();
  // Runs on over the line end and stops at the end of the screen; the cursor stays where it is.
  // With 80 columns, row 1, column 78 and count 4, it writes cells 158 to 161, the last two on row
  // 2.
  for (int at = row * cols + col, end = std::min(at + count, kScreenRows * cols); at < end; ++at) {
    cells[at * 2] = ch;
    cells[at * 2 + 1] = attribute;
  }
}

void Video::teletype(uint8_t ch) {
  const uint8_t page = active_page();
  const int cols = columns();
  uint8_t row, col;
  cursor_position(page, row, col);
  uint8_t* cells = page_cells(page);
  switch (ch) {
    case 0x07:
      // Only notes the bell and returns, as the cursor does not move. take_bell fetches the note
      // and clears it, so several bells between two calls count as one.
      bell_ = true;
      return;
    case 0x08:
      // Backspace moves the cursor without erasing, and stops at column 0 instead of going back to
      // the line above.
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default:
      // Writes the character byte alone, so the cell keeps its attribute. The test is needed
      // because a program can place the cursor outside the screen, where nothing must be written.
      if (row < kScreenRows && col < cols) cells[(row * cols + col) * 2] = ch;
      if (++col >= cols) {
        col = 0;
        ++row;
      }
  }
  if (row >= kScreenRows) {
    // The new bottom line takes the attribute of the cell the cursor stood on.
    const uint8_t fill = cells[((kScreenRows - 1) * cols + col) * 2 + 1];
    scroll_up(1, fill, 0, 0, kScreenRows - 1, uint8_t(cols - 1));
    // view() passes this count on, so its reader can tell how many lines have scrolled since an
    // earlier view.
    ++teletype_scrolls_;
    row = kScreenRows - 1;
  }
  set_cursor_position(page, row, col);
}

bool Video::take_bell() {
  bool b = bell_;
  bell_ = false;
  return b;
}

void Video::port_write(uint16_t port, uint8_t value) {
  // Ports are taken relative to the base of the adapter in use, so writes meant for the other
  // adapter have no effect.
  const uint16_t base = is_mono() ? kMonoCrtBase : kColourCrtBase;
  if (port == base + kModeControlOffset) {
    // Changes the object's copy alone; the mode register byte in the BIOS data area stays as it
    // was.
    mode_control_ = value;
  } else if (port == base + kModeControlOffset + 1) {
    border_ = value & 0x0F;
  }
}

ScreenView Video::view() const {
  ScreenView v;
  v.mono = is_mono();
  v.cells = page_cells(active_page());
  v.enabled = (mode_control_ & kVideoEnable) != 0;
  v.blink = (mode_control_ & kBlinkEnable) != 0;
  uint8_t row, col;
  cursor_position(active_page(), row, col);
  v.cursor_row = row;
  v.cursor_col = col;
  const uint16_t type = mem_.read16(addr::kBiosDataSeg, addr::kCursorType);
  const uint8_t start = uint8_t(type >> 8), end = uint8_t(type);
  // Hidden when the start line has bit 20h or lies below the end line. 0607h shows a cursor with a
  // difference of 1, no block; 0007h has a difference of 7 and is one.
  v.cursor_visible = (start & kCursorOff) == 0 && (start & 0x1F) <= (end & 0x1F);
  v.cursor_block = v.cursor_visible && (end & 0x1F) - (start & 0x1F) >= 3;
  v.teletype_scrolls = teletype_scrolls_;
  return v;
}

}  // namespace pc

// The video adapter: mode, pages, cursor, the CRT ports and the BIOS video service (int 10h).
// Text memory lives in the machine's memory block at B000h (mode 7) or B800h (other modes).
#pragma once

#include <cstdint>

#include "pc/bios/memory.h"

namespace pc {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenBytes = kScreenRows * kScreenCols * 2;  // 4000

// What a front end needs to show the screen.
struct ScreenView {
  const uint8_t* cells = nullptr;      // 4000 bytes: character, attribute, row by row
  bool mono = false;                   // monochrome adapter (mode 7)
  bool enabled = true;                 // video signal on (mode-control bit 08h)
  bool blink = true;                   // attribute bit 7 blinks (else bright background)
  int cursor_row = 0, cursor_col = 0;  // 0-based
  bool cursor_visible = true;
  bool cursor_block = false;
  // How many times teletype output has scrolled the whole screen up by a line since the
  // machine started (a line feed on the last row). After a child process the front end keeps
  // what the child wrote on the terminal and scrolls it with these.
  uint32_t teletype_scrolls = 0;
};

class Video {
 public:
  static constexpr uint16_t kMonoCrtBase = 0x3B4;
  static constexpr uint16_t kColourCrtBase = 0x3D4;
  static constexpr uint16_t kModeControlOffset = 4;  // 3B8h / 3D8h from the CRT base
  static constexpr uint16_t kStatusOffset = 6;       // 3BAh / 3DAh from the CRT base
  static constexpr uint8_t kStatusRetrace = 0x09;    // display enable off and vertical retrace
  static constexpr uint8_t kStatusHorizontalRetrace = 0x01;  // display enable off

  explicit Video(Memory& mem);

  // Puts the adapter in its power-on state for the given BIOS mode (3 colour, 7 monochrome, or
  // any other mode number the machine was told to start in).
  void reset(uint8_t entry_mode);

  // int 10h, 00h: set mode (clears the screen, homes the cursor).
  void set_mode(uint8_t mode);
  // int 10h, 0Fh.
  uint8_t mode() const;
  uint8_t columns() const;
  uint8_t active_page() const;
  // int 10h, 01h: cursor start and end lines (bit 20h of start hides the cursor).
  void set_cursor_type(uint8_t start, uint8_t end);
  // int 10h, 02h and 03h; row and column 0-based.
  void set_cursor_position(uint8_t page, uint8_t row, uint8_t col);
  void cursor_position(uint8_t page, uint8_t& row, uint8_t& col) const;
  // int 10h, 06h and 07h: scroll a rectangle up or down by `lines` (0 clears it) with `fill`.
  void scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right);
  void scroll_down(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right);
  // int 10h, 09h: writes the character with the attribute `count` times from the cursor on the
  // page, along the row and on into the next rows; the cursor stays where it is.
  void write_char_attr(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count);
  // int 10h, 0Eh: teletype output on the active page (bell, backspace, CR, LF with scrolling).
  void teletype(uint8_t ch);

  // The CRT ports: mode control (3B8h/3D8h), colour select (3B9h/3D9h), status (3BAh/3DAh).
  // Reads are always inlined: a program polls the status port before every character it stores.
  [[gnu::always_inline]] bool owns_port(uint16_t port) const {
    return (port >= kMonoCrtBase + kModeControlOffset && port <= kMonoCrtBase + kStatusOffset) ||
           (port >= kColourCrtBase + kModeControlOffset && port <= kColourCrtBase + kStatusOffset);
  }
  void port_write(uint16_t port, uint8_t value);
  [[gnu::always_inline]] uint8_t port_read(uint16_t port) {
    return is_status_port(port) ? read_status() : 0xFF;
  }
  // The status port of either adapter (3BAh, 3DAh) answers, whichever is in use.
  [[gnu::always_inline]] static bool is_status_port(uint16_t port) {
    return port == kMonoCrtBase + kStatusOffset || port == kColourCrtBase + kStatusOffset;
  }
  // The retrace bits change on every read (set on odd reads), so waiting loops end at once.
  [[gnu::always_inline]] uint8_t read_status() {
    ++status_reads_;
    return uint8_t(0xF0 | ((status_reads_ & 1) != 0 ? kStatusRetrace : 0));
  }
  // How many times the status port has been read.
  uint32_t status_reads() const { return status_reads_; }

  uint16_t segment() const;  // of the current mode
  bool is_mono() const { return mode() == 7; }
  uint8_t border() const { return border_; }
  // Set whenever the bell is rung through teletype output; the front end takes it.
  bool take_bell();

  ScreenView view() const;

 private:
  uint8_t* page_cells(uint8_t page) const;
  void scroll(bool up, uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  Memory& mem_;
  uint8_t border_ = 0;
  uint8_t mode_control_ = 0x29;  // the hardware register, as last written
  uint32_t status_reads_ = 0;
  bool bell_ = false;
  uint32_t teletype_scrolls_ = 0;  // lines scrolled up by teletype output so far
};

}  // namespace pc

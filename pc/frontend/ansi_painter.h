// Brings a terminal's picture up to date with the machine's screen: a pure function of what
// the terminal shows (a shadow copy) and the screen, giving the bytes to write in one go.
//
// Output is plain ANSI: cursor moves (CUP), colour changes (SGR) only where the attribute
// changes, UTF-8 text (code page 437 through pc/base/cp437.h). Only the changed span of
// each row is written. Colours: the PC's IRGB attribute has blue in bit 0, ANSI red in bit 0,
// so bits 0 and 2 swap; intensity selects SGR 90-97 and 100-107; bit 7 blinks (SGR 5) unless
// the program chose bright backgrounds. On a terminal with eight colours (the Linux console)
// bold gives bright foregrounds and blink bright backgrounds. Monochrome attributes become
// normal, bright (bold), underline (attr & 07h == 01h), reverse (70h) and invisible (attr &
// 77h == 00h) in the terminal's own colours. A disabled display (video signal off) shows blank.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/bios/video.h"

namespace pc {

class AnsiPainter {
 public:
  // A program that rewrites at least this many cells after a child process has repainted its
  // screen: the child's output is given up and every cell is drawn.
  static constexpr int kRepaintCells = kScreenRows * kScreenCols / 2;

  explicit AnsiPainter(bool eight_colours = false) : eight_colours_(eight_colours) {}

  // The bytes that make the terminal show the view.
  std::string paint(const ScreenView& view);
  // The terminal's picture is unknown (start, resize, after a suspend): the next paint clears
  // it and draws every cell.
  void invalidate();
  // A child process has written on the terminal. Its output stays: the next paints draw only
  // the cells where the screen differs from `view` (the screen as it was when the child ran),
  // scroll the terminal with the screen's teletype scrolls, and draw everything again once the
  // program repaints most of its screen.
  void keep_foreign(const ScreenView& view);
  bool keeping_foreign() const { return foreign_; }

  // The SGR sequence for an attribute.
  static std::string sgr(uint8_t attr, bool mono, bool blink, bool eight_colours);

 private:
  void scroll_foreign(std::string& out, int lines, bool mono);
  std::array<uint16_t, kScreenRows * kScreenCols> shadow_{};  // character | attribute << 8
  bool eight_colours_;
  bool valid_ = false;
  bool foreign_ = false;
  uint32_t scrolls_seen_ = 0;
  int cursor_row_ = -1, cursor_col_ = -1;  // where the terminal's cursor is, -1 unknown
  int cursor_shown_ = -1;                  // 1 shown, 0 hidden, -1 unknown
  int cursor_shape_ = -1;                  // DECSCUSR value, -1 unknown
};

}  // namespace pc

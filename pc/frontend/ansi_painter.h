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
//
// The terminal's abilities: one with fewer than eight colours gets every attribute as a
// monochrome one; one whose character set is not UTF-8 gets the code page's lines, corners and
// shades from its line-drawing set (terminfo's smacs, rmacs and acsc) and ASCII stand-ins for
// the rest. Where the screen goes: at an offset (centred on a larger terminal), and on a terminal
// of 24 rows with one row folded away (pc/frontend/screen_fit.h chooses it).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/bios/video.h"

namespace pc {

// What the terminal can show.
struct TerminalTraits {
  bool eight_colours = false;                     // the Linux console: bold for bright colours
  bool colours = true;                            // false: fewer than eight colours
  bool utf8 = true;                               // the locale's character set is UTF-8
  std::string line_drawing_on, line_drawing_off;  // smacs and rmacs; empty when it has none
  std::string line_drawing_chars;  // acsc: pairs of a VT100 character and the terminal's own
};

// Where the screen's rows and columns go on the terminal.
struct Placement {
  int top = 0, left = 0;  // the terminal's row and column of the screen's first cell
  int fold = -1;          // a screen row that is not shown (the rows below move up), or -1
  bool operator==(const Placement&) const = default;
};

class AnsiPainter {
 public:
  // A program that rewrites at least this many cells after a child process has repainted its
  // screen: the child's output is given up and every cell is drawn.
  static constexpr int kRepaintCells = kScreenRows * kScreenCols / 2;

  explicit AnsiPainter(const TerminalTraits& traits = {});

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
  // Where the screen goes; a new placement paints everything anew.
  void place(const Placement& p);
  const Placement& placement() const { return place_; }
  // The terminal's row of a screen row (the folded row has none: -1).
  int terminal_row(int row) const;

  // The SGR sequence for an attribute.
  static std::string sgr(uint8_t attr, bool mono, bool blink, bool eight_colours);
  // The attribute a colour attribute becomes on a terminal without colours: bright stays
  // bright, a background lighter than the foreground is reverse video.
  static uint8_t monochrome(uint8_t attr);

 private:
  void scroll_foreign(std::string& out, int lines, bool mono);
  void move_to(std::string& out, int row, int col) const;
  TerminalTraits traits_;
  std::array<std::string, 256> glyphs_;   // what each code is written as
  std::array<bool, 256> line_drawing_{};  // written in the line-drawing set
  Placement place_;
  std::array<uint16_t, kScreenRows * kScreenCols> shadow_{};  // character | attribute << 8
  bool valid_ = false;
  bool foreign_ = false;
  uint32_t scrolls_seen_ = 0;
  int cursor_row_ = -1, cursor_col_ = -1;  // where the terminal's cursor is, -1 unknown
  int cursor_shown_ = -1;                  // 1 shown, 0 hidden, -1 unknown
  int cursor_shape_ = -1;                  // DECSCUSR value, -1 unknown
};

}  // namespace pc

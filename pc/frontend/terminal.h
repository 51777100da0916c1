// The terminal front end: the machine's screen on the user's terminal (/dev/tty, so that the
// program's own output can be redirected), its keys from the keyboard.
//
// - Set-up and key names come from terminfo; cells are written as raw ANSI through
//   pc/frontend/ansi_painter.h, one write per frame, only what changed.
// - Keys are decoded by pc/frontend/key_decoder.h, including its stand-ins: Ctrl-\ for
//   Ctrl-Break, F12 for the disk-change key, F11 as an Alt (twice: Ctrl) prefix.
// - At start the terminal goes to raw mode and the alternate screen, with xterm's
//   metaSendsEscape (Alt sends ESC first) and modifyOtherKeys, automatic margins off. At exit,
//   and when the process is killed or crashes (every signal whose default action ends the
//   process: SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGALRM, SIGSEGV, the real-time signals, ...), all
//   of it is undone and pending input is drained (a cursor report is asked for and everything
//   up to it discarded), so no key report spills into the shell.
//   SIGTSTP gives the terminal back, stops, and takes it again with a full repaint.
// - Sizes (pc/frontend/screen_fit.h): a larger terminal shows the screen centred; one of 80 x 24
//   folds away a row that holds nothing to read. A smaller one shows a message, wrapped to its
//   width, and the machine waits until it is resized; keys typed meanwhile are dropped, but
//   F10, ESC, q and Ctrl-C leave the program (exit status 1).
// - The terminal's abilities: with fewer than eight colours (terminfo) the machine starts
//   monochrome and colours are never sent; when the locale's character set is not UTF-8 the
//   code page's lines are drawn with the terminal's line-drawing set and the rest with ASCII.
// - Ctrl-Z stops the program as it stops any other, where a shell with job control can bring it
//   back (elsewhere Ctrl-Z is the program's key).
// - A child process (step_aside / come_back) gets the terminal in its normal modes, on the
//   screen the program left (which is what a PC's child writes on). While it runs, SIGINT and
//   SIGQUIT are the child's: this process ignores them. Afterwards what the child wrote stays
//   on the terminal: only the cells the program changes are drawn, the program's teletype
//   scrolls scroll the terminal, until the program repaints its screen. The terminal is asked
//   where the child left the cursor (a cursor report), and the PC's cursor is put there, so the
//   program's next lines follow the child's output.
// - The lock states are read from the Linux console's keyboard flags where the terminal is
//   one; elsewhere they cannot be known and are left as the program sets them (off at start).
// - A tone or bell rings the terminal bell.
#pragma once

#include <termios.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "pc/base/options.h"
#include "pc/frontend/ansi_painter.h"
#include "pc/frontend/front_end.h"
#include "pc/frontend/key_decoder.h"

namespace pc {

class TerminalFrontEnd : public FrontEnd {
 public:
  // How long the bytes after an ESC may take to come before the ESC stands alone.
  static constexpr int kEscDelayMs = 25;
  // How long the drain at exit waits for the terminal's answer.
  static constexpr int kDrainMs = 200;
  // The exit status when the user leaves at a terminal too small for the screen.
  static constexpr int kExitTooSmall = 1;

  // Opens the terminal. Null with a message when there is none. A joined front end is a child's
  // on the screen its parent lent it: it finds the terminal in the parent's modes and leaves it
  // so, neither entering nor leaving the screen, and paints all of it at first.
  static std::unique_ptr<TerminalFrontEnd> open(const Options& o, std::string& error,
                                                bool joined = false);
  ~TerminalFrontEnd() override;

  void start(InputSink& input) override;
  void present(const ScreenView& view) override;
  bool collect_input(InputSink& input, bool block, int wait_ms) override;
  bool lend_screen(int& script_fd) override;
  void take_screen_back(int script_fd) override;
  void step_aside() override;
  void come_back() override;
  bool child_cursor(int& row, int& col) override;
  void tone(unsigned hz, unsigned ms) override;
  bool finish(const ScreenView& view, int status) override;
  bool monochrome() const override { return !traits_.colours; }

 private:
  TerminalFrontEnd(int fd, const Options& o);
  void write_all(std::string_view bytes);
  void take_terminal();
  void give_back_terminal();
  void drain_input();
  void handle_signals();
  bool check_size();
  void show_too_small();
  bool wait_until_it_fits(InputSink& input);
  void place(const ScreenView& view);
  void read_keys();
  void deliver(InputSink& input);
  void update_locks(InputSink& input);
  void repaint();

  int fd_;
  termios saved_{};
  termios raw_{};
  bool started_ = false;
  bool joined_ = false;  // on a screen the parent lent
  bool dead_ = false;    // the terminal is gone (hang-up)
  bool too_small_ = false;
  int rows_ = kScreenRows, cols_ = kScreenCols;
  bool leds_known_ = true;  // the Linux console tells the lock states
  TerminalTraits traits_;
  std::string modes_on_;  // the key modes, margins, cursor and line-drawing set of our own
  AnsiPainter painter_;
  std::array<uint8_t, kScreenBytes> shown_cells_{};  // the screen as last presented
  bool shown_known_ = false;
  KeyDecoder decoder_;
  std::deque<TermKey> queue_;  // decoded keys waiting for room in the BIOS buffer
  std::optional<ScreenView> last_view_;
  std::array<uint8_t, kScreenBytes> aside_cells_{};  // the screen when the child started
  ScreenView aside_view_;
  std::optional<std::pair<int, int>> child_cursor_;  // row, column where the child left it
  std::optional<std::pair<int, int>> ask_cursor_place();
  std::optional<std::string> dump_, dump_attrs_;
};

}  // namespace pc

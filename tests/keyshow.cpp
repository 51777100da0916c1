// KEYSHOW: a small program of this machine that shows the BIOS code of every key it reads, so
// that what a terminal (or a key script) sends can be seen as the PC's keyboard codes.
//
//   keyshow                       in the terminal; Esc twice ends it
//   keyshow --keys FILE --dump OUT   headless, like every program of the machine
//   keyshow /P                    looks at the keyboard in a loop that does nothing else
//                                 before it reads each key (int 16h 01h, then 00h)
//
// Each key makes a numbered line inside a frame of line-drawing characters:
//   "0003  KEY 3B00  F1"
// The newest line is at the bottom of the frame once it is full; older lines scroll up.
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/frontend/bios_keys.h"
#include "pc/machine.h"

namespace {

constexpr uint8_t kFrameAttr = 0x1B;  // light cyan on blue
constexpr uint8_t kTextAttr = 0x1F;   // white on blue
constexpr int kFirstLine = 2;
constexpr int kLastLine = kFirstLine + 19;
constexpr int kTextCol = 3;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kCommandTail = 0x80;
constexpr const char* kTitle = " KEYSHOW ";
constexpr const char* kHelp = "Press keys to see their BIOS codes; Esc twice ends.";
// Code page 437 line drawing.
constexpr uint8_t kDoubleTopLeft = 0xC9, kDoubleTopRight = 0xBB, kDoubleBottomLeft = 0xC8,
                  kDoubleBottomRight = 0xBC, kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA,
                  kTeeLeft = 0xC7, kTeeRight = 0xB6, kSingleHorizontal = 0xC4;

class KeyShow {
 public:
  explicit KeyShow(pc::Machine& m) : m_(m) {}

  int run() {
    draw_frame();
    const bool poll = polls();
    uint16_t previous = 0xFFFF;
    for (unsigned n = 1;; ++n) {
      uint16_t waiting = 0;
      while (poll && !m_.key_waiting(waiting)) {
      }
      const uint16_t code = m_.read_key();
      show(n, code);
      if (code == kEscKey && previous == kEscKey) return 0;
      previous = code;
    }
  }

 private:
  // "/P" in the command tail (PSP:80h, its length first).
  bool polls() {
    const uint8_t* tail = m_.memory().at(m_.psp_segment(), kCommandTail);
    const std::string text(reinterpret_cast<const char*>(tail + 1), tail[0]);
    return text.find("/P") != std::string::npos || text.find("/p") != std::string::npos;
  }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    uint8_t* cell =
        m_.memory().at(m_.video().segment(), uint16_t((row * pc::kScreenCols + col) * 2));
    cell[0] = ch;
    cell[1] = attr;
  }
  void text(int row, int col, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size() && col + int(i) < pc::kScreenCols - 1; ++i) {
      put(row, col + int(i), uint8_t(s[i]), attr);
    }
  }
  void rule(int row, uint8_t left, uint8_t fill, uint8_t right) {
    put(row, 0, left, kFrameAttr);
    for (int c = 1; c < pc::kScreenCols - 1; ++c) put(row, c, fill, kFrameAttr);
    put(row, pc::kScreenCols - 1, right, kFrameAttr);
  }

  void draw_frame() {
    m_.video().set_cursor_type(0x20, 0);  // no cursor
    rule(0, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
    text(0, 4, kTitle, kTextAttr);
    for (int r = 1; r < pc::kScreenRows - 1; ++r) rule(r, kDoubleVertical, ' ', kDoubleVertical);
    text(1, kTextCol, kHelp, kTextAttr);
    rule(kLastLine + 1, kTeeLeft, kSingleHorizontal, kTeeRight);
    rule(pc::kScreenRows - 1, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  }

  void show(unsigned n, uint16_t code) {
    int row = kFirstLine + int(n) - 1;
    if (row > kLastLine) {
      m_.video().scroll_up(1, kTextAttr, kFirstLine, 1, kLastLine, pc::kScreenCols - 2);
      row = kLastLine;
    }
    char line[80];
    snprintf(line, sizeof line, "%04u  KEY %04X  %-16s", n % 10000, unsigned(code),
             pc::keys::key_name(code).c_str());
    text(row, kTextCol, line, kTextAttr);
    char shifts[40];
    snprintf(shifts, sizeof shifts, "shift flags %02X", unsigned(m_.shift_flags()));
    text(kLastLine + 2, kTextCol, shifts, kTextAttr);
  }

  pc::Machine& m_;
};

int keyshow_main(pc::Machine& m) {
  return KeyShow(m).run();
}

}  // namespace

int main(int argc, char** argv) {
  const pc::ProgramInfo info{"KEYSHOW.EXE", 0x0100, 0x0200};
  return pc::machine_main(argc, argv, info, keyshow_main);
}

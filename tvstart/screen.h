// TVSTART's own screen and keyboard routines: the frame, text written through the BIOS video
// service, cell bytes written straight into video memory, the key reader and the cursor shapes.
// Rows count from 0 to 24 and columns from 0 to 79.
//
// The adapter's facts, the retrace-synchronised stores and the keyboard flush are screen/'s
// (screen/hardware.h). What stays here differs from TVN's screen: text goes through the BIOS,
// keys are kept as whole BIOS words, the hidden cursor has start line 20h and the normal cursor
// goes to row 0, column 0, cell stores wait for the retrace wherever the video segment is not
// B000h and stop at the screen's last cell, and there are no colour classes (07h and 70h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/base/cp437.h"
#include "pc/base/key_codes.h"
#include "pc/machine.h"
#include "screen/hardware.h"

namespace tvstart {

using screen::kColumns;
using screen::kRows;
constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kHighlight = 0x70;

// The frame: title row 1, body rows 3 to 23, columns 1 to 77.
constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 23;
constexpr int kBodyTop = 3, kBodyBottom = 23, kBodyLeft = 1, kBodyRight = 77;

// The line-drawing characters, scan codes, characters and key words are the machine's own.
namespace glyph = pc::glyph;
namespace scan = pc::scan;
namespace ascii = pc::ascii;
// Keys told by their whole word.
namespace key = pc::keys;

struct VideoState {
  uint8_t mode = 3;
  uint8_t columns = 80;
  uint8_t page = 0;
  uint8_t attribute = kNormal;
  uint16_t segment = pc::addr::kColourVideoSeg;
  uint16_t status_port = 0x3DA;
};

// A saved rectangle of cells.
struct SavedCells {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<uint8_t> bytes;  // character and attribute of each cell, row by row
};

class Screen {
 public:
  explicit Screen(pc::Machine& m) : m_(m) {}

  // Reads the video state; 40-column modes are switched to mode 3 first.
  void read_video_state();
  const VideoState& video() const { return v_; }
  bool is_mono() const { return v_.mode == screen::adapter::kMonoMode; }

  void draw_frame();
  void clear_body() { clear(kBodyTop, kBodyLeft, kBodyBottom, kBodyRight); }
  // Blanks a rectangle with attribute 07h.
  void clear(int top, int left, int bottom, int right);
  void clear_whole_screen() { clear(0, 0, kRows - 1, kColumns - 1); }

  // Writes text through the BIOS with the current attribute from the row and column on, the
  // cursor advancing; a line feed goes to the start of the next row.
  void write_text(int row, int column, const char* text);
  void write_char(int row, int column, char c);
  void write_title(const char* title) { write_text(kTitleRow, kTitleColumn, title); }
  // A line of a frame or a box, written as text: `left`, then `inner` cut or padded with blanks
  // to `width` characters, then `right`.
  void write_box_line(int row, int column, uint8_t left, std::string_view inner, int width,
                      uint8_t right);

  // Writes one byte value into n cells of video memory: the characters or the attributes.
  void set_attributes(int row, int column, int n, uint8_t attribute);
  void set_characters(int row, int column, int n, uint8_t ch);
  void highlight(int row, int column, int n) { set_attributes(row, column, n, kHighlight); }
  void unhighlight(int row, int column, int n) { set_attributes(row, column, n, kNormal); }
  // Copies characters into video memory (up to the NUL, or `count`); the attributes stay.
  void write_direct(int row, int column, const char* text, int count = -1);

  SavedCells save(int top, int left, int bottom, int right);
  void restore(const SavedCells& s, int last_row = -1);

  // The key reader: waits for a key and keeps its whole word.
  uint16_t read_key();
  uint16_t last_key() const { return last_key_; }
  // The key's character, upper-cased.
  char upper_character() const;
  void flush_keyboard();

  void hide_cursor();
  // The normal shape also puts the cursor at row 0, column 0.
  void normal_cursor();
  void block_cursor();
  void put_cursor(int row, int column);

 private:
  uint8_t* cell(int row, int column);
  // Stores `byte_at(i)` into the cells from (row, column) on, attribute bytes with `attribute`.
  template <class ByteAt>
  void store(int row, int column, int n, bool attribute, ByteAt byte_at);
  pc::Machine& m_;
  VideoState v_;
  uint16_t last_key_ = 0;
};

}  // namespace tvstart

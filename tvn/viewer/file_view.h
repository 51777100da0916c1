// The file viewer's engine: one 8 KB block of the file at a time, the offsets of the lines on the
// screen, and the layout of one screen line in text or hexadecimal form. It draws nothing: the
// viewer's window (viewer.h) puts the laid-out lines on the screen.
#pragma once

#include <array>
#include <cstdint>

namespace tvn {

struct Core;

namespace view {
constexpr uint32_t kBlockSize = 8192;  // the read buffer
constexpr int kScreenLines = 21;       // lines 3 to 23
constexpr int kLineWidth = 80;         // columns of a line
constexpr int kHexBytesPerLine = 16;
constexpr uint32_t kBackReach = 82;        // the bytes before the top a backward step may need
constexpr uint32_t kBackBlockLead = 2096;  // a re-read block starts this far before line 2
}  // namespace view

enum class ViewMode : uint8_t { kText = 'N', kHex = 'H' };
enum class ViewFilter : uint8_t { kOff = 0, kOn = 1, kWordStar = 2 };

using ViewLine = std::array<char, view::kLineWidth>;

class FileView {
 public:
  FileView(Core& c, uint16_t handle, uint32_t size) : c_(c), handle_(handle), size_(size) {}

  uint32_t size() const { return size_; }
  ViewMode mode = ViewMode::kText;
  ViewFilter filter = ViewFilter::kOff;
  // Starts of the 21 screen lines and of the line after them.
  std::array<uint32_t, view::kScreenLines + 1> lines{};
  // Set by a backward step that found its line's start just after a line feed; a laid-out line
  // that ends with a line feed clears it.
  bool continuation = false;
  // A read or seek of the file failed (the DOS error state says how).
  bool failed = false;

  // Reads the block that starts at `offset`; false when the file cannot be read.
  bool read_block(uint32_t offset);
  uint32_t buffer_start() const { return start_; }

  // Lays out the line that starts at `from` and returns where the next line starts.
  uint32_t lay_out(uint32_t from, ViewLine& out);
  // The start of the line before the one that starts at `top` (top itself at offset 0).
  uint32_t line_before(uint32_t top);

 private:
  // The byte at `offset`, through the block: false at the end of the file, when the block ends
  // short of it, or when the file cannot be read.
  bool byte_at(uint32_t offset, uint8_t& b, bool may_read_on);
  uint32_t lay_out_text(uint32_t at, ViewLine& out);
  uint32_t lay_out_hex(uint32_t at, ViewLine& out);

  Core& c_;
  uint16_t handle_;
  uint32_t size_;
  std::array<uint8_t, view::kBlockSize> buffer_{};
  uint32_t start_ = 0;   // file offset of buffer_[0]
  uint32_t length_ = 0;  // valid bytes in the buffer
};

// The column a tab at column k (from 0) moves to: 0 to 6 go to 8, 7 goes to 16.
constexpr int tab_column(int k) {
  return k + 9 - ((k + 1) % 8);
}

}  // namespace tvn

// The display adapter and the BIOS keyboard as every program of this screen layer meets them:
// the adapter's modes, ports and cursor lines, the retrace-synchronised stores into text video
// memory, and dropping type-ahead. TVN's screen (screen/display.h) and TVSTART's small one
// (tvstart/screen.h) are both made of these.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "screen/layout.h"

namespace screen {

enum class CursorShape : uint8_t { kHidden = 0, kUnderline = 1, kBlock = 2 };

// Ports and BIOS values of the display adapters.
namespace adapter {
constexpr uint16_t kPortBaseMask = 0xFFF0;      // keeps the port's high part, clears its low digit
constexpr uint16_t kModeControlLowBits = 0x08;  // CRT base 3B4h/3D4h -> mode control 3B8h/3D8h
constexpr uint16_t kColourSelectFromModeControl = 1;
constexpr uint16_t kStatusFromModeControl = 2;
constexpr uint16_t kColourModeControlPort = 0x3D8;  // the only adapter the display is blanked on
constexpr uint16_t kMonoStatusPort = 0x3BA;
constexpr uint8_t kVideoEnable = 0x08;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kFirstGraphicsMode = 4;
constexpr uint8_t kFortyColumnBw = 0;
constexpr uint8_t kFortyColumnColour = 1;
// Cursor lines of BIOS function 01h.
constexpr uint8_t kCursorOffStart = 0x2C;  // bit 20h switches the cursor off
constexpr uint8_t kCursorOffEnd = 0x0C;
constexpr uint8_t kMonoUnderlineStart = 0x0B, kMonoUnderlineEnd = 0x0C;
constexpr uint8_t kColourUnderlineStart = 6, kColourUnderlineEnd = 7;
constexpr uint8_t kBlockStart = 1;
constexpr uint8_t kMonoBlockEnd = 0x0C, kColourBlockEnd = 7;

constexpr bool is_forty_column(uint8_t mode) {
  return mode == kFortyColumnBw || mode == kFortyColumnColour;
}
// B000h in the monochrome mode, B800h in every other.
constexpr uint16_t video_segment(uint8_t mode) {
  return mode == kMonoMode ? pc::addr::kMonoVideoSeg : pc::addr::kColourVideoSeg;
}
// The ports from the CRT controller's base port in the BIOS data area (3B4h or 3D4h).
constexpr uint16_t mode_control_port(uint16_t crt_base) {
  return uint16_t((crt_base & kPortBaseMask) | kModeControlLowBits);
}
constexpr uint16_t status_port(uint16_t crt_base) {
  return uint16_t(mode_control_port(crt_base) + kStatusFromModeControl);
}

// The first and last scan lines of the underline and the block cursor.
struct CursorLines {
  uint8_t start, end;
};
constexpr CursorLines underline_lines(bool mono) {
  return mono ? CursorLines{kMonoUnderlineStart, kMonoUnderlineEnd}
              : CursorLines{kColourUnderlineStart, kColourUnderlineEnd};
}
constexpr CursorLines block_lines(bool mono) {
  return CursorLines{kBlockStart, mono ? kMonoBlockEnd : kColourBlockEnd};
}
}  // namespace adapter

// Sets the underline or the block shape of the cursor (BIOS function 01h); the position stays.
inline void set_cursor_lines(pc::Video& video, CursorShape shape, bool mono) {
  const adapter::CursorLines lines =
      shape == CursorShape::kBlock ? adapter::block_lines(mono) : adapter::underline_lines(mono);
  video.set_cursor_type(lines.start, lines.end);
}

// Stores byte_at(i) at offset, offset + 2, ... of the video segment for i below count, each
// after a wait for the retrace on `status_port` when `synchronise` is set. Offsets wrap inside
// the video segment.
template <class ByteAt>
[[gnu::always_inline]] inline void store_cells(pc::Machine& machine, uint16_t segment,
                                               uint16_t status_port, uint16_t offset,
                                               uint16_t count, bool synchronise, ByteAt byte_at) {
  pc::Memory& memory = machine.memory();
  const uint32_t bytes = uint32_t(count) * kCellBytes;
  if (offset + bytes > 0x10000 ||
      !pc::Memory::in_range(pc::FarPtr{segment, offset}.linear(), bytes)) {
    // A run that wraps at the end of its segment, or of the address space, goes byte by byte.
    for (uint16_t i = 0; i < count; ++i) {
      if (synchronise) pc::wait_for_retrace(machine, status_port);
      *memory.at(segment, uint16_t(offset + i * kCellBytes)) = byte_at(i);
    }
    return;
  }
  uint8_t* cell = memory.at(segment, offset);
  if (!synchronise) {
    for (uint16_t i = 0; i < count; ++i, cell += kCellBytes) *cell = byte_at(i);
    return;
  }
  for (uint16_t i = 0; i < count; ++i, cell += kCellBytes) {
    pc::wait_for_retrace(machine, status_port);
    *cell = byte_at(i);
  }
}

// Drops every key waiting in the BIOS buffer.
void flush_keyboard(pc::Machine& machine);

}  // namespace screen

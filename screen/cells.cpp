// Direct stores into video memory: single cells synchronised with the display retrace so that
// the colour adapter shows no snow, and bulk copies at full speed.
#include <cstring>

#include "screen/display.h"

namespace screen {

uint8_t& Screen::video_byte(uint16_t offset) {
  return *machine_.memory().at(state_.video_segment, offset);
}

uint8_t* Screen::video_memory(uint16_t offset) {
  return &video_byte(offset);
}

void Screen::wait_for_retrace() {
  pc::wait_for_retrace(machine_, state_.status_port);
}

void Screen::fill_cells(uint16_t offset, uint8_t byte, uint16_t count) {
  store_cells(machine_, state_.video_segment, state_.status_port, offset, count,
              state_.status_port != adapter::kMonoStatusPort, [byte](uint16_t) { return byte; });
}

void Screen::write_text(const char* text, uint16_t offset, uint16_t count) {
  const uint16_t n = count != 0 ? count : uint16_t(std::strlen(text));
  store_cells(machine_, state_.video_segment, state_.status_port, offset, n,
              state_.video_segment != pc::addr::kMonoVideoSeg,
              [text](uint16_t i) { return uint8_t(text[i]); });
}

void Screen::copy_cells(pc::FarPtr source, pc::FarPtr destination, uint16_t words) {
  pc::Memory& mem = machine_.memory();
  for (uint16_t i = 0; i < words; ++i) {
    const uint16_t step = uint16_t(i * kCellBytes);
    wait_for_retrace();
    uint8_t* to = mem.at(destination.seg, uint16_t(destination.off + step));
    uint8_t* to_attribute = mem.at(destination.seg, uint16_t(destination.off + step + 1));
    *to = *mem.at(source.seg, uint16_t(source.off + step));
    *to_attribute = *mem.at(source.seg, uint16_t(source.off + step + 1));
  }
}

void Screen::copy_cells(const uint8_t* source, uint8_t* destination, uint16_t words) {
  for (uint16_t i = 0; i < words; ++i) {
    wait_for_retrace();
    std::memmove(destination + i * kCellBytes, source + i * kCellBytes, kCellBytes);
  }
}

void Screen::block_copy(uint32_t bytes, pc::FarPtr source, pc::FarPtr destination) {
  // Offsets wrap inside their segments, as real-mode addresses do; the copy runs backwards when
  // the source lies below the destination, so that overlapping areas come out right.
  pc::Memory& mem = machine_.memory();
  auto byte_at = [&mem](pc::FarPtr p, uint32_t i) { return mem.at(p.seg, uint16_t(p.off + i)); };
  if (source.linear() < destination.linear()) {
    for (uint32_t i = bytes; i-- > 0;) *byte_at(destination, i) = *byte_at(source, i);
  } else {
    for (uint32_t i = 0; i < bytes; ++i) *byte_at(destination, i) = *byte_at(source, i);
  }
}

void Screen::block_copy(uint32_t bytes, const uint8_t* source, uint8_t* destination) {
  std::memmove(destination, source, bytes);
}

}  // namespace screen

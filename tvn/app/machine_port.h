// The machine as TVN's code sees it: memory, the video BIOS, the timer, the keyboard's state, the
// printer service and the interrupts, but not DOS. Every DOS call of TVN goes through the DOS
// call convention (tvn/dos/dos_calls.h), the one place that reaches the machine's DOS, through
// DosGate, which only dos_calls.cpp defines.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace tvn {

class MachinePort {
 public:
  explicit MachinePort(pc::Machine& machine) : m_(machine) {}

  pc::Memory& memory() { return m_.memory(); }
  pc::Video& video() { return m_.video(); }
  pc::Timer& timer() { return m_.timer(); }
  uint16_t data_segment() const { return m_.data_segment(); }
  uint16_t psp_segment() const { return m_.psp_segment(); }
  uint16_t equipment_list() { return m_.equipment_list(); }
  uint16_t memory_size_kb() { return m_.memory_size_kb(); }
  bool key_waiting(uint16_t& code) { return m_.key_waiting(code); }
  uint8_t shift_flags() { return m_.shift_flags(); }
  uint8_t printer_service(uint8_t function, uint8_t character, uint16_t printer_number = 0) {
    return m_.printer_service(function, character, printer_number);
  }
  void wait_ms(uint32_t ms) { m_.wait_ms(ms); }
  void bind_native(pc::FarPtr where, pc::Machine::Handler h) { m_.bind_native(where, h); }
  void unbind_native(pc::FarPtr where) { m_.unbind_native(where); }
  bool call_interrupt(uint8_t n, pc::Regs& r) { return m_.call_interrupt(n, r); }
  void ctrl_break() { m_.ctrl_break(); }
  [[noreturn]] void terminate(int code) { m_.terminate(code); }

 private:
  friend struct DosGate;
  pc::Machine& m_;
};

}  // namespace tvn

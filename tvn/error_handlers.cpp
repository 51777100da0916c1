// The critical-error and break handlers on interrupts 24h and 23h.
#include "tvn/program.h"

namespace tvn {

namespace {
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kAnswerFail = 3;
constexpr uint16_t kCriticalHandlerOffset = 0x0200;  // native routines in the data segment
constexpr uint16_t kBreakHandlerOffset = 0x0204;
}  // namespace

void install_error_handlers(Program& p) {
  pc::Dos& dos = p.m.dos();
  p.interrupts.old_critical = dos.get_vector(kCriticalErrorVector);
  p.interrupts.old_break = dos.get_vector(kBreakVector);
  const pc::FarPtr critical{p.m.data_segment(), kCriticalHandlerOffset};
  const pc::FarPtr brk{p.m.data_segment(), kBreakHandlerOffset};
  // A failing medium fails the call; the message and the user's answer come with the error
  // state of the command loop.
  p.m.bind_native(critical, [](pc::Regs& r) { r.set_al(kAnswerFail); });
  // Ctrl-C is harmless: the handler returns and the program goes on.
  p.m.bind_native(brk, [](pc::Regs& r) { r.carry = false; });
  dos.set_vector(kCriticalErrorVector, critical);
  dos.set_vector(kBreakVector, brk);
}

}  // namespace tvn

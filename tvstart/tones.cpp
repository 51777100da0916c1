// The beeps, played on the PC speaker through timer channel 2, and the pauses counted in timer
// ticks by a handler on the user tick interrupt 1Ch.
#include "tvstart/program.h"

namespace tvstart {

namespace {

constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kTimer2Port = 0x42;
constexpr uint16_t kSystemPort = 0x61;
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t kGateAndSpeaker = 0x03;
constexpr uint8_t kTickVector = 0x1C;

struct Tone {
  uint16_t divisor;
  int ticks;
};

struct BeepTones {
  Tone tones[4];
  int count;
};

constexpr BeepTones kBeeps[] = {
    {{{28000, 8}}, 1},                              // error
    {{{650, 1}, {500, 1}, {400, 1}, {280, 1}}, 4},  // warning
    {{{1600, 4}}, 1},                               // alert
    {{{400, 1}, {500, 1}}, 2},                      // exit
    {{{500, 2}}, 1},                                // refusal
};

void play(Program& p, const Tone& t) {
  pc::Machine& m = p.m;
  m.out8(kTimerControlPort, kChannel2SquareWave);
  m.out8(kTimer2Port, uint8_t(t.divisor & 0xFF));
  m.out8(kTimer2Port, uint8_t(t.divisor >> 8));
  const uint8_t saved = m.in8(kSystemPort);
  m.out8(kSystemPort, uint8_t(saved | kGateAndSpeaker));
  pause_ticks(p, t.ticks);
  m.out8(kSystemPort, saved);
}

}  // namespace

void pause_ticks(Program& p, int ticks) {
  pc::Machine& m = p.m;
  PauseState& s = p.pause;
  const pc::FarPtr at{m.data_segment(), place::kTickHandler};
  s.previous = m.dos().get_vector(kTickVector);
  s.count = 0;
  m.bind_native(at, [&p](pc::Regs& r) {
    if (p.pause.active) ++p.pause.count;
    p.m.call_routine(p.pause.previous, r);
  });
  m.dos().set_vector(kTickVector, at);
  s.active = true;
  while (s.count < ticks) m.wait_for_tick();
  s.active = false;
  m.dos().set_vector(kTickVector, s.previous);
  m.unbind_native(at);
}

void beep(Program& p, Beep kind) {
  pause_ticks(p, 1);  // the tone starts on a tick
  const BeepTones& b = kBeeps[int(kind)];
  for (int i = 0; i < b.count; ++i) play(p, b.tones[i]);
}

}  // namespace tvstart

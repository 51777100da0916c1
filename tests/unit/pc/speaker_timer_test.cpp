// The speaker on timer channel 2 and port 61h, the user tick hook 1Ch in virtual time, and the
// BIOS write of a character with its attribute.
#include <gtest/gtest.h>

#include "pc/frontend/headless.h"
#include "pc/machine.h"

namespace {

struct HeadlessMachine {
  pc::HeadlessFrontEnd* front = nullptr;
  std::unique_ptr<pc::Machine> m;
  HeadlessMachine() {
    pc::Options o;
    o.keys = "-";  // headless: virtual time
    auto fe = std::make_unique<pc::HeadlessFrontEnd>(std::vector<pc::ScriptStep>{}, std::nullopt,
                                                     std::nullopt);
    front = fe.get();
    m = std::make_unique<pc::Machine>(o, std::move(fe));
  }
  void program_tone(uint16_t divisor) {
    m->out8(0x43, 0xB6);
    m->out8(0x42, uint8_t(divisor));
    m->out8(0x42, uint8_t(divisor >> 8));
  }
};

TEST(Speaker, ATonePassesToTheFrontEndWithItsLength) {
  HeadlessMachine h;
  h.m->wait_for_tick();
  h.program_tone(1193);
  const uint8_t saved = h.m->in8(0x61);
  h.m->out8(0x61, uint8_t(saved | 0x03));
  EXPECT_EQ(h.m->in8(0x61), saved | 0x03);
  for (int i = 0; i < 3; ++i) h.m->wait_for_tick();
  // A new divisor while the speaker sounds is a new tone.
  h.program_tone(2386);
  h.m->wait_for_tick();
  h.m->out8(0x61, saved);
  // The gate without the speaker bit, or the speaker bit alone, makes no sound.
  h.m->out8(0x61, uint8_t(saved | 0x01));
  h.m->wait_ms(100);
  h.m->out8(0x61, uint8_t(saved | 0x02));
  h.m->wait_ms(100);
  h.m->out8(0x61, saved);
  const auto& tones = h.front->tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 1000u);
  EXPECT_NEAR(tones[0].ms, 3 * 54.925, 1.0);
  EXPECT_EQ(tones[1].hz, 500u);
  EXPECT_NEAR(tones[1].ms, 54.925, 1.0);
}

TEST(TickHook, RunsOnEveryTickAndChainsOn) {
  HeadlessMachine h;
  pc::Machine& m = *h.m;
  int mine = 0, before = 0;
  const pc::FarPtr first{0x2000, 0x0010}, second{0x2000, 0x0020};
  m.bind_native(first, [&](pc::Regs&) { ++before; });
  m.memory().set_vector(0x1C, first);
  const pc::FarPtr previous = m.memory().vector(0x1C);
  m.bind_native(second, [&](pc::Regs& r) {
    ++mine;
    m.call_routine(previous, r);
  });
  m.memory().set_vector(0x1C, second);
  for (int i = 0; i < 5; ++i) m.wait_for_tick();
  EXPECT_EQ(mine, 5);
  EXPECT_EQ(before, 5);
  // Waiting 20 ticks' time runs it 20 times (give or take the tick the wait began in).
  m.wait_ms(20 * 55);
  EXPECT_NEAR(mine, 25, 1);
  // A hook that waits sees no ticks of its own.
  int nested = 0;
  m.bind_native(second, [&](pc::Regs&) {
    ++nested;
    m.wait_ms(200);
  });
  m.wait_for_tick();
  EXPECT_EQ(nested, 1);
  // The built-in routine behind a vector that was never taken is there and does nothing.
  pc::Regs r;
  EXPECT_TRUE(m.call_routine(pc::Machine::builtin_vector(0x1C), r));
  EXPECT_FALSE(m.call_routine(pc::FarPtr{0x3000, 0}, r));
}

// Ticks that pass while no program's routine is behind the vector are not run later, when one
// is put there; a vector taken away again lets the ticks pass without it.
TEST(TickHook, TicksBeforeTheHookIsSetAreNotRunLater) {
  HeadlessMachine h;
  pc::Machine& m = *h.m;
  const pc::FarPtr builtin = m.memory().vector(0x1C);
  m.wait_ms(10 * 55);
  int mine = 0;
  const pc::FarPtr hook{0x2000, 0x0010};
  m.bind_native(hook, [&](pc::Regs&) { ++mine; });
  m.memory().set_vector(0x1C, hook);
  m.wait_for_tick();
  EXPECT_EQ(mine, 1);
  m.memory().set_vector(0x1C, builtin);
  m.wait_ms(10 * 55);
  m.memory().set_vector(0x1C, hook);
  m.wait_for_tick();
  EXPECT_EQ(mine, 2);
}

TEST(BiosVideo, WriteCharacterAndAttributeLeavesTheCursor) {
  HeadlessMachine h;
  pc::Video& v = h.m->video();
  v.set_cursor_position(0, 3, 78);
  v.write_char_attr(0, 'X', 0x70, 3);
  const uint8_t* cells = h.m->memory().at(pc::addr::kColourVideoSeg, 0);
  for (int at : {3 * 80 + 78, 3 * 80 + 79, 4 * 80}) {
    EXPECT_EQ(cells[at * 2], 'X');
    EXPECT_EQ(cells[at * 2 + 1], 0x70);
  }
  EXPECT_EQ(cells[(4 * 80 + 1) * 2], ' ');
  uint8_t row = 0, col = 0;
  v.cursor_position(0, row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 78);
  // Nothing is written past the last cell of the screen.
  v.set_cursor_position(0, 24, 79);
  v.write_char_attr(0, 'Y', 0x07, 500);
  EXPECT_EQ(cells[(24 * 80 + 79) * 2], 'Y');
}

}  // namespace

// A machine for the dialog layer's tests: no terminal, virtual time, and keys that arrive only
// when the program waits for one, so that dropping type-ahead never drops them. Bells are
// counted, and a test can look at the screen each time the program waits for a key.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "screen/dialogs.h"
#include "screen/display.h"
#include "support/test_machine.h"

namespace dialog_test {

// BIOS key codes: scan code high, ASCII code low.
constexpr uint16_t ascii_key(char c) {
  return uint16_t(uint8_t(c));
}
constexpr uint16_t extended_key(uint8_t scan_code) {
  return uint16_t(scan_code << 8);
}
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
constexpr uint16_t kCtrlBackspace = 0x0E7F, kCtrlR = 0x1312, kSpace = 0x3920;
constexpr uint16_t kAltF7 = 0x6E00;

class KeyFeed : public pc::FrontEnd {
 public:
  void start(pc::InputSink&) override {}
  void present(const pc::ScreenView&) override {}
  bool collect_input(pc::InputSink& input, bool block, int) override {
    pc::Machine& m = static_cast<pc::Machine&>(input);  // a feed runs on a machine only
    if (!block) return true;
    if (keys.empty()) return false;
    if (on_wait) on_wait(m);
    m.keyboard().push(keys.front());
    keys.pop_front();
    return true;
  }
  void step_aside() override {}
  void come_back() override {}
  void tone(unsigned, unsigned) override { ++bells; }
  bool finish(const pc::ScreenView&, int) override { return true; }

  std::deque<uint16_t> keys;
  std::function<void(pc::Machine&)> on_wait;  // called before each key the program waits for
  int bells = 0;
};

// Colour classes with an attribute of their own each, so that tests can tell them apart.
constexpr screen::ColourTable kDistinctColours = {0x70, 0x1F, 0x2E, 0x07, 0x30};

inline std::unique_ptr<pc::Machine> make_machine(KeyFeed*& feed, pc::Options options = {}) {
  options.keys = "unused";  // virtual time
  auto front_end = std::make_unique<KeyFeed>();
  feed = front_end.get();
  return std::make_unique<pc::Machine>(options, std::move(front_end));
}

// The characters and attributes of video memory.
inline uint8_t char_at(screen::Screen& s, int row, int column) {
  return *s.video_memory(screen::cell_offset(row, column));
}
inline uint8_t attr_at(screen::Screen& s, int row, int column) {
  return *s.video_memory(screen::attribute_offset(row, column));
}
inline std::string text_at(screen::Screen& s, int row, int first, int last) {
  std::string t;
  for (int c = first; c <= last; ++c) t += char(char_at(s, row, c));
  return t;
}

// A screen and its dialog layer on a machine of their own.
struct Bench {
  Bench() : machine(make_machine(feed)), screen(*machine), dialogs(screen) {
    screen.set_up_display(kDistinctColours, kDistinctColours);
    screen.use_class(screen::ColourClass::kNormal);
  }
  void feed_keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) feed->keys.push_back(c);
  }
  void feed_text(const std::string& text) {
    for (char c : text) feed->keys.push_back(ascii_key(c));
  }
  KeyFeed* feed = nullptr;
  std::unique_ptr<pc::Machine> machine;
  screen::Screen screen;
  screen::Dialogs dialogs;
};

}  // namespace dialog_test

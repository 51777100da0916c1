#include "pc/frontend/headless.h"

#include <cstdio>

#include "pc/base/printable.h"
#include "pc/frontend/key_entry.h"
#include "pc/frontend/screen_dump.h"
#include "pc/machine.h"

namespace pc {

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<ScriptStep> steps, std::optional<std::string> dump,
                                   std::optional<std::string> dump_attrs)
    : steps_(std::move(steps)), dump_(std::move(dump)), dump_attrs_(std::move(dump_attrs)) {}

void HeadlessFrontEnd::start(Machine& m) {
  ready_at_ms_ = m.timer().elapsed_ms();
}

void HeadlessFrontEnd::present(const ScreenView& view) {
  (void)view;
}

bool HeadlessFrontEnd::collect_input(Machine& m, bool block) {
  Timer& timer = m.timer();
  uint16_t waiting;
  const bool buffer_empty = !m.keyboard().peek(waiting);
  if (key_out_ && buffer_empty) {
    // The program has taken the last key since we looked: the next one comes after the gap.
    key_out_ = false;
    ready_at_ms_ = timer.elapsed_ms() + kKeyGapMs;
  }
  if (!block) timer.advance(kTickMs);
  if (!buffer_empty) return true;
  for (;;) {
    const uint64_t now = timer.elapsed_ms();
    if (now < ready_at_ms_) {
      if (!block) return true;  // a key will come, but not yet
      timer.advance(uint32_t(ready_at_ms_ - now));
      continue;
    }
    if (next_ == steps_.size()) return false;
    const ScriptStep& s = steps_[next_++];
    switch (s.kind) {
      case ScriptStep::Kind::kWait:
        ready_at_ms_ = now + kTickMs;
        break;
      case ScriptStep::Kind::kLock:
        m.keyboard().set_shift_flags(uint8_t(m.keyboard().shift_flags() ^ s.value));
        break;
      case ScriptStep::Kind::kDiskChange:
        m.change_disk(char(s.value));
        break;
      case ScriptStep::Kind::kCtrlBreak:
        m.ctrl_break();
        key_out_ = true;
        return true;
      case ScriptStep::Kind::kKey:
        enter_key(m.keyboard(), s.value);
        key_out_ = true;
        return true;
    }
  }
}

void HeadlessFrontEnd::tone(unsigned hz, unsigned ms) {
  tones_.push_back(Tone{hz, ms});
}

bool HeadlessFrontEnd::finish(const ScreenView& view, int status) {
  (void)status;
  std::string error;
  if (write_screen_dumps(view, dump_, dump_attrs_, error)) return true;
  fprintf(stderr, "%s\n", printable(error).c_str());
  return false;
}

}  // namespace pc

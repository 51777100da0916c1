/*
 * Plays a list of key script steps into an InputSink on virtual time, collects tones, and writes
 * the dumps at the end. next_ walks through steps_, while ready_at_ms_ and key_out_ decide when
 * the next key may go out; start() sets the first moment, so it comes before collect_input(). To
 * run a child, a parent writes its remaining steps to a memory file. The child keeps its count of
 * used steps in the first four bytes, and the parent moves next_ on by that count.
 */
#include "pc/frontend/headless.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "pc/base/bytes.h"
#include "pc/base/printable.h"
#include "pc/frontend/screen_dump.h"

namespace pc {

namespace {

// The lent script file: the count of steps the child used (32 bits), the count of steps
// (32 bits), then each step as its kind (8 bits), a zero byte, its value (16 bits) and its line
// (32 bits), little-endian.
constexpr size_t kLentHeader = 8;
constexpr size_t kLentStep = 8;

// pwrite may take fewer bytes than asked, so this loops until all are written. Giving the offset
// each time leaves the descriptor's file position alone.
bool write_at(int fd, const uint8_t* bytes, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t w = pwrite(fd, bytes, n, at);
    if (w <= 0) return false;
    bytes += w;
    n -= size_t(w);
    at += w;
  }
  return true;
}

}  // namespace

bool HeadlessFrontEnd::lend_screen(int& script_fd) {
  script_fd = -1;
  // Left open across the start of the child, which reads it by its number.
  const int fd = memfd_create("tvn-key-script", 0);
  if (fd < 0) return false;
  const size_t count = steps_.size() - next_;
  std::vector<uint8_t> bytes(kLentHeader + count * kLentStep, 0);
  // Bytes 0 to 3 stay zero: no step used yet. With 10 steps and next_ at 4, count is 6 and the
  // file holds 8 + 6 * 8 = 56 bytes.
  store32(bytes.data() + 4, uint32_t(count));
  for (size_t i = 0; i < count; ++i) {
    const ScriptStep& s = steps_[next_ + i];
    uint8_t* p = bytes.data() + kLentHeader + i * kLentStep;
    p[0] = uint8_t(s.kind);
    store16(p + 2, s.value);
    store32(p + 4, uint32_t(s.line));
  }
  if (!write_at(fd, bytes.data(), bytes.size(), 0)) {
    // On failure script_fd is still -1, so the caller has nothing to close.
    close(fd);
    return false;
  }
  script_fd = fd;
  return true;
}

void HeadlessFrontEnd::take_screen_back(int script_fd) {
  if (script_fd < 0) return;
  // If the count cannot be read, next_ stays put. The clamp keeps next_ within steps_, which the
  // unsigned subtractions of next_ rely on.
  uint8_t used[4] = {};
  if (pread(script_fd, used, sizeof used, 0) == ssize_t(sizeof used))
    next_ += std::min<size_t>(load32(used), steps_.size() - next_);
  close(script_fd);
  key_out_ = false;
}

std::unique_ptr<HeadlessFrontEnd> HeadlessFrontEnd::from_lent_script(int script_fd) {
  uint8_t head[kLentHeader];
  if (script_fd < 0 || pread(script_fd, head, sizeof head, 0) != ssize_t(sizeof head))
    return nullptr;
  const uint32_t count = load32(head + 4);
  // Checked before the count sizes a buffer: at most 1000000 steps, or 8000000 bytes.
  if (count > kMaxScriptSteps) return nullptr;
  std::vector<uint8_t> bytes(size_t(count) * kLentStep);
  if (!bytes.empty() &&
      pread(script_fd, bytes.data(), bytes.size(), kLentHeader) != ssize_t(bytes.size()))
    return nullptr;
  std::vector<ScriptStep> steps(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes.data() + i * kLentStep;
    // A larger kind would match no case in collect_input().
    if (p[0] > uint8_t(kLastScriptStepKind)) return nullptr;
    steps[i].kind = ScriptStep::Kind(p[0]);
    steps[i].value = load16(p + 2);
    steps[i].line = int(load32(p + 4));
  }
  auto fe = std::make_unique<HeadlessFrontEnd>(std::move(steps), std::nullopt, std::nullopt);
  fe->lent_fd_ = script_fd;
  return fe;
}

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<ScriptStep> steps, std::optional<std::string> dump,
                                   std::optional<std::string> dump_attrs)
    : steps_(std::move(steps)), dump_(std::move(dump)), dump_attrs_(std::move(dump_attrs)) {}

void HeadlessFrontEnd::start(InputSink& input) {
  ready_at_ms_ = input.timer().elapsed_ms();
}

void HeadlessFrontEnd::present(const ScreenView& view) {
  (void)view;
}

bool HeadlessFrontEnd::collect_input(InputSink& input, bool block, int wait_ms) {
  (void)wait_ms;  // virtual time: nothing is waited for
  Timer& timer = input.timer();
  // Read before the clock moves. If the program took a key by 1000 ms, the next is due at 1110:
  // one poll moves time to 1055 and gets nothing, the second reaches 1110 and gets the key.
  const bool buffer_empty = !input.key_in_buffer();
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
    // Reached only once the last gap or Wait has passed.
    if (next_ == steps_.size()) return false;
    const ScriptStep& s = steps_[next_++];
    if (lent_fd_ >= 0) {
      uint8_t used[4];
      // A child's list starts at its parent's next_, so its own next_ is the number of steps used.
      store32(used, uint32_t(next_));
      write_at(lent_fd_, used, sizeof used, 0);
    }
    switch (s.kind) {
      case ScriptStep::Kind::kWait:
        // Waits add up, as each starts from the current time: in a blocking call at 1000 ms, three
        // end at 1165.
        ready_at_ms_ = now + kTickMs;
        break;
      case ScriptStep::Kind::kLock:
        input.set_shift_flags(uint8_t(input.shift_flags() ^ s.value));
        break;
      case ScriptStep::Kind::kDiskChange:
        input.change_disk(char(s.value));
        break;
      case ScriptStep::Kind::kPrinterReady:
        input.printer_ready();
        break;
      case ScriptStep::Kind::kCtrlBreak:
        input.ctrl_break();
        // Counts as a key, so the next step also keeps the gap.
        key_out_ = true;
        return true;
      case ScriptStep::Kind::kKey:
        input.enter_key(s.value);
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
  const bool dumped = write_screen_dumps(view, dump_, dump_attrs_, error);
  if (!dumped) fprintf(stderr, "%s\n", printable(error).c_str());
  if (!tones_file_) return dumped;
  FILE* f = fopen(tones_file_->c_str(), "w");
  if (!f) {
    fprintf(stderr, "cannot write the tones to %s\n", printable(*tones_file_).c_str());
    return false;
  }
  for (const Tone& t : tones_) fprintf(f, "%u %u\n", t.hz, t.ms);
  // fclose writes out what is still buffered, so its result counts too; a failed dump still gives
  // false.
  return fclose(f) == 0 && dumped;
}

}  // namespace pc

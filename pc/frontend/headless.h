// The headless front end: keys come from a key script (pc/frontend/key_script.h), the screen
// goes to dump files at the end (pc/frontend/screen_dump.h for their format). Every
// whole-program test runs this way.
//
// Time is virtual (the machine's timer moves only when told), and the script's keys are handed
// out so that a program sees them as it would see a person typing:
//
// - Keys are put in the BIOS buffer one at a time, and only when it is empty: the program never
//   finds type-ahead, so discarding waiting keys ("flush keyboard") never eats the script.
// - A key becomes available two ticks (110 ms) after the previous one was taken from the
//   buffer; each `Wait` in the script adds one tick (55 ms) before the next key.
// - Waiting for a key (collect_input with block set, int 16h function 00h) moves the clock on
//   to the moment the next key is available and delivers it at once.
// - Asking whether a key waits (collect_input without block, int 16h function 01h) moves the
//   clock on by one tick per call and delivers the next key once its moment has come. A loop
//   that polls (a clock on the screen) thus sees time pass and gets its key two ticks later; a
//   loop that discards waiting keys stops at the first empty answer.
// - Lock toggles, disk changes and waits are carried out when the script reaches them.
// - When the script is used up (and its last gap has passed) collect_input returns false:
//   no key can ever come again, and the machine ends the run with exit status 3.
// - A program of this machine started through EXEC takes its keys from the rest of the script
//   (lend_screen), and the parent goes on after the last key the child used.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/frontend/front_end.h"
#include "pc/frontend/key_script.h"

namespace pc {

class HeadlessFrontEnd : public FrontEnd {
 public:
  struct Tone {
    unsigned hz, ms;
  };

  static constexpr uint32_t kTickMs = 55;
  static constexpr uint32_t kKeyGapMs = 2 * kTickMs;

  HeadlessFrontEnd(std::vector<ScriptStep> steps, std::optional<std::string> dump,
                   std::optional<std::string> dump_attrs);

  void start(InputSink& input) override;
  void present(const ScreenView& view) override;
  bool collect_input(InputSink& input, bool block, int wait_ms) override;
  bool lend_screen(int& script_fd) override;
  void take_screen_back(int script_fd) override;
  void step_aside() override {}
  void come_back() override {}
  void tone(unsigned hz, unsigned ms) override;
  bool finish(const ScreenView& view, int status) override;

  // At the end, writes the tones to this file, one "HZ MS" line each (a bell is "0 0").
  void record_tones_in(std::string path) { tones_file_ = std::move(path); }
  // The tones and bells of the run (a bell is hz 0), in order.
  const std::vector<Tone>& tones() const { return tones_; }
  // Script steps not yet carried out.
  size_t steps_left() const { return steps_.size() - next_; }

  // The front end of a child that a headless parent lent the rest of its key script (the file
  // of lend_screen): the steps come from it, and how many were carried out goes back into it
  // as each is taken. Null when the file holds no script.
  static std::unique_ptr<HeadlessFrontEnd> from_lent_script(int script_fd);

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  std::optional<std::string> dump_, dump_attrs_;
  uint64_t ready_at_ms_ = 0;  // virtual time from which the next key may be delivered
  bool key_out_ = false;      // a key was delivered and the program has not taken it yet
  std::vector<Tone> tones_;
  int lent_fd_ = -1;  // a child's: the parent's script file, told how many steps were used
  std::optional<std::string> tones_file_;
};

}  // namespace pc

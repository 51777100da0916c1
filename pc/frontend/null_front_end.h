// A front end that shows nothing and has no keys: for programs of this machine that run without
// a user (benchmarks, tests). Waiting for a key ends the run, as a used-up key script does.
#pragma once

#include "pc/frontend/front_end.h"

namespace pc {

class NullFrontEnd : public FrontEnd {
 public:
  void start(InputSink&) override {}
  void present(const ScreenView&) override {}
  bool collect_input(InputSink&, bool, int) override { return false; }
  void step_aside() override {}
  void come_back() override {}
  bool finish(const ScreenView&, int) override { return true; }
};

}  // namespace pc

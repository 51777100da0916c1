// A bare machine for the tests of TVN's engines: drives mounted from a temporary directory, a
// process to own the handles, and TVN's core on it. No TVN is started, no screen is drawn and no
// key is read; the engine under test talks through a test implementation of its talk.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/mount.h"
#include "support/test_machine.h"
#include "tvn/app/core.h"

namespace test {

inline std::string quoted(const std::string& s) {
  return "'" + s + "'";
}
// A shell command with mkfs.fat, mtools and fsck.fat at hand; true when it succeeded.
inline bool sh(const std::string& command) {
  return std::system(
             ("PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1")
                 .c_str()) == 0;
}

struct EngineMachine {
  TempDir dir;
  std::unique_ptr<pc::Machine> m;
  std::unique_ptr<tvn::Core> core;

  // Mounts the drives.
  void start(const std::vector<pc::DriveOption>& drives) {
    pc::Options o;
    o.drives = drives;
    m = make_machine();
    std::string error;
    ASSERT_TRUE(pc::mount_drives(*m, o, error)) << error;
    ASSERT_TRUE(m->create_process({"TEST.EXE", 0x100, 0x100}, {}));
    core = std::make_unique<tvn::Core>(*m);
  }
  // Ends the machine, so that its images can be read by mtools and fsck.fat.
  void stop() {
    core.reset();
    m.reset();
  }
};

}  // namespace test

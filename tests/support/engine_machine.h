// A bare machine for the tests of TVN's engines: drives mounted from a temporary directory, a
// process to own the handles, and TVN's core on it. No TVN is started, no screen is drawn and no
// key is read; the engine under test talks through a test implementation of its talk.
//
// The directory reader also works on what start-up leaves in the core (the DOS version, the
// Drive table, the Work segment and the search buffer): `prepare_reader` gives it that.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/mount.h"
#include "support/test_machine.h"
#include "tvn/app/core.h"
#include "tvn/dos/error_handlers.h"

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

// A test's name from the words of its case: their letters and digits.
inline std::string case_name(const std::string& words) {
  std::string name;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

struct EngineMachine {
  TempDir dir;
  std::unique_ptr<pc::Machine> m;
  std::unique_ptr<tvn::Core> core;
  std::vector<char> drive_letters;  // of the drives mounted

  // Mounts the drives, with the faults of their media.
  void start(const std::vector<pc::DriveOption>& drives,
             const std::vector<pc::FaultOption>& faults = {}) {
    pc::Options o;
    o.drives = drives;
    o.faults = faults;
    start(o);
  }
  // A machine of these options (DOS version, faults) with their drives mounted.
  void start(const pc::Options& o) {
    m = make_machine(o);
    std::string error;
    ASSERT_TRUE(pc::mount_drives(*m, o, error)) << error;
    ASSERT_TRUE(m->create_process({"TEST.EXE", 0x100, 0x100}, {}));
    core = std::make_unique<tvn::Core>(*m);
    for (const pc::DriveOption& d : o.drives) drive_letters.push_back(d.letter);
  }
  // What start-up leaves for the directory reader, through TVN's own DOS calls: the DOS version,
  // a Drive table in which every mounted drive is read sector by sector, a Work segment of 64 KB
  // (the FAT window) behind a data segment of 64 KB (the sector buffer), and the search buffer
  // where DOS put the process's DTA.
  void prepare_reader() {
    tvn::StartupState& s = core->start;
    s.psp_segment = m->psp_segment();
    s.dos_major = uint8_t(tvn::dos_version(*core) & 0xFF);
    for (const char letter : drive_letters) {
      s.drive_table[size_t(letter - 'A')] = tvn::kDirectDrive;
    }
    constexpr uint16_t kSegmentParagraphs = 0x1000;
    uint16_t largest = 0;
    ASSERT_TRUE(tvn::dos_resize(*core, s.psp_segment,
                                uint16_t(m->data_segment() - s.psp_segment + kSegmentParagraphs),
                                largest));
    ASSERT_TRUE(tvn::dos_allocate(*core, kSegmentParagraphs, s.work_segment, largest));
    core->dos_error.search_buffer = tvn::dos_dta(*core);
  }
  // A failing medium answered as TVN's critical-error handler answers it while it is quiet: the
  // DOS error state becomes critical with the critical-error code and the request fails, with no
  // message.
  void answer_critical_errors() {
    tvn::Core& c = *core;
    const pc::FarPtr handler{m->data_segment(), tvn::kCriticalHandlerOffset};
    m->bind_native(handler, [&c](pc::Regs& r) {
      c.dos_error.state = tvn::kDosCritical;
      c.dos_error.code = uint8_t(r.di & 0xFF);
      r.set_al(tvn::kCriticalAnswerFail);
    });
    tvn::dos_set_vector(c, tvn::kCriticalErrorVector, handler);
  }
  // Ends the machine, so that its images can be read by mtools and fsck.fat.
  void stop() {
    core.reset();
    m.reset();
  }
};

}  // namespace test

// TVN started in this process: a machine with its drives mounted, TVN loaded as DOS loads it
// and its start-up run, so that a test can call into the program as it stands at its first key.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/drives/mount.h"
#include "pc/machine.h"
#include "support/dialog_test_support.h"
#include "support/test_machine.h"
#include "tvn/app/program.h"

namespace test {

struct StartedTvn {
  std::unique_ptr<pc::Machine> m;
  std::unique_ptr<tvn::Program> p;
  int exit_code = -1;                    // set when start-up ended the program
  dialog_test::KeyFeed* feed = nullptr;  // the keys, when the start asked for a key feed
};

struct TvnStart {
  pc::Options options;            // its drives are mounted
  char current_drive = 0;         // made the current drive when given
  std::string directory;          // DOS's current directory when given
  std::vector<std::string> args;  // the command tail
  bool key_feed = false;          // keys come from a dialog_test::KeyFeed, else none
};

inline StartedTvn start_tvn(const TvnStart& how) {
  StartedTvn s;
  s.m = how.key_feed ? dialog_test::make_machine(s.feed, how.options) : make_machine(how.options);
  std::string error;
  EXPECT_TRUE(pc::mount_drives(*s.m, how.options, error)) << error;
  if (how.current_drive != 0) s.m->dos().select_disk(uint8_t(how.current_drive - 'A'));
  if (!how.directory.empty()) {
    EXPECT_EQ(s.m->dos().change_directory(how.directory.c_str()), 0);
  }
  EXPECT_TRUE(
      s.m->create_process({"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs}, how.args));
  s.p = std::make_unique<tvn::Program>(*s.m);
  try {
    tvn::start_up(*s.p);
  } catch (const pc::ProgramExit& e) {
    s.exit_code = e.code;
  }
  return s;
}

// The options of a machine with a host directory or an image as drive C:.
inline pc::Options drive_c(const std::string& path) {
  pc::Options o;
  o.drives.push_back(pc::DriveOption{'C', {path}});
  return o;
}

// TVN started on a host directory or an image as drive C:, its keys from a key feed.
inline StartedTvn start_tvn_with_keys(const std::string& drive_c_path) {
  TvnStart how;
  how.options = drive_c(drive_c_path);
  how.key_feed = true;
  return start_tvn(how);
}

}  // namespace test

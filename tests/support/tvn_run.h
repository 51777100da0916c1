// TVN run headless as its own process on drives of the test's making, with a key script.
#pragma once

#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace testing_support {

// TVN (or `exe`) with the drives ("X=PATH", as --drive takes them), the further arguments
// (machine options, then TVN's own) and the key script. TVN runs without log files unless a
// test gives another `exe`: a map's log file written at start-up would join the listings.
inline RunResult tvn_on_drives(const std::vector<std::string>& drives, const std::string& keys,
                               const std::vector<std::string>& extra = {},
                               const std::string& exe = listing::tvn_without_log_files()) {
  std::vector<std::string> args;
  for (const std::string& d : drives) {
    args.push_back("--drive");
    args.push_back(d);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return run_headless(exe, args, keys);
}

// The same with one drive, C:.
inline RunResult tvn_on(const std::string& drive_c, const std::string& keys,
                        const std::vector<std::string>& extra = {},
                        const std::string& exe = listing::tvn_without_log_files()) {
  return tvn_on_drives({"C=" + drive_c}, keys, extra, exe);
}

}  // namespace testing_support

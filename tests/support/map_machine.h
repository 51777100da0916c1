// A bare machine (tests/support/engine_machine.h) with one drive C: for the engines of the
// directory map and of Find, the listing that names the drive, a map, and FAT images made by
// mkfs.fat and mtools.
#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_machine.h"
#include "tvn/tree/map.h"
#include "tvn/tree/scan.h"

namespace test {

// A FAT image `name` in `dir` made by mkfs.fat with `mkfs` and `kilobytes`, with the directories
// made in the order given and the files (path, size).
inline std::string make_fat_image(const TempDir& dir, const std::string& name,
                                  const std::string& mkfs, int kilobytes,
                                  const std::vector<std::string>& dirs,
                                  const std::vector<std::pair<std::string, size_t>>& files = {}) {
  const std::string image = dir / name;
  std::filesystem::remove(image);
  EXPECT_TRUE(sh("mkfs.fat -C --invariant " + mkfs + " " + quoted(image) + " " +
                 std::to_string(kilobytes)));
  for (const std::string& d : dirs) EXPECT_TRUE(sh("mmd -i " + quoted(image) + " ::" + d)) << d;
  for (const auto& [path, size] : files) {
    dir.write("f.tmp", std::string(size, 'x'));
    EXPECT_TRUE(sh("mcopy -i " + quoted(image) + " " + quoted(dir / "f.tmp") + " ::" + path))
        << path;
  }
  return image;
}

struct MapMachine {
  EngineMachine t;
  tvn::Listing where;  // names C:, as the destination slot does for the map screen
  std::unique_ptr<tvn::DirectoryMap> map = std::make_unique<tvn::DirectoryMap>();

  explicit MapMachine(const std::string& drive_c, const std::vector<pc::FaultOption>& faults = {}) {
    t.start({pc::DriveOption{'C', {drive_c}}}, faults);
    t.prepare_reader();
    std::strcpy(where.path, "C:\\");
  }
  // The map of C:, from its log file when `load` and it has a good one, else scanned, as the
  // map screen makes it.
  tvn::ScanOutcome make_map(bool load = false) {
    map->drive_to_load = load ? 'C' : 0;
    tvn::ScanOutcome o;
    if (!tvn::load_map(*t.core, *map, where)) o = tvn::scan_map(*t.core, *map, where);
    tvn::settle_map(*t.core, *map, o);
    tvn::choose_view(*t.core, *map, where);
    std::strcpy(where.path, "C:\\");
    return o;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    char path[tvn::kNodePathSize + 1];
    for (int i = 0; i <= map->last_node; ++i) {
      tvn::node_path(*map, i, path);
      out.push_back(path);
    }
    return out;
  }
};

}  // namespace test

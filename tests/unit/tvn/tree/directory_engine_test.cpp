// Make directory, remove directory and the place of a node on a bare machine, on FAT images made
// by mkfs.fat and on host directories: the disk, the map and its log file afterwards.
#include "tvn/tree/directory_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/map_machine.h"
#include "tvn/app/core.h"
#include "tvn/listing/reader.h"

namespace {

using tvn::MakeResult;
using tvn::RemoveResult;
using Paths = std::vector<std::string>;

// C: with A, A\B and C, as an image or as a host directory; A holds a file.
std::string tree(const test::TempDir& dir, bool image) {
  if (image) {
    return test::make_fat_image(dir, "tree.img", "-F 12", 1440, {"/A", "/A/B", "/C"},
                                {{"/A/F.TXT", 1}});
  }
  dir.mkdir("host/A/B");
  dir.mkdir("host/C");
  dir.write("host/A/F.TXT", "f");
  return dir / "host";
}

// The node of `path` on the map, or -1.
int node_of(const test::MapMachine& s, const std::string& path) {
  const Paths paths = s.paths();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == path) return int(i);
  }
  return -1;
}

TEST(DirectoryEngine, MakeDirectoryOnTheDiskAndOnTheMap) {
  struct Case {
    const char* selected;  // the node selected
    std::string typed;
    MakeResult result;
    Paths paths;  // the map afterwards
  };
  const Paths before = {"C:\\", "C:\\A", "C:\\A\\B", "C:\\C"};
  const Case cases[] = {
      {"C:\\", "BB", MakeResult::kMade, {"C:\\", "C:\\A", "C:\\A\\B", "C:\\BB", "C:\\C"}},
      {"C:\\A", "AA.X", MakeResult::kMade, {"C:\\", "C:\\A", "C:\\A\\AA.X", "C:\\A\\B", "C:\\C"}},
      {"C:\\C",
       "LONGERNAME",
       MakeResult::kMade,
       {"C:\\", "C:\\A", "C:\\A\\B", "C:\\C", "C:\\C\\LONGERNA"}},
      {"C:\\", "C", MakeResult::kExists, before},
      {"C:\\A", "F.TXT", MakeResult::kExists, before},
      {"C:\\", "TWO.DOTS.X", MakeResult::kNotAvailable, before},
      {"C:\\", "A?", MakeResult::kNotAvailable, before},
  };
  for (const bool image : {true, false}) {
    for (const Case& c : cases) {
      test::TempDir dir;
      const std::string drive = tree(dir, image);
      std::string made_path;
      {
        test::MapMachine s(drive);
        s.make_map();
        ASSERT_EQ(s.paths(), before);
        s.map->selected_node = uint16_t(node_of(s, c.selected));
        char name[13] = {};
        std::strncpy(name, c.typed.c_str(), 12);
        EXPECT_EQ(tvn::make_directory_node(*s.t.core, *s.map, s.where, name), c.result)
            << c.typed << (image ? " on an image" : " on a host directory");
        EXPECT_EQ(s.paths(), c.paths) << c.typed;
        if (c.result != MakeResult::kMade) continue;
        made_path = s.where.path;
        // The node's start sector is the directory's, as resolving its path finds it.
        const int node = node_of(s, made_path);
        ASSERT_GE(node, 0) << made_path;
        const uint32_t start = s.map->nodes[size_t(node)].start_sector;
        EXPECT_EQ(start, image ? tvn::resolve_path(*s.t.core, s.where, 0) : 0u) << c.typed;
      }
      // The log file holds the new map, and the disk the directory.
      test::MapMachine again(drive);
      again.make_map(true);
      EXPECT_EQ(again.map->directories_read, 0u) << c.typed;
      EXPECT_EQ(again.paths(), c.paths) << c.typed;
      if (image) {
        again.t.stop();
        EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(drive)));
      }
    }
  }
}

TEST(DirectoryEngine, MakeDirectoryOnAFullDiskOrAFullMap) {
  test::TempDir dir;
  const std::string image = test::make_fat_image(dir, "full.img", "-F 12", 160, {});
  test::MapMachine s(image);
  s.make_map();
  // The disk filled through DOS.
  uint16_t handle = 0;
  ASSERT_TRUE(tvn::dos_create(*s.t.core, "C:\\FILL", 0, handle));
  const std::vector<uint8_t> block(16384, 0xAA);
  uint16_t done = 0;
  while (tvn::dos_write(*s.t.core, handle, block.data(), uint16_t(block.size()), done) &&
         done == block.size()) {
  }
  ASSERT_TRUE(tvn::dos_close(*s.t.core, handle));
  char name[13] = "NEW";
  EXPECT_EQ(tvn::make_directory_node(*s.t.core, *s.map, s.where, name), MakeResult::kDiskFull);
  EXPECT_EQ(s.map->last_node, 0);
  // A map of 550 nodes takes no more, and nothing is tried on the disk.
  tvn::DirectoryMap& m = *s.map;
  for (int i = 1; i <= tvn::kLastMapSlot; ++i) {
    m.nodes[size_t(i)] = m.nodes[0];
    m.nodes[size_t(i)].depth = 1;
    std::memcpy(m.nodes[size_t(i)].name.data(), "D          ", 11);
  }
  m.last_node = tvn::kLastMapSlot;
  std::strcpy(name, "NEW");
  EXPECT_EQ(tvn::make_directory_node(*s.t.core, m, s.where, name), MakeResult::kMapFull);
}

TEST(DirectoryEngine, RemoveDirectoryOnTheDiskAndOnTheMap) {
  struct Case {
    const char* selected;
    RemoveResult result;
    Paths paths;               // the map afterwards
    const char* now_selected;  // the node selected afterwards
  };
  const Paths before = {"C:\\", "C:\\A", "C:\\A\\B", "C:\\C"};
  const Case cases[] = {
      {"C:\\C", RemoveResult::kRemoved, {"C:\\", "C:\\A", "C:\\A\\B"}, "C:\\A\\B"},
      {"C:\\A\\B", RemoveResult::kRemoved, {"C:\\", "C:\\A", "C:\\C"}, "C:\\A"},
      {"C:\\A", RemoveResult::kNotEmpty, before, "C:\\A"},
      {"C:\\", RemoveResult::kRoot, before, "C:\\"},
  };
  for (const bool image : {true, false}) {
    for (const Case& c : cases) {
      test::TempDir dir;
      const std::string drive = tree(dir, image);
      test::MapMachine s(drive);
      s.make_map();
      s.map->selected_node = uint16_t(node_of(s, c.selected));
      EXPECT_EQ(tvn::remove_directory_node(*s.t.core, *s.map, s.where), c.result) << c.selected;
      EXPECT_EQ(s.paths(), c.paths) << c.selected;
      char path[tvn::kNodePathSize + 1];
      tvn::node_path(*s.map, s.map->selected_node, path);
      EXPECT_STREQ(path, c.now_selected) << c.selected;
      test::MapMachine again(drive);
      again.make_map(true);
      EXPECT_EQ(again.paths(), c.paths) << "the log file holds the map: " << c.selected;
    }
  }
}

TEST(DirectoryEngine, RemovingTheCurrentDirectoryAndOneGoneFromTheDisk) {
  test::TempDir dir;
  const std::string image = tree(dir, true);
  test::MapMachine s(image);
  s.make_map();
  tvn::Core& core = *s.t.core;
  // DOS's current directory of C: and the start-up directory are C:\C: the root afterwards.
  ASSERT_TRUE(tvn::dos_change_directory(core, "C:\\C"));
  std::strcpy(core.start.original_directory, "C:\\C");
  s.map->selected_node = uint16_t(node_of(s, "C:\\C"));
  EXPECT_EQ(tvn::remove_directory_node(core, *s.map, s.where), RemoveResult::kRemoved);
  char current[tvn::kPathSize + 1];
  tvn::current_directory_path(core, 'C', current);
  EXPECT_STREQ(current, "C:\\");
  EXPECT_STREQ(core.start.original_directory, "C:\\");
  // A\B removed behind the map's back: not there.
  s.t.stop();
  ASSERT_TRUE(test::sh("mrd -i " + test::quoted(image) + " ::/A/B"));
  test::MapMachine stale(image);
  stale.make_map(true);
  stale.map->selected_node = uint16_t(node_of(stale, "C:\\A\\B"));
  EXPECT_EQ(tvn::remove_directory_node(*stale.t.core, *stale.map, stale.where),
            RemoveResult::kNotAvailable);
  EXPECT_EQ(stale.paths(), (Paths{"C:\\", "C:\\A", "C:\\A\\B"}));
}

TEST(DirectoryEngine, TheSelectedNodeIsWhereTheMapSays) {
  test::TempDir dir;
  // On a 1.44 MB FAT12 image the data area starts at sector 33: A's first cluster.
  // One sector a cluster: A, A\B, C and F.TXT take the clusters 2 to 5 in that order.
  const std::string image = tree(dir, true);
  {
    test::MapMachine s(image);
    s.make_map();  // and its log file, which each case loads
  }
  struct Case {
    const char* what;
    const char* selected;
    int start_sector_change;  // added to the node's start sector
    std::vector<pc::FaultOption> faults;
    tvn::NodePlace place;
  };
  const Case cases[] = {
      {"the root", "C:\\", 0, {}, tvn::NodePlace::kThere},
      {"a directory", "C:\\A\\B", 0, {}, tvn::NodePlace::kThere},
      {"the root elsewhere", "C:\\", 1, {}, tvn::NodePlace::kMoved},
      {"before the data area", "C:\\A", -20, {}, tvn::NodePlace::kMoved},
      {"a file's cluster", "C:\\C", 1, {}, tvn::NodePlace::kMoved},
      {"a failing sector", "C:\\A", 0, {{"C", "badsector", 33, 33}}, tvn::NodePlace::kCritical},
  };
  for (const Case& c : cases) {
    test::MapMachine s(image, c.faults);
    s.make_map(true);
    s.map->selected_node = uint16_t(node_of(s, c.selected));
    s.map->nodes[s.map->selected_node].start_sector += uint32_t(c.start_sector_change);
    EXPECT_EQ(tvn::selected_node_place(*s.t.core, *s.map, s.where), c.place) << c.what;
  }
  // Read through DOS the map has no sectors to check.
  const std::string host = tree(dir, false);
  test::MapMachine s(host);
  s.make_map();
  s.map->selected_node = 1;
  EXPECT_EQ(tvn::selected_node_place(*s.t.core, *s.map, s.where), tvn::NodePlace::kThere);
}

}  // namespace

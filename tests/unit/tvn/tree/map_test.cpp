// The directory map in one process: the log file's bytes against its layout, built here byte by
// byte; what a reader refuses; the scan on a bare machine with FAT images and host directories
// (names in order whatever the disk's order, subdirectories spanning clusters, start sectors,
// a full node array, a failing medium) and the load that reads no directory; Find's walk through
// a talk that writes down what it is told, and the directory-copy mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "support/map_machine.h"
#include "tvn/app/core.h"
#include "tvn/listing/reader.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/scan.h"

namespace {

using tvn::DirectoryMap;
using tvn::DirectoryNode;

// Checks the directory map from its stored bytes up to the scan that fills it. Maps built by hand
// with the node helper go through the encoder, the decoder and the path functions. After that,
// real disks are scanned through a test machine, and the resulting paths, counts and outcomes are
// compared. A map is a flat array in which a node's depth and its place after its parent give the
// tree, so many cases turn on order. Several tests start a second machine on the same disk to see
// what the first one left in the log file.
DirectoryNode node(const char* name11, uint8_t depth, uint32_t start) {
  DirectoryNode n;
  std::memcpy(n.name.data(), name11, 11);
  n.depth = depth;
  n.start_sector = start;
  return n;
}

// A map of the root, A and A\B.
DirectoryMap small_map() {
  DirectoryMap m;
  m.nodes[0] = node("\\(ROOT)\0   ", 0, 19);
  m.nodes[1] = node("A          ", 1, 33);
  // Four different bytes in the start sector and a blank inside the extension field make a swapped
  // byte or a shifted name show up in the encoded record.
  m.nodes[2] = node("B       TX ", 2, 0x01020304);
  m.last_node = 2;
  // Display lines follow from the depths and the order of the nodes, so they are set once the
  // nodes and last_node are in place.
  tvn::set_display_lines(m);
  return m;
}

TEST(LogFile, BytesFollowTheLayout) {
  DirectoryMap m = small_map();
  m.horizontal_scroll = 0x11;
  m.vertical_scroll = 0x2233;
  m.selected_node = 0x0102;
  m.nodes[2].mark = 0x10;
  std::vector<uint8_t> bytes(tvn::log_layout::kBytes);
  tvn::encode_log_file(m, bytes.data());
  // The size is 7 header bytes and 550 records of 19 bytes, 7 + 10450 = 10457. It is written as a
  // number so that the layout constant is checked too.
  std::vector<uint8_t> expected(10457, 0);
  // One byte of horizontal scroll, then three words with the low byte first: vertical scroll
  // 0x2233, last node 2, selected node 0x0102.
  const uint8_t header[] = {0x11, 0x33, 0x22, 0x02, 0x00, 0x02, 0x01};
  std::memcpy(expected.data(), header, 7);
  // A record is 11 bytes of name, 4 of start sector with the low byte first, 1 of depth, 2 for the
  // line and 1 of mark, which is 0x20 unless set.
  const uint8_t n0[19] = {'\\', '(', 'R', 'O', 'O', 'T', ')', 0, ' ', ' ',
                          ' ',  19,  0,   0,   0,   0,   0,   0, 0x20};
  const uint8_t n1[19] = {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                          ' ', 33,  0,   0,   0,   1,   0,   0,   0x20};
  const uint8_t n2[19] = {
      'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'T', 'X',
      ' ', 4,   3,   2,   1,   2,   0,   0,   0x10};  // A\B stands on A's line, line 0
  std::memcpy(expected.data() + 7, n0, 19);
  std::memcpy(expected.data() + 26, n1, 19);
  std::memcpy(expected.data() + 45, n2, 19);
  // The rest of the array as it stands in memory: nodes never used.
  const uint8_t unused[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};
  for (int i = 3; i < 550; ++i) std::memcpy(expected.data() + 7 + 19 * i, unused, 19);
  EXPECT_EQ(bytes, expected);

  DirectoryMap back;
  ASSERT_TRUE(tvn::decode_log_file(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.last_node, 2);
  EXPECT_EQ(back.nodes[2].start_sector, 0x01020304u);
  EXPECT_EQ(back.nodes[2].name, m.nodes[2].name);
}

TEST(LogFile, AReaderRefusesWhatNoScanCouldHaveWritten) {
  const DirectoryMap m = small_map();
  std::vector<uint8_t> good(tvn::log_layout::kBytes);
  tvn::encode_log_file(m, good.data());
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    size_t size;
  };
  const size_t n = 10457;
  // Each case spoils one thing in a valid file. 0x0226 is 550, one past the highest index 549.
  // Byte 15 of a record is its depth, so 26 + 19 + 15 gives node 2 depth 3 right under node 1 at
  // depth 1, and 26 + 15 gives node 1 the root's depth 0.
  const Case cases[] = {
      {"short", 0, {}, n - 1},
      {"empty", 0, {}, 0},
      {"long", 0, {}, n + 1},
      {"last node 550", 3, {0x26, 0x02}, n},
      {"node 0 named otherwise", 7, {'X'}, n},
      {"node 0 at depth 1", 7 + 15, {1}, n},
      {"a depth stepping two down", 26 + 19 + 15, {3}, n},
      {"a second root", 26 + 15, {0}, n},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The buffer only grows: the long case needs a real extra byte, while the short ones pass a
    // smaller size over the full buffer.
    bytes.resize(std::max(c.size, bytes.size()));
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
    DirectoryMap out;
    // A value no case would decode to, so a decoder that writes to the map before it refuses the
    // file is caught.
    out.last_node = 7;
    EXPECT_FALSE(tvn::decode_log_file(bytes.data(), c.size, out)) << c.what;
    EXPECT_EQ(out.last_node, 7) << c.what << ": the map is left as it was";
  }
  // A path of more than 64 characters after "X:\": eight names of eight letters.
  DirectoryMap deep;
  deep.nodes[0] = node("\\(ROOT)\0   ", 0, 19);
  // Seven names and the 6 backslashes between them make 56 + 6 = 62 characters, within 64; eight
  // make 64 + 7 = 71.
  for (int i = 1; i <= 8; ++i) deep.nodes[size_t(i)] = node("ABCDEFGH   ", uint8_t(i), 0);
  // Node 8 is already filled in, but it lies past last_node and so does not count against the path
  // limit.
  deep.last_node = 7;
  std::vector<uint8_t> bytes(tvn::log_layout::kBytes);
  tvn::encode_log_file(deep, bytes.data());
  DirectoryMap out;
  EXPECT_TRUE(tvn::decode_log_file(bytes.data(), bytes.size(), out)) << "seven levels fit";
  deep.last_node = 8;
  tvn::encode_log_file(deep, bytes.data());
  EXPECT_FALSE(tvn::decode_log_file(bytes.data(), bytes.size(), out)) << "eight do not";
  char path[tvn::kNodePathSize + 1];
  // The log file's header holds no drive letter, so the map needs one before a path is built. When
  // the path does not fit, the buffer is left with the root alone.
  deep.drive = 'C';
  EXPECT_FALSE(tvn::node_path(deep, 8, path));
  EXPECT_STREQ(path, "C:\\");
}

TEST(MapStore, DisplayLinesAndNodePaths) {
  DirectoryMap m;
  m.drive = 'D';
  m.nodes[0] = node("\\(ROOT)\0   ", 0, 0);
  m.nodes[1] = node("A          ", 1, 0);
  m.nodes[2] = node("B          ", 2, 0);
  m.nodes[3] = node("C       EXT", 3, 0);
  m.nodes[4] = node("D          ", 2, 0);
  m.nodes[5] = node("E          ", 1, 0);
  m.last_node = 5;
  tvn::set_display_lines(m);
  const int lines[] = {0, 0, 0, 0, 1, 2};
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(m.nodes[size_t(i)].line, lines[i]) << i;
  char path[tvn::kNodePathSize + 1];
  ASSERT_TRUE(tvn::node_path(m, 3, path));
  EXPECT_STREQ(path, "D:\\A\\B\\C.EXT");
  ASSERT_TRUE(tvn::node_path(m, 4, path));
  EXPECT_STREQ(path, "D:\\A\\D");
  ASSERT_TRUE(tvn::node_path(m, 0, path));
  EXPECT_STREQ(path, "D:\\");
  // The result is the first node after the subtree: 2, 3 and 4 lie below A, so it is 5.
  EXPECT_EQ(tvn::end_of_subtree(m, 1), 5);
  // D's parent is the nearest earlier node one level up, which is A and not C, the deeper node
  // just before it.
  EXPECT_EQ(tvn::parent_node(m, 4), 1);
}

// --- The scan on a bare machine ----------------------------------------------------------------

using Scanning = test::MapMachine;

std::string make_image(const test::TempDir& dir, const std::string& mkfs, int kilobytes,
                       const std::vector<std::string>& dirs,
                       const std::vector<std::pair<std::string, size_t>>& files = {}) {
  return test::make_fat_image(dir, "disk.img", mkfs, kilobytes, dirs, files);
}

TEST(DriveScan, SistersInNameOrderAcrossClustersAndALoadThatReadsNoDirectory) {
  test::TempDir dir;
  // One sector per cluster: SUB's 40 subdirectories and "." and ".." take three clusters.
  std::vector<std::string> dirs = {"/SUB", "/C", "/A", "/B", "/A/Z", "/A/Y"};
  // Made from S140 down to S101, so the order of creation is the reverse of the order expected.
  // Adding 100 keeps three digits in each name, which makes text order and number order agree.
  for (int i = 40; i >= 1; --i) dirs.push_back("/SUB/S" + std::to_string(100 + i));
  for (const char* fat : {"-F 12 -s 1", "-F 16 -s 1"}) {
    // FAT16 needs at least 4085 clusters. With one sector a cluster, 1440 KB gives fewer than
    // 2880, hence the 16 MB image.
    const std::string image =
        make_image(dir, fat, std::string(fat).find("16") != std::string::npos ? 16384 : 1440, dirs);
    std::vector<std::string> expected = {"C:\\",  "C:\\A", "C:\\A\\Y", "C:\\A\\Z",
                                         "C:\\B", "C:\\C", "C:\\SUB"};
    for (int i = 1; i <= 40; ++i) expected.push_back("C:\\SUB\\S" + std::to_string(100 + i));
    {
      // The block ends this machine before the second one opens the same image.
      Scanning s(image);
      EXPECT_EQ(s.make_map(true), tvn::ScanOutcome{}) << fat;
      EXPECT_FALSE(s.t.core->reader.dos_mode) << fat;
      EXPECT_EQ(s.paths(), expected) << fat;
      // The root, the six directories named first and SUB's 40: 1 + 6 + 40 = 47, each read once.
      EXPECT_EQ(s.map->directories_read, 47u) << fat;
      // Each start sector is the first sector of the directory: resolving its path agrees.
      for (int i = 1; i <= s.map->last_node; ++i) {
        // resolve_path works on where.path, so the path is set anew for each node.
        std::strcpy(s.where.path, expected[size_t(i)].c_str());
        EXPECT_EQ(tvn::resolve_path(*s.t.core, s.where, tvn_configuration.search_attributes),
                  s.map->nodes[size_t(i)].start_sector)
            << expected[size_t(i)];
      }
    }
    // The next run loads the log file and reads no directory.
    Scanning again(image);
    EXPECT_EQ(again.make_map(true), tvn::ScanOutcome{}) << fat;
    EXPECT_EQ(again.paths(), expected) << fat;
    EXPECT_EQ(again.map->directories_read, 0u) << fat;
    EXPECT_FALSE(again.map->needs_saving);
  }
}

TEST(DriveScan, DosModeOnAHostDirectoryAndOnAnImageGiveTheSameMap) {
  test::TempDir dir;
  for (const char* d : {"Q", "P", "P/R", "M"}) dir.mkdir(std::string("host/") + d);
  Scanning host(dir / "host");
  EXPECT_EQ(host.make_map(), tvn::ScanOutcome{});
  EXPECT_TRUE(host.t.core->reader.dos_mode);
  EXPECT_EQ(host.paths(),
            (std::vector<std::string>{"C:\\", "C:\\M", "C:\\P", "C:\\P\\R", "C:\\Q"}));
  EXPECT_TRUE(dir.exists("host/tnet.log"));
  const std::string image = make_image(dir, "-F 12", 1440, {"/Q", "/P", "/P/R", "/M"});
  Scanning network(image);
  // Marking C: as a network drive makes the scan go through DOS although the image has sectors
  // that could be read.
  network.t.core->start.drive_table['C' - 'A'] = tvn::kNetworkDrive;
  EXPECT_EQ(network.make_map(), tvn::ScanOutcome{});
  EXPECT_EQ(network.paths(), host.paths());
  for (int i = 0; i <= network.map->last_node; ++i) {
    EXPECT_EQ(network.map->nodes[size_t(i)].start_sector, 0u) << "no sectors in DOS mode";
  }
  // The machine is stopped before an outside tool reads the image for the log file.
  network.t.stop();
  EXPECT_TRUE(test::sh("mdir -i " + test::quoted(image) + " ::/TNET.LOG"));
}

TEST(DriveScan, AFullNodeArrayEndsTheScanWithTheMapSoFar) {
  struct Case {
    int directories;  // in the root of a host directory
    tvn::ScanOutcome::Kind kind;
    int last_node;
  };
  // The root takes one of the 550 nodes, leaving 549. Exactly 549 directories fit, but filling the
  // last node already ends the scan, so 548 is the most that counts as done.
  const Case cases[] = {
      {548, tvn::ScanOutcome::kDone, 548},
      {549, tvn::ScanOutcome::kTooManyDirectories, 549},
      {600, tvn::ScanOutcome::kTooManyDirectories, 549},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (int i = 0; i < c.directories; ++i) dir.mkdir("D" + std::to_string(1000 + i));
    Scanning s(dir.path());
    const tvn::ScanOutcome o = s.make_map();
    EXPECT_EQ(o.kind, c.kind) << c.directories;
    EXPECT_EQ(s.map->last_node, c.last_node) << c.directories;
    EXPECT_EQ(o.outcome().goes_on(), c.kind == tvn::ScanOutcome::kDone) << c.directories;
    // The names in order, each once: the map is a map, if a short one.
    const std::vector<std::string> paths = s.paths();
    EXPECT_TRUE(std::is_sorted(paths.begin() + 1, paths.end())) << c.directories;
    // Comparing neighbours finds every duplicate only because the paths were just shown to be
    // sorted.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end()) << c.directories;
  }
}

TEST(DriveScan, AFailingMediumEndsTheScanUnsavedWithTheDirectoriesMetSoFar) {
  test::TempDir dir;
  // On a 1.44 MB FAT12 image the data area starts at sector 33: A's first cluster.
  const std::string image = make_image(dir, "-F 12", 1440, {"/A", "/B", "/A/INNER"});
  {
    // Sector 33 holds A's own entries. The root is read before it, so A and B are on the map, but
    // INNER is not.
    Scanning s(image, {{"C", "badsector", 33, 33}});
    const tvn::ScanOutcome o = s.make_map(true);
    EXPECT_EQ(o.kind, tvn::ScanOutcome::kCritical);
    EXPECT_EQ(o.outcome().kind, tvn::Outcome::kCritical);
    EXPECT_EQ(o.outcome().code, o.code);
    EXPECT_TRUE(s.t.core->dos_error.disk_error_unreported) << "the window shows the message";
    EXPECT_EQ(s.paths(), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\B"}));
    EXPECT_FALSE(s.map->needs_saving);
  }
  // No log file was written: the next run scans again.
  Scanning again(image);
  EXPECT_EQ(again.make_map(true), tvn::ScanOutcome{});
  // The root, A, INNER and B: a full scan, where a loaded log file would give 0.
  EXPECT_EQ(again.map->directories_read, 4u);
  EXPECT_EQ(again.paths(), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\A\\INNER", "C:\\B"}));
}

// Writes down what the walk told it, and stops it at the step asked for.
class RecordingWalk : public tvn::WalkTalk {
 public:
  bool entering(const char* path) override { return step(std::string("enter ") + path); }
  bool matched(const uint8_t* record) override {
    char name[13];
    tvn::dotted_node_name(record + tvn::record::kName, name);
    return step(std::string("match ") + name);
  }
  std::vector<std::string> steps;
  size_t stop_at = 0;  // the step (1-based) that answers stop; 0: none

 private:
  // The step is written down before the answer is given, so the one that stops the walk is the
  // last in the list. The count is at least 1 here, so a stop_at of 0 never matches.
  bool step(const std::string& what) {
    steps.push_back(what);
    return steps.size() != stop_at;
  }
};

TEST(DriveScan, FindsWalkTellsEachDirectoryAndMatchAndStopsWhereAsked) {
  test::TempDir dir;
  const std::string image = make_image(dir, "-F 12", 1440, {"/B", "/A", "/A/X"},
                                       {{"/A/ONE.TXT", 1},
                                        {"/A/TWO.TXT", 2},
                                        {"/B/NO.DAT", 3},
                                        {"/A/X/THREE.TXT", 4},
                                        {"/TOP.TXT", 5}});
  // A directory's matching files come before its subdirectories, and sisters come in name order
  // although B was made first. NO.DAT does not match, so B is entered and nothing follows.
  const std::vector<std::string> all = {
      "enter C:\\",    "match TOP.TXT",  "enter C:\\A",     "match ONE.TXT",
      "match TWO.TXT", "enter C:\\A\\X", "match THREE.TXT", "enter C:\\B",
  };
  struct Case {
    size_t stop_at;
    tvn::ScanOutcome::Kind kind;
    const char* last_path;  // where.path at the end
  };
  // Step 6 is the entry into C:\A\X. The path has already moved there when the walk asks, so it
  // stays at X although THREE.TXT is never reported.
  const Case cases[] = {
      {0, tvn::ScanOutcome::kDone, "C:\\B"},
      {4, tvn::ScanOutcome::kStopped, "C:\\A"},     // after a match
      {6, tvn::ScanOutcome::kStopped, "C:\\A\\X"},  // before a directory is read
  };
  std::array<uint8_t, tvn::kPatternSize + 1> pattern{};
  tvn::compile_pattern("*.TXT", pattern.data());
  for (const Case& c : cases) {
    Scanning s(image);
    RecordingWalk walk;
    walk.stop_at = c.stop_at;
    const tvn::ScanOutcome o = tvn::walk_drive(*s.t.core, *s.map, s.where, pattern.data(), walk);
    EXPECT_EQ(o.kind, c.kind) << c.stop_at;
    const size_t steps = c.stop_at ? c.stop_at : all.size();
    // The list must end at the stopping step, so a walk that went on after being told to stop
    // would fail here.
    EXPECT_EQ(walk.steps, std::vector<std::string>(all.begin(), all.begin() + long(steps)))
        << c.stop_at;
    EXPECT_STREQ(s.where.path, c.last_path) << c.stop_at;
    EXPECT_EQ(s.map->last_node, 0) << "the walk keeps no map";
  }
}

TEST(DriveScan, DirectoryCopyModeSumsTheMatchingFilesOfEachDirectory) {
  test::TempDir dir;
  const std::string image = make_image(dir, "-F 12", 1440, {"/B", "/A"},
                                       {{"/A/ONE.TXT", 100},
                                        {"/A/TWO.DAT", 20},
                                        {"/B/NO.TXT", 3},
                                        {"/TOP.TXT", 5},
                                        {"/A/THREE.TXT", 1000}});
  Scanning s(image);
  tvn::compile_pattern("*.TXT", s.map->copy_pattern.data());
  s.map->tagged_size = 77;
  // The mode and the compiled pattern are set before the scan, which adds up the sizes as it reads
  // each directory.
  s.map->mode = tvn::ScanMode::kDirectoryCopy;
  EXPECT_EQ(s.make_map(), tvn::ScanOutcome{});
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\B"}));
  EXPECT_EQ(s.map->directory_sizes[0], 5u);
  // Sizes are indexed by node. A is node 1: 100 + 1000 = 1100, with the 20 bytes of TWO.DAT left
  // out.
  EXPECT_EQ(s.map->directory_sizes[1], 1100u);
  EXPECT_EQ(s.map->directory_sizes[2], 3u);
  EXPECT_EQ(s.map->directory_sizes[3], 0u);
  EXPECT_EQ(s.map->tagged_size, 0u) << "a scan starts the copy's total afresh";
}

}  // namespace

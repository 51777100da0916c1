// The directory map in one process: the log file's bytes against its layout, built here byte by
// byte; what a reader refuses; the scan of FAT images (names in order whatever the disk's order,
// subdirectories spanning clusters, start sectors) and the load that reads no directory; the
// scan's Find mode and directory-copy mode through a stand-in hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "support/started_tvn.h"
#include "support/test_machine.h"
#include "tvn/app/program.h"
#include "tvn/tree/log_file.h"
#include "tvn/tree/scan.h"

namespace {

using tvn::DirectoryMap;
using tvn::DirectoryNode;

// The name is 11 bytes, padded with blanks; the root's literal needs its NUL and three blanks to
// reach that length. Line and mark keep their defaults, so a test that needs display lines calls
// set_display_lines afterwards.
DirectoryNode node(const char* name11, uint8_t depth, uint32_t start) {
  DirectoryNode n;
  std::memcpy(n.name.data(), name11, 11);
  n.depth = depth;
  n.start_sector = start;
  return n;
}

// A map of the root, A and A\B.
DirectoryMap small_map() {
  // Node 2's start sector has four different bytes, so a wrong byte order shows in the encoded
  // file. last_node is an index, not a count: 2 for three nodes.
  DirectoryMap m;
  m.nodes[0] = node("\\(ROOT)\0   ", 0, 19);
  m.nodes[1] = node("A          ", 1, 33);
  m.nodes[2] = node("B       TX ", 2, 0x01020304);
  m.last_node = 2;
  tvn::set_display_lines(m);
  return m;
}

TEST(LogFile, BytesFollowTheLayout) {
  DirectoryMap m = small_map();
  // The values differ in their bytes, so the header shows each field's place and order: one byte
  // of horizontal scroll, then vertical scroll, last node and selected node as two bytes each, low
  // byte first.
  m.horizontal_scroll = 0x11;
  m.vertical_scroll = 0x2233;
  m.selected_node = 0x0102;
  m.nodes[2].mark = 0x10;
  std::vector<uint8_t> bytes(tvn::log_layout::kBytes);
  tvn::encode_log_file(m, bytes.data());
  // 7 header bytes and 550 nodes of 19 bytes: 7 + 10450 = 10457. The size is written out here so
  // that a change to the layout's own constant is noticed.
  std::vector<uint8_t> expected(10457, 0);
  const uint8_t header[] = {0x11, 0x33, 0x22, 0x02, 0x00, 0x02, 0x01};
  std::memcpy(expected.data(), header, 7);
  // A node's record is the 11 name bytes, the start sector in four bytes with the low one first,
  // the depth at offset 15, the display line and, as the last byte, the mark.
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
  // Each case lays its bytes over a good file at the offset. Nodes start at 7, 26 and 45, with the
  // depth 15 further on. 0x26, 0x02 is 550, one past the last index, 549. Node 2 at depth 3 would
  // hang two levels below A at depth 1.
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
    // The buffer grows for the "long" case but is not cut for the short ones; there only the size
    // passed to the reader is smaller.
    bytes.resize(std::max(c.size, bytes.size()));
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
    DirectoryMap out;
    // 7 is neither the good file's last node, 2, nor a value any case puts in, so a reader that
    // writes to the map before refusing is caught.
    out.last_node = 7;
    EXPECT_FALSE(tvn::decode_log_file(bytes.data(), c.size, out)) << c.what;
    EXPECT_EQ(out.last_node, 7) << c.what << ": the map is left as it was";
  }
  // A path of more than 64 characters after "X:\": eight names of eight letters.
  DirectoryMap deep;
  deep.nodes[0] = node("\\(ROOT)\0   ", 0, 19);
  // Seven names take 7 * 8 letters and 6 backslashes, 62 characters; eight take 64 + 7 = 71, over
  // the limit of 64. Node 8 is in the array from the start, and last_node alone decides whether
  // the reader counts it.
  for (int i = 1; i <= 8; ++i) deep.nodes[size_t(i)] = node("ABCDEFGH   ", uint8_t(i), 0);
  deep.last_node = 7;
  std::vector<uint8_t> bytes(tvn::log_layout::kBytes);
  tvn::encode_log_file(deep, bytes.data());
  DirectoryMap out;
  EXPECT_TRUE(tvn::decode_log_file(bytes.data(), bytes.size(), out)) << "seven levels fit";
  deep.last_node = 8;
  tvn::encode_log_file(deep, bytes.data());
  EXPECT_FALSE(tvn::decode_log_file(bytes.data(), bytes.size(), out)) << "eight do not";
  char path[tvn::kNodePathSize + 1];
  // The log file has no place for the drive, so it is set here for node_path. When the path does
  // not fit, the function returns false and leaves the drive's root in the buffer.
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
  // Nodes stand in walk order, a parent before all below it. A's subtree is nodes 1 to 4, and the
  // result is the index after it. D's parent is the nearest earlier node of smaller depth, past C
  // and B.
  EXPECT_EQ(tvn::end_of_subtree(m, 1), 5);
  EXPECT_EQ(tvn::parent_node(m, 4), 1);
}

// --- Scanning images in one process ---------------------------------------------------------

bool shell(const std::string& command) {
  // True only when the command ends with status 0, so a tool that is not installed counts as a
  // failure. The text goes to the shell unquoted, so paths in it must hold no blanks.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Ends in a blank so that the caller can append the path on the image: "mmd" with "::/A" gives
// "mmd -i disk.img ::/A" after the variable.
std::string mtools(const std::string& image, const std::string& command) {
  return "MTOOLS_SKIP_CHECK=1 " + command + " -i " + image + " ";
}

// An image with the directories made in the order given, and the files (path, size).
std::string make_image(const test::TempDir& dir, const std::string& mkfs, int kilobytes,
                       const std::vector<std::string>& dirs,
                       const std::vector<std::pair<std::string, size_t>>& files = {}) {
  // The name is the same at each call and mkfs.fat makes the file itself, so a test that builds
  // two images in one directory removes the first. A parent must come before its children in the
  // list, as mmd makes one level at a time.
  const std::string image = dir / "disk.img";
  EXPECT_TRUE(
      shell("mkfs.fat -C --invariant " + mkfs + " " + image + " " + std::to_string(kilobytes)));
  for (const std::string& d : dirs) EXPECT_TRUE(shell(mtools(image, "mmd") + "::" + d)) << d;
  for (const auto& [path, size] : files) {
    dir.write("f.tmp", std::string(size, 'x'));
    EXPECT_TRUE(shell(mtools(image, "mcopy") + (dir / "f.tmp") + " ::" + path)) << path;
  }
  return image;
}

using Started = test::StartedTvn;

// The path may be a host directory or an image file. An image is read by sectors unless /NC is
// given, which puts it in DOS mode as well.
Started start_on(const std::string& drive_path, bool network = false) {
  test::TvnStart how;
  how.options = test::drive_c(drive_path);
  how.current_drive = 'C';
  if (network) how.args.push_back("/NC");
  return test::start_tvn(how);
}

std::vector<std::string> map_paths(const tvn::Program& p) {
  std::vector<std::string> out;
  char path[tvn::kNodePathSize + 1];
  for (int i = 0; i <= p.map.last_node; ++i) {
    tvn::node_path(p.map, i, path);
    out.push_back(path);
  }
  return out;
}

// Runs a scan of drive C in the given mode, as a caller that draws for itself does.
tvn::ScanEnd scan_in(tvn::Program& p, tvn::ScanMode mode) {
  // The walk keeps its path in the destination window's slot, so that slot's path is overwritten.
  // The mode is set before the load and put back after finish_map, which is given the way the scan
  // ended.
  tvn::Listing& where = p.windows.slots[tvn::kDestinationSlot];
  std::strcpy(where.path, "C:\\");
  p.map.mode = mode;
  p.map.drive_to_load = 0;
  tvn::load_map(p, p.map, where);
  const tvn::ScanEnd end = tvn::scan_map(p, p.map, where);
  tvn::finish_map(p, p.map, where, end);
  p.map.mode = tvn::ScanMode::kNormal;
  return end;
}

TEST(DriveScan, SistersInNameOrderAcrossClustersAndALoadThatReadsNoDirectory) {
  test::TempDir dir;
  // One sector per cluster: SUB's 40 subdirectories and "." and ".." take three clusters.
  std::vector<std::string> dirs = {"/SUB", "/C", "/A", "/B", "/A/Z", "/A/Y"};
  // Made from S140 down to S101, so the order on the disk is the reverse of the expected one. A
  // 512-byte cluster holds 16 entries, and 42 entries fill two clusters and part of a third.
  for (int i = 40; i >= 1; --i) dirs.push_back("/SUB/S" + std::to_string(100 + i));
  for (const char* fat : {"-F 12 -s 1", "-F 16 -s 1"}) {
    const std::string image =
        make_image(dir, fat, std::string(fat).find("16") != std::string::npos ? 16384 : 1440, dirs);
    Started s = start_on(image);
    std::vector<std::string> expected = {"C:\\",  "C:\\A", "C:\\A\\Y", "C:\\A\\Z",
                                         "C:\\B", "C:\\C", "C:\\SUB"};
    for (int i = 1; i <= 40; ++i) expected.push_back("C:\\SUB\\S" + std::to_string(100 + i));
    EXPECT_EQ(map_paths(*s.p), expected) << fat;
    // The root, the six directories named first and SUB's forty: each directory is read once.
    EXPECT_EQ(s.p->map.directories_read, 47u) << fat;
    // Each start sector is the first sector of the directory: resolving its path agrees.
    tvn::DirectoryWindows& d = s.p->windows;
    tvn::Listing& where = d.slots[tvn::kDestinationSlot];
    for (int i = 1; i <= s.p->map.last_node; ++i) {
      std::strcpy(where.path, expected[size_t(i)].c_str());
      EXPECT_EQ(tvn::resolve_path(*s.p, where, tvn_configuration.search_attributes),
                s.p->map.nodes[size_t(i)].start_sector)
          << expected[size_t(i)];
    }
    // The next run loads the log file and reads no directory.
    Started again = start_on(image);
    EXPECT_EQ(map_paths(*again.p), expected) << fat;
    EXPECT_EQ(again.p->map.directories_read, 0u) << fat;
    EXPECT_FALSE(again.p->map.needs_saving);
    // The next round builds its own disk.img under the same name, and the log file saved in this
    // one must not be loaded by it.
    std::filesystem::remove(image);
  }
}

TEST(DriveScan, DosModeOnAHostDirectoryAndOnAnImageGiveTheSameMap) {
  test::TempDir dir;
  for (const char* d : {"Q", "P", "P/R", "M"}) dir.mkdir(std::string("host/") + d);
  Started host = start_on(dir / "host");
  EXPECT_TRUE(host.p->reader.dos_mode);
  EXPECT_EQ(map_paths(*host.p),
            (std::vector<std::string>{"C:\\", "C:\\M", "C:\\P", "C:\\P\\R", "C:\\Q"}));
  EXPECT_TRUE(dir.exists("host/tnet.log"));
  const std::string image = make_image(dir, "-F 12", 1440, {"/Q", "/P", "/P/R", "/M"});
  Started network = start_on(image, true);
  // Only the paths are compared, since the two maps come from different file systems. The
  // directories are made out of name order on both, so equal lists also show that both were
  // sorted.
  EXPECT_EQ(map_paths(*network.p), map_paths(*host.p));
  for (int i = 0; i <= network.p->map.last_node; ++i) {
    EXPECT_EQ(network.p->map.nodes[size_t(i)].start_sector, 0u) << "no sectors in DOS mode";
  }
  EXPECT_TRUE(shell(mtools(image, "mdir") + "::/TNET.LOG"));
}

TEST(DriveScan, FindModeCallsTheHookForEachDirectoryAndMatchAndStopsWhenAsked) {
  test::TempDir dir;
  const std::string image = make_image(dir, "-F 12", 1440, {"/B", "/A", "/A/X"},
                                       {{"/A/ONE.TXT", 1},
                                        {"/A/TWO.TXT", 2},
                                        {"/B/NO.DAT", 3},
                                        {"/A/X/THREE.TXT", 4},
                                        {"/TOP.TXT", 5}});
  Started s = start_on(image);
  tvn::Program& p = *s.p;
  const int map_nodes = p.map.last_node;
  std::vector<std::string> calls;
  tvn::FindScan& f = p.map.find;
  tvn::compile_pattern("*.TXT", f.pattern.data());
  int stop_after = -1;
  // The call is recorded before the count is compared, so stop_after is a position in the whole
  // list of calls, "searching" and "found" entries included. With -1 it matches no size and the
  // walk runs to its end.
  f.hook = [&] {
    calls.push_back("hook " + std::to_string(f.state));
    return int(calls.size()) == stop_after ? 1 : 0;
  };
  f.searching = [&](const char* path) { calls.push_back(std::string("searching ") + path); };
  f.found_name = [&](const char* name) { calls.push_back(std::string("found ") + name); };
  EXPECT_EQ(scan_in(p, tvn::ScanMode::kFind), tvn::ScanEnd::kComplete);
  // TARVO.LOG does not match *.TXT: the root's first match is TOP.TXT.
  const std::vector<std::string> want = {
      "hook 0",        "searching C:\\",  "hook 0",          "hook 2",
      "found TOP.TXT", "hook 1",          "hook 0",          "searching C:\\A",
      "hook 0",        "hook 2",          "found ONE.TXT",   "hook 1",
      "found TWO.TXT", "hook 1",          "hook 0",          "searching C:\\A\\X",
      "hook 0",        "hook 2",          "found THREE.TXT", "hook 1",
      "hook 0",        "searching C:\\B", "hook 0",
  };
  EXPECT_EQ(calls, want);
  EXPECT_TRUE(f.found);
  EXPECT_EQ(p.map.last_node, 0) << "Find keeps no map";
  EXPECT_NE(map_nodes, 0);
  // A non-zero answer after a match ends the walk there.
  calls.clear();
  // The list has to be empty again for this position to hold: six calls for the root, then the
  // hook, "searching", two hooks, "found ONE.TXT" and the hook that answers 1. TWO.TXT is not
  // reached.
  stop_after = 12;  // the hook after ONE.TXT
  EXPECT_EQ(scan_in(p, tvn::ScanMode::kFind), tvn::ScanEnd::kStopped);
  EXPECT_EQ(calls.back(), "hook 1");
  EXPECT_EQ(calls.size(), 12u);
  EXPECT_STREQ(f.last_name, "ONE.TXT");
}

TEST(DriveScan, DirectoryCopyModeSumsTheMatchingFilesOfEachDirectory) {
  test::TempDir dir;
  const std::string image = make_image(dir, "-F 12", 1440, {"/B", "/A"},
                                       {{"/A/ONE.TXT", 100},
                                        {"/A/TWO.DAT", 20},
                                        {"/B/NO.TXT", 3},
                                        {"/TOP.TXT", 5},
                                        {"/A/THREE.TXT", 1000}});
  Started s = start_on(image);
  tvn::Program& p = *s.p;
  tvn::compile_pattern("*.TXT", p.map.copy_pattern.data());
  // A value other than zero, so that the check at the end can tell a reset from a field left
  // alone.
  p.map.tagged_size = 77;
  EXPECT_EQ(scan_in(p, tvn::ScanMode::kDirectoryCopy), tvn::ScanEnd::kComplete);
  EXPECT_EQ(map_paths(p), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\B"}));
  EXPECT_EQ(p.map.directory_sizes[0], 5u);
  // 100 + 1000, without the 20 bytes of TWO.DAT. Sums are kept by node index and cover a
  // directory's own files, not those below it: the root has just TOP.TXT's 5. Index 3 is past the
  // last node and stays 0.
  EXPECT_EQ(p.map.directory_sizes[1], 1100u);
  EXPECT_EQ(p.map.directory_sizes[2], 3u);
  EXPECT_EQ(p.map.directory_sizes[3], 0u);
  EXPECT_EQ(p.map.tagged_size, 0u) << "a scan starts the copy's total afresh";
}

}  // namespace

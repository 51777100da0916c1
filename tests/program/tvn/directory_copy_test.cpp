// Copy Directory in a running TVN, headless: tagging directories on the map with SPACE, T and U
// and the tagged size they add up to, the copy of a tree whose tagged directories lie under
// untagged parents between host directories and images made by mkfs.fat (checked with mtools and
// fsck.fat -n), ESC during the run, and a full diskette.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
constexpr auto& image = listing::make_named_image;
constexpr auto& has = listing::screen_has;
constexpr auto& row = listing::screen_row;
using listing::fsck_clean;
using listing::on_image;  // a file by its DOS path ("A/B/X.TXT"), "<none>" when absent
using listing::quote;
using listing::shell;
using listing::trimmed;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

// The tree the tests copy, with sizes that tell the directories apart in the tagged size:
//   \ROOT.TXT (1)   \A\A1.TXT (10)   \A\B\B1.TXT (100)   \A\B\B2.DAT (65521)
//   \A\B\C\C1.TXT (1000)   \Z\Z1.TXT (10000)
// On the map: the root 0, A 1, B 2, C 3, Z 4.
struct TreeFile {
  const char* path;
  size_t size;
  char fill;
};
const TreeFile kTree[] = {
    {"ROOT.TXT", 1, 'r'},       {"A/A1.TXT", 10, 'a'},       {"A/B/B1.TXT", 100, 'b'},
    {"A/B/B2.DAT", 65521, 'B'}, {"A/B/C/C1.TXT", 1000, 'c'}, {"Z/Z1.TXT", 10000, 'z'},
};
const char* const kTreeDirectories[] = {"A", "A/B", "A/B/C", "Z"};
// Down, Right: from the root to B; T tags B and C below it.
constexpr char kTagBAndBelow[] = "\"C\" \"D\" \"D\" Down Right \"T\"";

std::string content(const TreeFile& f) {
  std::string s(f.size, f.fill);
  if (f.size > 2) s[f.size / 2] = '!';  // a byte in the middle of the second chunk, too
  return s;
}

void make_host_tree(const std::string& dir) {
  for (const char* d : kTreeDirectories) fs::create_directories(dir + "/" + d);
  for (const TreeFile& f : kTree) write_file(dir + "/" + f.path, content(f));
}

void make_image_tree(const std::string& img) {
  const std::string staging = make_temp_dir("staging");
  for (const char* d : kTreeDirectories) ASSERT_TRUE(listing::mmd(img, std::string("/") + d));
  for (const TreeFile& f : kTree) {
    const std::string host = staging + "/" + fs::path(f.path).filename().string();
    write_file(host, content(f));
    const std::string parent = fs::path(f.path).parent_path().string();
    ASSERT_TRUE(listing::mcopy(img, {host}, "/" + parent));
  }
}

// A host directory's file by its DOS path, whatever the case of the directories TVN made.
std::string on_host(const std::string& dir, const std::string& path) {
  fs::path at = dir;
  std::string rest = path;
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    bool found = false;
    if (fs::is_directory(at)) {
      for (const auto& e : fs::directory_iterator(at)) {
        std::string name = e.path().filename().string();
        for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (name == part) {
          at = e.path();
          found = true;
          break;
        }
      }
    }
    if (!found) return "<none>";
    if (slash == std::string::npos) break;
    rest = rest.substr(slash + 1);
  }
  return fs::is_regular_file(at) ? read_file(at.string()) : "<none>";
}

class DirectoryCopy : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_temp_dir("dircopy"); }
  RunResult tvn(const std::vector<std::string>& drives, const std::string& keys) {
    std::vector<std::string> args;
    for (const std::string& drive : drives) args.insert(args.end(), {"--drive", drive});
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  std::string dir;
};

TEST_F(DirectoryCopy, SpaceTAndUTagDirectoriesOnTheMapAndTheTaggedSizeAddsThemUp) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  struct Case {
    const char* keys;  // after the map came up on the root
    const char* size;
    const char* marked;  // the names drawn with the tag mark
  };
  const Case cases[] = {
      {"Down Right \"T\"", "66621", "BC"},              // B and the subtree below it
      {"\"T\"", "76632", "RABCZ"},                      // the root: everything
      {"\"T\" \"U\"", "0", ""},                         // U on the root untags everything
      {"\"T\" Down Right \"U\"", "10011", "RAZ"},       // U on B: B and C
      {"Down Right \"T\" \" \"", "1000", "C"},          // SPACE on tagged B: B alone
      {"Down Right \" \" Right \" \"", "66621", "BC"},  // SPACE twice, one directory each
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    const RunResult r = tvn({"C=" + c, "D=" + d}, std::string("\"C\" \"D\" \"D\" ") + k.keys);
    EXPECT_EQ(
        trimmed(row(r, 24)),
        std::string("Use SPACE BAR to tag or untag highlighted directory. TAGGED SIZE: ") + k.size)
        << join(r.screen);
    std::string marked;
    const std::string map = row(r, 4) + row(r, 5);
    if (map.find("►\\(ROOT)") != std::string::npos) marked += "R";
    if (map.find("►A ") != std::string::npos) marked += "A";
    if (map.find("►B ") != std::string::npos) marked += "B";
    if (map.find("►C ") != std::string::npos) marked += "C";
    if (map.find("►Z ") != std::string::npos) marked += "Z";
    EXPECT_EQ(marked, k.marked) << join(r.screen);
  }
}

// Each file of the tree is on the destination exactly when it lies in B or C; A's own file, the
// root's and Z's are not, though A was made as B's parent.
TEST_F(DirectoryCopy, ATaggedTreeUnderUntaggedParentsIsCopiedBetweenEveryKindOfDrive) {
  struct Case {
    const char* what;
    bool source_image, destination_image;
  };
  const Case cases[] = {
      {"host to host", false, false},
      {"image to host", true, false},
      {"host to image", false, true},
      {"image to image", true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string here = make_temp_dir("kinds");
    std::string c = here + "/c", d = here + "/d";
    if (k.source_image) {
      c = image(here, "c.img", "-F 12", 1440);
      make_image_tree(c);
    } else {
      make_host_tree(c);
    }
    if (k.destination_image) {
      d = image(here, "d.img", "-F 16", 16384);
    } else {
      fs::create_directories(d);
    }
    const RunResult r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter \"Y\"");
    for (const TreeFile& f : kTree) {
      SCOPED_TRACE(f.path);
      const bool copied = std::string(f.path).rfind("A/B/", 0) == 0;
      const std::string got = k.destination_image ? on_image(d, f.path) : on_host(d, f.path);
      EXPECT_TRUE(got == (copied ? content(f) : "<none>")) << got.size() << " bytes";
      const std::string source = k.source_image ? on_image(c, f.path) : on_host(c, f.path);
      EXPECT_TRUE(source == content(f)) << source.size() << " bytes";
    }
    if (k.source_image) {
      EXPECT_TRUE(fsck_clean(c));
    }
    if (k.destination_image) {
      EXPECT_TRUE(fsck_clean(d));
    }
    // Back in the list's own directory, read again.
    EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
    EXPECT_TRUE(has(r, "ROOT    .TXT")) << join(r.screen);
  }
}

TEST_F(DirectoryCopy, TheCommandsTextsAndRefusals) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  RunResult r = tvn({"C=" + c, "D=" + d}, "\"C\" \"D\"");
  EXPECT_TRUE(has(r, "Copy Directory Files")) << join(r.screen);
  EXPECT_TRUE(has(r, "Enter letter of drive to copy to:"));
  r = tvn({"C=" + c, "D=" + d}, "\"C\" \"D\" \"C\"");
  EXPECT_TRUE(has(r, "The destination is the same as the source.")) << join(r.screen);
  r = tvn({"C=" + c, "D=" + d}, "\"C\" \"D\" \"Q\"");
  EXPECT_TRUE(has(r, "Invalid drive.")) << join(r.screen);
  // The map of the list's drive, without the source path or "to:".
  r = tvn({"C=" + c, "D=" + d}, "\"C\" \"D\" \"D\"");
  EXPECT_EQ(trimmed(row(r, 1)), "Copying from:");
  EXPECT_EQ(trimmed(row(r, 2)), "              C:\\");
  EXPECT_EQ(trimmed(row(r, 25)),
            "(T)ag all subdirs  (U)ntag all subdirs  RETURN when finished or ESC to quit");
  // RETURN with nothing tagged ends the command as ESC does.
  r = tvn({"C=" + c, "D=" + d}, "\"C\" \"D\" \"D\" Enter");
  EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  EXPECT_TRUE(fs::is_empty(d));
  // The operation screen names the directory being copied and its destination.
  r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter");
  EXPECT_EQ(trimmed(row(r, 1)), "  Copying From: C:\\A\\B") << join(r.screen);
  EXPECT_EQ(trimmed(row(r, 2)), "            To: D:\\A\\B");
  EXPECT_TRUE(has(r, "Overwrite existing files of the same name on drive D?  (Y/N)"));
  EXPECT_TRUE(has(r, "B1.TXT"));
  EXPECT_TRUE(has(r, "B2.DAT"));
}

// A list that has read no directory has no drive to copy directories from: F4 at start-up shows
// the empty previous window, and a start drive whose root cannot be read leaves the list without
// one. Every destination letter then gives "Invalid drive.", and nothing is scanned or written.
TEST_F(DirectoryCopy, AListWithNoDriveYetRefusesEveryDestination) {
  const std::string c = image(dir, "c.img", "-F 16", 16384);
  const std::string a = image(dir, "a.img", "-F 12", 1440);
  ASSERT_TRUE(listing::mmd(c, "/SUB"));
  const std::string bad = image(dir, "bad.img", "-F 12 -r 16", 720);
  const std::string a_before = read_file(a);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* keys;
  };
  const Case cases[] = {
      {"the previous window at start-up",
       {"--drive", "C=" + c, "--drive", "A=" + a},
       "F4 \"C\" \"D\" \"A\""},
      {"an unreadable root at start-up",
       {"--drive", "C=" + bad, "--fault", "C:badsector=7-19"},
       "Wait \"x\" Wait \"x\" Wait \"x\" \"C\" \"D\" \"C\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RunResult r = run_headless(listing::tvn_without_log_files(), k.args, k.keys);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(has(r, "Invalid drive.")) << join(r.screen);
  }
  EXPECT_TRUE(read_file(a) == a_before);
  EXPECT_TRUE(fsck_clean(c));
}

// ESC between two files of the first directory: the rest is not copied, the list comes back on
// its own directory, and the next directory copy finds the tags that were left.
TEST_F(DirectoryCopy, EscDuringTheRunStopsItAndLeavesTheTagsForTheNextCopy) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  RunResult r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter \"Y\" Esc");
  const int copied =
      (on_host(d, "A/B/B1.TXT") != "<none>") + (on_host(d, "A/B/B2.DAT") != "<none>");
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(on_host(d, "A/B/C/C1.TXT"), "<none>");
  EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  EXPECT_TRUE(has(r, "ROOT    .TXT")) << join(r.screen);
  EXPECT_EQ(listing::counts(r).tagged, "0");
  r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter \"Y\" Esc \"C\" \"D\" \"D\"");
  EXPECT_EQ(trimmed(row(r, 24)),
            "Use SPACE BAR to tag or untag highlighted directory. TAGGED SIZE: 66621")
      << join(r.screen);
  EXPECT_NE(row(r, 4).find("►B "), std::string::npos) << join(r.screen);
}

// The copy lists its directories in the window of the previous directory. Once it is over, F4
// must not show the list's own picture over the last directory copied (whose file the bar would
// then stand for): the previous window is empty, as at start-up, and F4 again is the list.
TEST_F(DirectoryCopy, AfterTheCopyF4ShowsNoDirectoryOfTheCopy) {
  const std::string c = dir + "/c";
  make_host_tree(c);
  struct Case {
    const char* tag;    // on the map
    const char* after;  // after the copy; the run throws away the keys typed during it
    const char* path;
    const char* directories;
    bool root_listed;
  };
  const Case cases[] = {
      {"Right \" \"", "Wait*20 F4", "", "0", false},  // A alone, with B below it
      {"Right \" \"", "Wait*20 F4 F4", "C:\\", "2", true},
      {"Down Right \"T\"", "Wait*20 F4", "", "0", false},  // B and C
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.tag) + " / " + k.after);
    const std::string d = make_temp_dir("f4");
    const RunResult r = tvn({"C=" + c, "D=" + d},
                            std::string("\"C\" \"D\" \"D\" ") + k.tag + " Enter \"Y\" " + k.after);
    EXPECT_EQ(listing::path_field(r), k.path) << join(r.screen);
    EXPECT_EQ(listing::counts(r).directories, k.directories) << join(r.screen);
    EXPECT_EQ(has(r, "ROOT    .TXT"), k.root_listed) << join(r.screen);
  }
}

// A 160 KB diskette fills during the first directory. ESC ends the copy with the partial file
// gone; C after the disk-change key makes the directory's path on the new diskette, copies the
// file again there and goes on with the next directory on it.
TEST_F(DirectoryCopy, AFullDisketteEndsOnEscAndGoesOnOnTheNextMediumAfterC) {
  const std::string c = dir + "/c";
  fs::create_directories(c + "/X/Y");
  write_file(c + "/X/X1.BIN", std::string(100000, 'x'));
  write_file(c + "/X/X2.BIN", std::string(100000, 'y'));
  write_file(c + "/X/Y/Y1.BIN", std::string(1000, 'z'));
  // The map: the root, X, Y. Down to X, T tags X and Y.
  const std::string keys = "\"C\" \"D\" \"A\" Down \"T\" Enter \"Y\"";
  {
    const std::string one = image(make_temp_dir("full"), "one.img", "-F 12", 160);
    const RunResult r = tvn({"C=" + c, "A=" + one}, keys);
    EXPECT_TRUE(has(r, "Disk A IS FULL -- INSERT NEW DISK and (C)ontinue or (S)kip file"))
        << join(r.screen);
  }
  {
    const std::string one = image(make_temp_dir("esc"), "one.img", "-F 12", 160);
    const RunResult r = tvn({"C=" + c, "A=" + one}, keys + " Wait*10 Esc");
    EXPECT_EQ(on_image(one, "X/X1.BIN").size(), 100000u);
    EXPECT_EQ(on_image(one, "X/X2.BIN"), "<none>");
    EXPECT_EQ(on_image(one, "X/Y/Y1.BIN"), "<none>");
    EXPECT_TRUE(fsck_clean(one));
    EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  }
  {
    const std::string here = make_temp_dir("next");
    const std::string one = image(here, "one.img", "-F 12", 160);
    const std::string two = image(here, "two.img", "-F 12", 1440);
    const RunResult r = tvn({"C=" + c, "A=" + one + "," + two}, keys + " Wait*10 DiskChange \"C\"");
    EXPECT_TRUE(on_image(one, "X/X1.BIN") == std::string(100000, 'x'));
    EXPECT_EQ(on_image(one, "X/X2.BIN"), "<none>");
    EXPECT_TRUE(on_image(two, "X/X2.BIN") == std::string(100000, 'y'));
    EXPECT_TRUE(on_image(two, "X/Y/Y1.BIN") == std::string(1000, 'z'));
    EXPECT_TRUE(fsck_clean(one));
    EXPECT_TRUE(fsck_clean(two));
    EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  }
}

// Only the files that the search specification lets into the list are copied and counted.
TEST_F(DirectoryCopy, TheSearchSpecificationChoosesTheFilesOfEachDirectory) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  const std::string spec = "F7 Ctrl-Backspace \"*.TXT\" Enter Enter ";
  RunResult r = tvn({"C=" + c, "D=" + d}, spec + kTagBAndBelow);
  EXPECT_EQ(trimmed(row(r, 24)),
            "Use SPACE BAR to tag or untag highlighted directory. TAGGED SIZE: 1100")
      << join(r.screen);
  r = tvn({"C=" + c, "D=" + d}, spec + kTagBAndBelow + " Enter \"Y\"");
  EXPECT_TRUE(on_host(d, "A/B/B1.TXT") == content(kTree[2]));
  EXPECT_TRUE(on_host(d, "A/B/C/C1.TXT") == content(kTree[4]));
  EXPECT_EQ(on_host(d, "A/B/B2.DAT"), "<none>");
  // The destination drive's current directory is where it was before the copy.
  r = tvn({"C=" + c, "D=" + d}, spec + kTagBAndBelow + " Enter \"Y\" Wait*10 F3 \"D\"");
  EXPECT_EQ(listing::path_field(r), "D:\\") << join(r.screen);
}

// A map loaded from its log file has no per-directory sizes: the directory copy scans again.
TEST_F(DirectoryCopy, AMapFromTheLogFileIsScannedAgainForTheSizes) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  const std::string logging =
      listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1);
  const std::vector<std::string> args = {"--drive", "C=" + c, "--drive", "D=" + d};
  run_headless(logging, args, "");  // writes the log file
  const RunResult r = run_headless(logging, args, kTagBAndBelow);
  EXPECT_EQ(trimmed(row(r, 24)),
            "Use SPACE BAR to tag or untag highlighted directory. TAGGED SIZE: 66621")
      << join(r.screen);
}

// Two letters on one host directory: every file would be copied onto itself. The engine
// refuses the first, which ends the copy, and no file is touched.
TEST_F(DirectoryCopy, ACopyOntoTheSameDirectoryUnderAnotherLetterIsRefused) {
  const std::string c = dir + "/c";
  make_host_tree(c);
  const RunResult r = tvn({"C=" + c, "D=" + c}, std::string(kTagBAndBelow) + " Enter \"Y\"");
  EXPECT_TRUE(has(r, "The destination is the same as the source.")) << join(r.screen);
  for (const TreeFile& f : kTree) EXPECT_TRUE(on_host(c, f.path) == content(f)) << f.path;
}

// A file where the copy must make a directory: the copy ends with a message, not silently.
TEST_F(DirectoryCopy, ADirectoryThatCannotBeMadeEndsTheCopyWithAMessage) {
  const std::string c = dir + "/c", d = dir + "/d";
  make_host_tree(c);
  fs::create_directories(d);
  write_file(d + "/A", "a file");
  RunResult r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter \"Y\"");
  EXPECT_TRUE(has(r, "Path (or file) not available")) << join(r.screen);
  EXPECT_EQ(read_file(d + "/A"), "a file");
  r = tvn({"C=" + c, "D=" + d}, std::string(kTagBAndBelow) + " Enter \"Y\" \"x\"");
  EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
}

}  // namespace

// Copy and Move in a running TVN, headless: each mode with its prompts and messages, the
// operation screen and its progress column, the overwrite questions, ESC and other keys during a
// run, a full diskette continued on the next medium, and the copies left on host directories and
// on images made by mkfs.fat (checked with mtools and fsck.fat -n).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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
using listing::on_image;
using listing::quote;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

class CopyMove : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("copy");
    c = dir + "/c";
    d = dir + "/d";
    fs::create_directories(c);
    fs::create_directories(d);
  }
  RunResult tvn(const std::vector<std::string>& drives, const std::string& keys) {
    std::vector<std::string> args;
    for (const std::string& drive : drives) args.insert(args.end(), {"--drive", drive});
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  std::string dir, c, d;
};

TEST_F(CopyMove, CopyHighlightedToAnotherDriveGoesStraightToTheOperationScreen) {
  write_file(c + "/HELLO.TXT", "hello");
  const std::string a = image(dir, "a.img", "-F 12", 1440);
  // At the confirmation.
  RunResult r = tvn({"C=" + c, "A=" + a}, "\"C\" \"H\" \"A\"");
  EXPECT_EQ(row(r, 1).substr(0, 21), "  Copying From: C:\\  ");
  EXPECT_EQ(row(r, 2).substr(0, 17), "            To: A");
  EXPECT_TRUE(has(r, "Press RETURN to start, D for directory, ESC to quit"));
  EXPECT_EQ(row(r, 6).substr(0, 38), "   Copying this file  ===>   HELLO.TXT");
  EXPECT_TRUE(has(r, "Press ESC to stop Copying"));
  // RETURN, and RETURN at the overwrite question: the file is copied, the list is back.
  r = tvn({"C=" + c, "A=" + a}, "\"C\" \"H\" \"A\" Enter Enter");
  EXPECT_EQ(on_image(a, "HELLO.TXT"), "hello");
  EXPECT_TRUE(has(r, "PATH   >> C:\\"));
  EXPECT_TRUE(fsck_clean(a));
  // Again: RETURN at the overwrite question counts as N, so the engine asks for the file.
  r = tvn({"C=" + c, "A=" + a}, "\"C\" \"H\" \"A\" Enter Enter");
  EXPECT_TRUE(has(r, "HELLO.TXT exists on drive A -- do you want to overwrite it?  (Y/N)"))
      << join(r.screen);
}

TEST_F(CopyMove, TheCommandsRefusalsInTheirBoxes) {
  write_file(c + "/A.TXT", "a");
  fs::create_directories(c + "/SUB");
  struct Case {
    const char* what;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"unknown drive", "\"C\" \"H\" \"Q\"", "Invalid drive."},
      {"nothing tagged", "\"C\" \"T\"", "There are no tagged files in this directory"},
      {"a directory", "End \"C\" \"H\"", "You can't copy directories"},
      {"the box's title", "\"C\" \"T\"", "Copy Files"},
      {"the drive prompt", "\"C\" \"H\"", "Enter letter of drive to copy to:"},
      {"the drive prompt's title", "\"C\" \"H\"", "Copy Highlighted Files"},
      {"moving a directory", "End \"M\" \"H\"", "You can't move directories"},
      {"moving nothing tagged", "\"M\" \"T\"", "There are no tagged files in this directory"},
      {"one directory under two letters", "\"C\" \"H\" \"D\"",
       "The destination is the same as the source."},
      {"one directory under two letters", "\"C\" \"H\" \"D\"",
       "You must select a different directory."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RunResult r = tvn({"C=" + c, "D=" + c}, k.keys);
    EXPECT_TRUE(has(r, k.message)) << join(r.screen);
  }
}

TEST_F(CopyMove, CopyTaggedShowsEighteenNamesScrollsOnePerFileAndMarksTheCopiesForRetag) {
  const std::vector<std::string> names = listing::numbered("F", 30, ".TXT");
  for (const std::string& n : names) write_file(c + "/" + n, n);
  // Tag all, then Copy Tagged to D:.
  RunResult r = tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\"");
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(row(r, 6 + i).substr(29, 7), names[size_t(i)].substr(0, 7)) << i;
  }
  EXPECT_EQ(row(r, 24).substr(0, 3), "═");
  r = tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\"");
  for (const std::string& n : names) EXPECT_EQ(read_file(d + "/" + n), n) << n;
  // The list is back, every copied file with the retag mark, no file tagged.
  EXPECT_TRUE(has(r, "PATH   >> C:\\"));
  for (int list_row = 0; list_row < 17; ++list_row) {
    EXPECT_EQ(listing::cells(row(r, 8 + list_row))[31], "∙") << list_row;
  }
  EXPECT_TRUE(has(r, "║   0║ Tagged"));
}

// The key typed after Y reaches the keyboard while the first file is copied.
TEST_F(CopyMove, EscBetweenFilesStopsTheRunAndOtherKeysAreDropped) {
  for (const char* n : {"A.TXT", "B.TXT"}) write_file(c + "/" + n, n);
  RunResult r = tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\" Esc");
  EXPECT_EQ(read_file(d + "/A.TXT"), "A.TXT");
  EXPECT_FALSE(fs::exists(d + "/B.TXT"));
  EXPECT_TRUE(has(r, "PATH   >> C:\\"));
  r = tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\" \"x\" \"x\"");
  EXPECT_EQ(read_file(d + "/A.TXT"), "A.TXT");
  EXPECT_EQ(read_file(d + "/B.TXT"), "B.TXT");
}

TEST_F(CopyMove, OverwriteAllYesOverwritesAndNoAsksForEachFile) {
  write_file(c + "/A.TXT", "new a");
  write_file(c + "/B.TXT", "new b");
  write_file(d + "/A.TXT", "old a");
  write_file(d + "/B.TXT", "old b");
  // N: asked for A (N: not copied) and for B (Y: copied).
  tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"N\" \"N\" \"Y\"");
  EXPECT_EQ(read_file(d + "/A.TXT"), "old a");
  EXPECT_EQ(read_file(d + "/B.TXT"), "new b");
  // Y: both overwritten without a question.
  write_file(c + "/B.TXT", "newer b");
  tvn({"C=" + c, "D=" + d}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\"");
  EXPECT_EQ(read_file(d + "/A.TXT"), "new a");
  EXPECT_EQ(read_file(d + "/B.TXT"), "newer b");
}

// A new host file made by a copy gets its source's permission bits less the umask, as cp gives
// them (from an image: 666 less the umask, without the write bits when the copy is made
// read-only); a file that is overwritten keeps its own mode.
TEST_F(CopyMove, ACopyOntoAHostDirectoryGetsItsSourcesPermissionsAndAnOverwrittenFileKeepsItsOwn) {
  struct Case {
    const char* what;
    mode_t source, umask, existing, expected;  // existing 0: no file there before
    bool from_image, read_only;
  };
  const Case cases[] = {
      {"a private file", 0600, 022, 0, 0600, false, false},
      {"a program", 0755, 022, 0, 0755, false, false},
      {"a program for its owner", 0700, 022, 0, 0700, false, false},
      {"the umask applies", 0664, 077, 0, 0600, false, false},
      {"overwritten: its own mode", 0755, 022, 0640, 0640, false, false},
      {"overwritten: private stays private", 0644, 022, 0600, 0600, false, false},
      {"from an image", 0, 022, 0, 0644, true, false},
      {"from an image, umask 077", 0, 077, 0, 0600, true, false},
      {"read-only from an image", 0, 022, 0, 0444, true, true},
  };
  for (const Case& k : cases) {
    const std::string from = make_temp_dir("from"), to = make_temp_dir("to");
    std::string source_drive = "C=" + from;
    if (k.from_image) {
      const std::string a = image(from, "a.img", "-F 12", 1440);
      write_file(from + "/FILE.TXT", "data");
      ASSERT_TRUE(shell(listing::mtools(a, "mcopy", quote(from + "/FILE.TXT") + " ::/")));
      if (k.read_only) {
        ASSERT_TRUE(listing::mattrib(a, "+r", "/FILE.TXT"));
      }
      source_drive = "C=" + a;
    } else {
      write_file(from + "/FILE.TXT", "data");
      fs::permissions(from + "/FILE.TXT", fs::perms(k.source));
    }
    if (k.existing) {
      write_file(to + "/FILE.TXT", "old");
      fs::permissions(to + "/FILE.TXT", fs::perms(k.existing));
    }
    const mode_t old_umask = umask(k.umask);
    const RunResult r = tvn({source_drive, "D=" + to}, "\"C\" \"H\" \"D\" Enter \"Y\"");
    umask(old_umask);
    // A file from an image gets its DOS name in lower case.
    const std::string copy = to + (k.from_image ? "/file.txt" : "/FILE.TXT");
    ASSERT_EQ(read_file(copy), "data") << k.what << "\n" << join(r.screen);
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, k.expected)
        << k.what << std::oct << " got " << (st.st_mode & 0777);
  }
}

// A 160 KB diskette full after the first file; the second goes on the next medium after the
// disk-change key, the partial copy on the first gone.
TEST_F(CopyMove, AFullDisketteGoesOnOnTheNextMediumAfterTheDiskChangeKey) {
  write_file(c + "/A.BIN", std::string(100000, 'a'));
  write_file(c + "/B.BIN", std::string(100000, 'b'));
  const std::string one = image(dir, "one.img", "-F 12", 160);
  const std::string two = image(dir, "two.img", "-F 12", 1440);
  const RunResult r = tvn({"C=" + c, "A=" + one + "," + two},
                          "\"T\" \"A\" \"C\" \"T\" \"A\" Enter \"Y\" DiskChange \"C\"");
  EXPECT_EQ(on_image(one, "A.BIN"), std::string(100000, 'a'));
  EXPECT_EQ(on_image(one, "B.BIN"), "<none>");
  EXPECT_EQ(on_image(two, "B.BIN"), std::string(100000, 'b'));
  EXPECT_TRUE(fsck_clean(one));
  EXPECT_TRUE(fsck_clean(two));
  EXPECT_TRUE(has(r, "PATH   >> C:\\")) << join(r.screen);
}

// Sets FAT12 entry n to v in both FATs of a 1.44 MB image made by mkfs.fat (one reserved sector,
// two FATs of nine sectors).
void set_fat12(const std::string& img, uint32_t n, uint16_t v) {
  std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
  for (const std::streamoff fat : {512, 512 + 9 * 512}) {
    const std::streamoff at = fat + std::streamoff(n + n / 2);
    uint8_t b[2];
    f.seekg(at);
    f.read(reinterpret_cast<char*>(b), 2);
    uint16_t w = uint16_t(b[0] | b[1] << 8);
    w = n % 2 ? uint16_t((w & 0x000F) | v << 4) : uint16_t((w & 0xF000) | v);
    b[0] = uint8_t(w), b[1] = uint8_t(w >> 8);
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(b), 2);
  }
}

// A file whose cluster chain is damaged cannot be read: the read is a critical error, shown on
// the top line as any failing medium is, and the command ends there with no copy left and the
// file still tagged.
TEST_F(CopyMove, ADamagedClusterChainIsACriticalErrorAndLeavesNoCopy) {
  const std::string staging = make_temp_dir("staging");
  write_file(staging + "/BIG.BIN", std::string(300000, 'x'));
  write_file(staging + "/OK.TXT", "fine");
  struct Case {
    const char* what;
    uint16_t entry_100;
  };
  const Case cases[] = {
      {"a loop", 50}, {"an early end", 0xFFF}, {"past the last cluster", 4000}, {"free", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string a =
        image(dir, std::string("a") + std::to_string(k.entry_100) + ".img", "-F 12", 1440);
    ASSERT_TRUE(listing::mcopy(a, {staging + "/BIG.BIN", staging + "/OK.TXT"}, "/"));
    set_fat12(a, 100, k.entry_100);  // BIG.BIN holds clusters 2 to 587
    const std::string out = make_temp_dir("out");
    const std::string keys = "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\"";
    RunResult r = tvn({"C=" + a, "D=" + out}, keys);
    EXPECT_NE(row(r, 1).find("GENERAL DISK ERROR"), std::string::npos) << join(r.screen);
    r = tvn({"C=" + a, "D=" + out}, keys + " Wait*10 \"x\"");
    EXPECT_TRUE(has(r, "PATH   >> C:\\")) << join(r.screen);
    EXPECT_TRUE(has(r, "║   2║ Tagged")) << join(r.screen);
    EXPECT_TRUE(fs::is_empty(out));
  }
}

// The copy gets exactly the source's read-only, hidden, system and archive bits, from an image
// onto an image and onto a host directory (where they are stored beside the file): a source
// without the archive bit gives a copy without it.
TEST_F(CopyMove, ACopyGetsExactlyTheSourcesFourAttributeBits) {
  namespace attr = pc::attr;
  struct Source {
    const char* name;
    const char* flags;  // for mattrib
    uint8_t bits;
  };
  const Source sources[] = {
      {"R.TXT", "-a +r", attr::kReadOnly},
      {"N.TXT", "-a", 0},
      {"HS.TXT", "-a +h +s", attr::kHidden | attr::kSystem},
      {"A.TXT", "+a", attr::kArchive},
      {"RHA.TXT", "+a +r +h", attr::kReadOnly | attr::kHidden | attr::kArchive},
  };
  const std::string staging = make_temp_dir("staging");
  const std::string src = image(dir, "src.img", "-F 12", 1440);
  for (const Source& s : sources) {
    write_file(staging + "/" + s.name, s.name);
    ASSERT_TRUE(listing::mcopy(src, {staging + "/" + s.name}, "/"));
    ASSERT_TRUE(listing::mattrib(src, s.flags, std::string("/") + s.name));
  }
  const std::string a = image(dir, "dst.img", "-F 12", 1440);
  // Hidden and system files in the list; the archive bit not in the set, so the sources keep it.
  const std::string exe =
      listing::tvn_configured(config::search::kNormal | config::search::kDirectory |
                                  config::search::kHidden | config::search::kSystem,
                              config::kSortName);
  for (const char* to : {"A", "D"}) {
    const RunResult r =
        run_headless(exe, {"--drive", "C=" + src, "--drive", "A=" + a, "--drive", "D=" + d},
                     std::string("\"T\" \"A\" \"C\" \"T\" \"") + to + "\" Enter \"Y\"");
    EXPECT_TRUE(has(r, "PATH   >> C:\\")) << join(r.screen);
  }
  std::string why;
  auto m = test::make_machine({}, {{'A', pc::make_image_drive({a}, {}, why)},
                                   {'C', pc::make_image_drive({src}, {}, why)},
                                   {'D', pc::make_host_drive(d)}});
  for (const char drive : {'C', 'A', 'D'}) {
    for (const Source& s : sources) {
      const std::string path = std::string(1, drive) + ":\\" + s.name;
      uint8_t bits = 0xFF;
      EXPECT_EQ(m->dos().get_attributes(path.c_str(), bits), 0) << path;
      EXPECT_EQ(int(bits), int(s.bits)) << path;
    }
  }
  m.reset();
  EXPECT_EQ(on_image(a, "RHA.TXT"), "RHA.TXT");
  EXPECT_EQ(read_file(d + "/r.txt"), "R.TXT");
  EXPECT_TRUE(fsck_clean(a));
}

// From an image onto a 160 KB diskette that fills with the first of two files: C after the
// disk-change key puts the second on the next medium, asking again there for a file of its name
// unless the run said overwrite; S passes it over and leaves it tagged. (The keys wait until the
// prompt, so that the run's look at the keyboard between files does not take them.)
TEST_F(CopyMove, ImageToImageOntoTheNextMediumWithCOrSkippedWithS) {
  const std::string a_bin(100000, 'a'), b_bin(100000, 'b');
  const std::string staging = make_temp_dir("staging");
  write_file(staging + "/A.BIN", a_bin);
  write_file(staging + "/B.BIN", b_bin);
  write_file(staging + "/OLD", "old b");
  struct Case {
    const char* what;
    const char* keys;   // after Copy Tagged to A: and RETURN at the confirmation
    bool b_there;       // the second medium holds a B.BIN already
    const char* two_b;  // B.BIN on the second medium afterwards
    const char* tagged;
  };
  const std::string b = b_bin;
  const Case cases[] = {
      {"C", "\"Y\" Wait*10 DiskChange \"C\"", false, nullptr, "0"},
      {"C onto a medium with the name, overwrite all", "\"Y\" Wait*10 DiskChange \"C\"", true,
       nullptr, "0"},
      {"C onto a medium with the name, asked: N", "Enter Wait*10 DiskChange \"C\" \"N\"", true,
       "old b", "1"},
      {"S", "\"Y\" Wait*10 \"S\"", false, "<none>", "1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string here = make_temp_dir("media");
    const std::string source = image(here, "c.img", "-F 12", 1440);
    ASSERT_TRUE(listing::mcopy(source, {staging + "/A.BIN", staging + "/B.BIN"}, "/"));
    const std::string one = image(here, "one.img", "-F 12", 160);
    const std::string two = image(here, "two.img", "-F 12", 1440);
    if (k.b_there) {
      ASSERT_TRUE(listing::mcopy(two, {staging + "/OLD"}, "/"));
      ASSERT_TRUE(shell(listing::mtools(two, "mren", "::/OLD ::/B.BIN")));
    }
    const RunResult r = tvn({"C=" + source, "A=" + one + "," + two},
                            std::string("\"T\" \"A\" \"C\" \"T\" \"A\" Enter ") + k.keys);
    EXPECT_TRUE(on_image(one, "A.BIN") == a_bin);
    EXPECT_EQ(on_image(one, "B.BIN"), "<none>");
    const std::string two_b = on_image(two, "B.BIN");
    EXPECT_TRUE(two_b == (k.two_b ? std::string(k.two_b) : b)) << two_b.substr(0, 20);
    EXPECT_TRUE(on_image(source, "A.BIN") == a_bin);
    EXPECT_TRUE(on_image(source, "B.BIN") == b);
    for (const std::string& img : {source, one, two}) EXPECT_TRUE(fsck_clean(img)) << img;
    EXPECT_TRUE(has(r, "PATH   >> C:\\")) << join(r.screen);
    EXPECT_EQ(listing::counts(r).tagged, k.tagged) << join(r.screen);
  }
}

// With log files kept, Copy to another drive loads that drive's map for the default
// destination: a drive that is not ready shows its critical error there, and the command ends
// with it instead of going on to the confirmation.
TEST_F(CopyMove, ADriveNotReadyWhileItsMapIsLoadedEndsTheCommand) {
  write_file(c + "/HELLO.TXT", "hello");
  const std::string a = image(dir, "a.img", "-F 12", 1440);
  const std::string a_before = read_file(a);
  const std::string logging =
      listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1);
  const std::vector<std::string> args = {"--drive", "C=" + c,  "--drive",
                                         "A=" + a,  "--fault", "A:notready"};
  RunResult r = run_headless(logging, args, "\"T\" \"A\" \"C\" \"T\" \"A\"");
  EXPECT_TRUE(has(r, "DRIVE IS NOT READY")) << join(r.screen);
  r = run_headless(logging, args, "\"T\" \"A\" \"C\" \"T\" \"A\" \"x\"");
  EXPECT_FALSE(has(r, "Press RETURN to start")) << join(r.screen);
  EXPECT_FALSE(has(r, "DRIVE IS NOT READY"));
  EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  EXPECT_TRUE(read_file(a) == a_before);
}

TEST_F(CopyMove, TheDiskFullPromptAsksForANewDisk) {
  write_file(c + "/A.BIN", std::string(200000, 'a'));
  const std::string one = image(dir, "one.img", "-F 12", 160);
  const RunResult r = tvn({"C=" + c, "A=" + one}, "\"C\" \"H\" \"A\" Enter \"Y\"");
  EXPECT_TRUE(has(r, "Disk A IS FULL -- INSERT NEW DISK and (C)ontinue or (S)kip file"));
  EXPECT_EQ(on_image(one, "A.BIN"), "<none>");
  EXPECT_TRUE(fsck_clean(one));
}

}  // namespace

namespace {

TEST_F(CopyMove, CopyOnTheListsOwnDriveChoosesTheDestinationOnTheMap) {
  write_file(c + "/HELLO.TXT", "hello");
  fs::create_directories(c + "/OTHER");
  fs::create_directories(c + "/SUB");
  RunResult r = tvn({"C=" + c}, "\"C\" \"H\" \"C\"");
  EXPECT_EQ(row(r, 1).substr(0, 17), "Copying from: C:\\");
  EXPECT_TRUE(
      has(r, "Copy Files: Use arrow to highlight destination directory; then, press RETURN"));
  EXPECT_TRUE(has(r, "Press  'S' to scan or 'L' to logon another drive, or press ESC to quit"));
  // Down to OTHER, RETURN, RETURN at the confirmation, RETURN (N) at the overwrite question.
  r = tvn({"C=" + c}, "\"C\" \"H\" \"C\" Down Enter Enter Enter");
  EXPECT_EQ(read_file(c + "/OTHER/HELLO.TXT"), "hello");
  EXPECT_EQ(read_file(c + "/HELLO.TXT"), "hello");
  // The root is the list's own directory: refused, and ESC there ends the command.
  r = tvn({"C=" + c}, "\"C\" \"H\" \"C\" Enter");
  EXPECT_TRUE(has(r, "The destination is the same as the source.")) << join(r.screen);
  r = tvn({"C=" + c}, "\"C\" \"H\" \"C\" Enter Esc");
  EXPECT_TRUE(has(r, "PATH   >> C:\\"));
}

TEST_F(CopyMove, DAtTheConfirmationOpensTheMapOfTheDestinationDrive) {
  write_file(c + "/HELLO.TXT", "hello");
  fs::create_directories(d + "/DEEP/ER");
  const RunResult r = tvn({"C=" + c, "D=" + d}, "\"C\" \"H\" \"D\" \"D\"");
  EXPECT_TRUE(has(r, "DEEP")) << join(r.screen);
  EXPECT_TRUE(has(r, "Copy Files: Use arrow"));
  tvn({"C=" + c, "D=" + d}, "\"C\" \"H\" \"D\" \"D\" Down Down Enter Enter Enter");
  EXPECT_EQ(read_file(d + "/DEEP/ER/HELLO.TXT"), "hello");
}

TEST_F(CopyMove, MoveRenamesIntoTheChosenDirectoryAndTakesTheFileOutOfTheList) {
  write_file(c + "/A.TXT", "a");
  write_file(c + "/B.TXT", "b");
  fs::create_directories(c + "/SUB");
  RunResult r = tvn({"C=" + c}, "\"M\" \"H\"");
  EXPECT_EQ(row(r, 1).substr(0, 14), " Moving from: ");
  EXPECT_TRUE(
      has(r, "Move Files: Use arrow to highlight destination directory; then, press RETURN"));
  EXPECT_EQ(row(r, 25).substr(32, 17), "Press ESC to quit");
  r = tvn({"C=" + c}, "\"M\" \"H\" Down Enter Enter");
  EXPECT_EQ(read_file(c + "/SUB/A.TXT"), "a");
  EXPECT_FALSE(fs::exists(c + "/A.TXT"));
  // The list holds B.TXT and SUB now, with the bar still on its first row.
  EXPECT_TRUE(has(r, "║   1║ Files"));
  EXPECT_TRUE(has(r, "B       .TXT"));
  EXPECT_FALSE(has(r, "A       .TXT"));
}

TEST_F(CopyMove, MoveOntoANameThatExistsLeavesBothFilesAndGoesOnWithTheNext) {
  write_file(c + "/A.TXT", "a");
  write_file(c + "/B.TXT", "b");
  fs::create_directories(c + "/SUB");
  write_file(c + "/SUB/A.TXT", "the other a");
  const RunResult r = tvn({"C=" + c}, "\"T\" \"A\" \"M\" \"T\" Down Enter Enter");
  EXPECT_EQ(read_file(c + "/A.TXT"), "a");
  EXPECT_EQ(read_file(c + "/SUB/A.TXT"), "the other a");
  EXPECT_EQ(read_file(c + "/SUB/B.TXT"), "b");
  EXPECT_FALSE(fs::exists(c + "/B.TXT"));
  EXPECT_TRUE(has(r, "PATH   >> C:\\"));
}

}  // namespace

// The directory map headless: the map of FAT images made by mkfs.fat and filled by mtools, and of
// host directories, drawn line for line; the log file written by one run and loaded by the next
// without a scan, and damaged log files scanned instead; the map keys at the edges; RETURN into
// a directory and into one that is gone; M and R with their messages; S and L; the drive prompt;
// more than 550 directories; a tree deeper than a DOS path; drives reported as changed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using listing::mmd;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunExtras;
using testing_support::RunResult;
using testing_support::write_file;

// Exit status the runs here return when the scripted keys are used up while the program is still
// open. A run that quits through F10 returns 0 instead, as the test of the removed original
// directory checks.
constexpr int kScriptDry = 3;
constexpr uint8_t kDefaultSet = listing::kDefaultSearchSet;
// The hidden bit on top of the default search set; with the default set alone, a hidden directory
// stays off the map.
constexpr uint8_t kWithHidden = listing::kDefaultSearchSet | config::search::kHidden;
// The log file has one fixed size however few directories are mapped: 7 bytes of header and 550
// nodes of 19 bytes, 7 + 550 x 19 = 10457. A size check therefore shows that a whole file was
// written, not what is in it.
constexpr int kLogBytes = 10457;

// TVN with log files on (the default configuration), or off.
std::string tvn_logging(uint8_t attributes = kDefaultSet) {
  // The last argument switches the log files on; tvn_not_logging differs from the default call in
  // that argument alone.
  return listing::tvn_configured(attributes, config::kSortName, 1);
}
std::string tvn_not_logging() {
  return listing::tvn_configured(kDefaultSet, config::kSortName, 0);
}

// The log files in the drive's root (--map-files root), where these tests look at them.
RunResult tvn_on(const std::string& drive, const std::string& keys,
                 const std::string& exe = tvn_logging(), std::vector<std::string> extra = {}) {
  // The drive under test is C: throughout. The extra arguments come after it and carry a second
  // drive or a disk fault.
  std::vector<std::string> args = {"--map-files", "root", "--drive", "C=" + drive};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_headless(exe, args, keys);
}

// A FAT image with the directories made in the order given.
std::string image_with(const std::string& name, const std::vector<std::string>& dirs,
                       const std::string& mkfs = "-F 12", int kilobytes = 1440) {
  // The image lies in a fresh temporary directory, so calls with the same name do not meet. A
  // parent must stand before its children in dirs, because mmd runs once per entry. EXPECT is used
  // because gtest's ASSERT macros cannot return from a function that has a value.
  const std::string image = listing::make_image(make_temp_dir(name), mkfs, kilobytes);
  for (const std::string& d : dirs) EXPECT_TRUE(mmd(image, d)) << d;
  return image;
}

bool fsck_clean(const std::string& image) {
  // With -n fsck.fat changes nothing on the image, so the check can stand between two runs without
  // repairing what the next one reads.
  return shell("fsck.fat -n " + listing::quote(image));
}

bool image_has(const std::string& image, const std::string& dos_path) {
  return shell(listing::mtools(image, "mdir", "-b " + listing::quote("::" + dos_path)));
}

// The map rows 4 to 22, without trailing blanks.
std::vector<std::string> map_rows(const RunResult& r) {
  std::vector<std::string> out;
  // Screen rows count from 1 and the vector from 0, hence row - 1. A run that left a short screen
  // or none gives fewer rows instead of an access past the end.
  for (int row = 4; row <= 22 && size_t(row) <= r.screen.size(); ++row) {
    std::string s = r.screen[size_t(row - 1)];
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased. The same idiom serves in selected_path and in the scrolling test.
    s.erase(s.find_last_not_of(' ') + 1);
    out.push_back(s);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  // With the empty rows at the end dropped, size() is the number of lines the map takes up, which
  // several tests compare directly. Callers that index a row near the end must check the size
  // first.
  return out;
}

// The selected node's path on row 2.
std::string selected_path(const RunResult& r) {
  // A run that drew no screen yields a text that equals no path, so the comparison fails readably.
  if (r.screen.size() < 2) return "(no screen)";
  std::string s = listing::columns(r.screen[1], 15, 80);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The free bytes that mdir reports ("1 443 328 bytes free").
size_t free_bytes(const std::string& image) {
  const std::string out = image + ".dir";
  if (std::system((listing::mtools(image, "mdir", "::/") + " > " + listing::quote(out)).c_str()) !=
      0) {
    // A failed mdir gives 0, the same value as a full disk. A caller that wants to prove a disk
    // full must first see a positive number from the same image.
    return 0;
  }
  const std::string text = read_file(out);
  const size_t end = text.rfind(" bytes free");
  if (end == std::string::npos) return 0;
  size_t begin = end;
  // Walks back from the words over digits and the blanks that group them. For "1 443 328 bytes
  // free" the loop below then drops the blanks and leaves 1443328; blanks in front of the number
  // do no harm for the same reason.
  while (begin > 0 &&
         (std::isdigit(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == ' ')) {
    --begin;
  }
  std::string digits;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] != ' ') digits += text[i];
  }
  return digits.empty() ? 0 : std::stoul(digits);
}

bool screen_has(const RunResult& r, const std::string& text) {
  return join(r.screen).find(text) != std::string::npos;
}

// Reads the log file out of an image, or gives an empty string when there is none. The copy from
// an earlier call is removed first; otherwise a missing log would be answered with the old bytes.
// mcopy's result is ignored because absence is a valid answer here.
std::string log_of(const std::string& image) {
  const std::string out = image + ".log";
  fs::remove(out);
  shell(listing::mtools(image, "mcopy", "::/TARVO.LOG " + listing::quote(out)));
  return fs::exists(out) ? read_file(out) : "";
}

// Replaces the log file on the image; -o makes mcopy overwrite the existing one without asking.
void put_log(const std::string& image, const std::string& bytes) {
  const std::string in = image + ".new";
  write_file(in, bytes);
  EXPECT_TRUE(shell(listing::mtools(image, "mcopy", "-o " + listing::quote(in) + " ::/TARVO.LOG")));
}

// Subdirectories made out of order, a chain three deep, a second sister of A, a hidden one.
const std::vector<std::string> kTree = {"/B", "/A", "/C", "/A/X", "/A/X/Y", "/A/W", "/C/Q", "/H"};

// The expected drawing of kTree, with H included. A first child shares its parent's line and later
// sisters get their own, so the root and eight directories need five lines, one for each directory
// without children: W, Y, B, Q and H. W stands before X though it was made later.
const std::vector<std::string> kTreeRows = {
    "  \\(ROOT) ─────┬ A ───────────┬ W",
    "               │              └ X ──────────── Y",
    "               ├ B",
    "               ├ C ──────────── Q",
    "               └ H",
};

TEST(DirectoryMap, TheMapIsDrawnLineForLineInNameOrderWithHiddenDirectoriesOnlyWhenAsked) {
  const std::string image = image_with("tree", kTree);
  ASSERT_TRUE(listing::mattrib(image, "+h", "/H"));
  RunResult r = tvn_on(image, "D", tvn_logging(kWithHidden));
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(map_rows(r), kTreeRows) << join(r.screen);
  EXPECT_EQ(listing::columns(r.screen[0], 29, 50), "TARVO II Directory Map");
  EXPECT_EQ(selected_path(r), "C:\\");
  EXPECT_TRUE(screen_has(r, "(M)ake directory  (S)can disk  (L)og on to disk  (R)emove directory"));
  // The selected name is highlighted: positions 2 to 13 of its level.
  EXPECT_EQ(r.attrs[3].substr(2 * 2, 2 * 12), "707070707070707070707070");
  // attrs holds two hex digits per screen cell, so cell n starts at 2 * n. Cell 14, at offset 28,
  // is the first one after the twelve highlighted cells, and it shows where the highlight ends.
  EXPECT_EQ(r.attrs[3].substr(2 * 14, 2), "0F");

  const std::string plain = image_with("plain", kTree);
  ASSERT_TRUE(listing::mattrib(plain, "+h", "/H"));
  r = tvn_on(plain, "D");
  std::vector<std::string> without_hidden = kTreeRows;
  without_hidden.pop_back();
  // With H gone, C is the last sister and its branch must become a corner. The line characters
  // take several bytes in UTF-8, so the replacement spans the length of the string, not one char.
  without_hidden.back().replace(without_hidden.back().find("├"), std::string("├").size(), "└");
  EXPECT_EQ(map_rows(r), without_hidden) << join(r.screen);
}

TEST(DirectoryMap, TheLogFileWrittenByOneRunIsLoadedByTheNextWithoutAScan) {
  for (const char* fat : {"-F 12", "-F 16"}) {
    // FAT16 needs at least 4085 clusters, more than a 1440 KB image has sectors to offer, so that
    // case uses a 16 MB image.
    const std::string image =
        image_with("log", kTree, fat, fat[3] == '1' && fat[4] == '6' ? 16384 : 1440);
    RunResult r = tvn_on(image, "");  // start-up scans and writes the log file
    EXPECT_EQ(r.status, kScriptDry) << r.err;
    const std::string log = log_of(image);
    ASSERT_EQ(log.size(), size_t(kLogBytes)) << fat;
    EXPECT_TRUE(fsck_clean(image)) << fat;
    // A directory made behind TVN's back is not on the loaded map; S finds it.
    ASSERT_TRUE(mmd(image, "/D"));
    r = tvn_on(image, "D");
    EXPECT_EQ(map_rows(r), kTreeRows) << fat << join(r.screen);
    r = tvn_on(image, "D S Enter");
    EXPECT_EQ(map_rows(r)[4], "               ├ D") << fat << join(r.screen);
    EXPECT_NE(log_of(image), log) << "S rewrites the log file";
    // L loads the file that S wrote: D is there.
    r = tvn_on(image, "D L C");
    EXPECT_EQ(map_rows(r)[4], "               ├ D") << fat << join(r.screen);
  }
}

TEST(DirectoryMap, AHostDirectoryKeepsItsMapInTnetLogInItsRoot) {
  const std::string dir = make_temp_dir("host");
  for (const char* d : {"B", "A", "A/X", "C"}) fs::create_directories(dir + "/" + d);
  RunResult r = tvn_on(dir, "D");
  EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ─────┬ A ──────────── X",
                                                   "               ├ B", "               └ C"}))
      << join(r.screen);
  // A host directory's log has the same size as one on an image; just its name differs, tnet.log
  // against TARVO.LOG.
  EXPECT_EQ(fs::file_size(dir + "/tnet.log"), uint64_t(kLogBytes));
  fs::create_directories(dir + "/D");
  r = tvn_on(dir, "D");
  EXPECT_EQ(map_rows(r).size(), 3u) << "loaded, not scanned\n" << join(r.screen);
  // With log files off nothing is read or written: every map is scanned.
  r = tvn_on(dir, "D", tvn_not_logging());
  EXPECT_TRUE(screen_has(r, "Scan Drive")) << "no map yet\n" << join(r.screen);
  // Without a log file the D key ends at the drive prompt, so a second key, C, is needed to start
  // the scan. The fourth line is the directory D, which the loaded map above lacked.
  r = tvn_on(dir, "D C", tvn_not_logging());
  EXPECT_EQ(map_rows(r).size(), 4u) << join(r.screen);
  const std::string empty = make_temp_dir("nolog");
  tvn_on(empty, "D C", tvn_not_logging());
  EXPECT_FALSE(fs::exists(empty + "/tnet.log"));
}

// A second host drive's valid log file is trusted the first time the run looks at the drive: at
// L, and when a copy shows its map for the destination. A directory made behind TVN's back shows
// that nothing was scanned; the file's bytes that nothing was written.
TEST(DirectoryMap, AValidLogFileOfAnotherHostDriveIsLoadedWithoutAScanOrARewrite) {
  const std::string c = make_temp_dir("trusted_c");
  const std::string d = make_temp_dir("trusted_d");
  // ONE.TXT gives the copy case a file to work on. CSUB is needed because D on a drive without
  // subdirectories opens the drive prompt instead of the map, and the keys that follow would then
  // be taken by the prompt.
  write_file(c + "/ONE.TXT", "x");
  fs::create_directories(c + "/CSUB");
  for (const char* dir : {"A", "B", "B/X"}) fs::create_directories(d + "/" + dir);
  const std::vector<std::string> drives = {"--drive", "D=" + d};
  RunResult r = tvn_on(c, "D L D", tvn_logging(), drives);  // scans D: and writes its file
  ASSERT_TRUE(screen_has(r, "B ──────────── X")) << join(r.screen);
  const std::string log = read_file(d + "/tnet.log");
  ASSERT_EQ(log.size(), size_t(kLogBytes));
  fs::create_directories(d + "/ZNEW");
  struct Case {
    const char* what;
    const char* keys;
  };
  // Both cases run in a new process, so D: has not been looked at before in either of them and the
  // file on disk is the one source of its map.
  for (const Case& k : {Case{"L", "D L D"}, Case{"a copy's destination", "Down C H D D"}}) {
    r = tvn_on(c, k.keys, tvn_logging(), drives);
    EXPECT_TRUE(screen_has(r, "B ──────────── X")) << k.what << "\n" << join(r.screen);
    EXPECT_FALSE(screen_has(r, "ZNEW")) << k.what << ": loaded, not scanned\n" << join(r.screen);
    // A scan would have put ZNEW into the map and so into a file written from it; unchanged bytes
    // therefore speak against both a scan and a save.
    EXPECT_EQ(read_file(d + "/tnet.log"), log) << k.what << ": not written again";
  }
}

TEST(DirectoryMap, DamagedLogFilesAreScannedAndWrittenAfresh) {
  const std::string image = image_with("damaged", kTree);
  tvn_on(image, "");
  const std::string good = log_of(image);
  ASSERT_EQ(good.size(), size_t(kLogBytes));
  // Made after the good log was taken, so none of the damaged variants contains D. If D shows up
  // on the map, the file was refused and the drive scanned; if it were missing, the damaged file
  // would have been loaded.
  ASSERT_TRUE(mmd(image, "/D"));
  // Overwrites bytes in place and keeps the length, so these cases pass a size check and can be
  // refused for their content alone. The offset plus the bytes must lie inside the file.
  auto with = [&](size_t offset, std::string bytes) {
    std::string s = good;
    s.replace(offset, bytes.size(), bytes);
    return s;
  };
  // Start of the second node, 7 + 19 = 26, after the header and the root. The depth byte is at
  // offset 15 within a node: the root's at 7 + 15 = 22, this one's at 41.
  const size_t node1 = 7 + 19;
  struct Case {
    const char* what;
    std::string log;
  };
  // The number of the last node is a little-endian word at offset 3. Bytes 26h 02h give 0226h =
  // 550, one past the highest valid number, since 550 nodes run from 0 to 549. Strings with a zero
  // byte need the constructor with an explicit length, or they would end at it.
  const Case cases[] = {
      {"one byte short", good.substr(0, kLogBytes - 1)},
      {"empty", ""},
      {"one byte long", good + "x"},
      {"last node 550", with(3, std::string("\x26\x02", 2))},
      {"last node FFFFh", with(3, std::string("\xFF\xFF", 2))},
      {"node 0 not the root", with(7, "NOTROOT    ")},
      {"root below depth 0", with(7 + 15, "\x01")},
      {"a depth two below its node", with(node1 + 15, "\x02")},
      {"a node at depth 0", with(node1 + 15, std::string(1, '\0'))},
  };
  for (const Case& c : cases) {
    put_log(image, c.log);
    const RunResult r = tvn_on(image, "D");
    EXPECT_EQ(r.status, kScriptDry) << c.what << r.err;
    const std::vector<std::string> rows = map_rows(r);
    // The size is tested before rows[4] is read, as a map loaded from a bad file may have fewer
    // lines.
    EXPECT_TRUE(rows.size() > 4 && rows[4] == "               ├ D") << c.what << "\n"
                                                                    << join(r.screen);
    EXPECT_EQ(log_of(image).size(), size_t(kLogBytes)) << c.what;
  }
}

TEST(DirectoryMap, TheKeysMoveOverTheMapAtItsEdges) {
  const std::string image = image_with("keys", kTree);
  // Writes the log file once, so that the many runs below load the map and D goes straight to it.
  tvn_on(image, "");
  struct Case {
    const char* keys;
    const char* path;
  };
  // Up and Down keep to the column where they can: End Up goes from H to C, not to Q, and Down
  // from X passes over B, which has no child, to Q. Down from Y reaches Q as well, a level higher.
  // Backspace instead steps to the node before in tree order, from H to Q. Alt with a letter goes
  // to the next name that begins with it and stays put when there is none, as with Z.
  const Case cases[] = {
      {"", "C:\\"},
      {"Up", "C:\\"},
      {"Left", "C:\\"},
      {"Backspace", "C:\\"},
      {"Down", "C:\\A"},
      {"Right", "C:\\A"},
      {"Down Down", "C:\\B"},
      {"Right Right", "C:\\A\\W"},
      {"Right Right Down", "C:\\A\\X"},
      {"Right Right Down Down", "C:\\C\\Q"},
      {"Right Right Down Right", "C:\\A\\X\\Y"},
      {"Right Right Down Right Down", "C:\\C\\Q"},
      {"Right Right Down Right Up", "C:\\A\\X"},
      {"Right Right Down Right Up Up", "C:\\A\\W"},
      {"Right Right Up", "C:\\A"},
      {"Right Right Down Right Left", "C:\\A\\X"},
      {"End", "C:\\H"},
      {"End Right", "C:\\H"},
      {"End Down", "C:\\H"},
      {"End Up", "C:\\C"},
      {"End Backspace", "C:\\C\\Q"},
      {"End Up Down", "C:\\H"},
      {"End Home", "C:\\"},
      {"End Left Left", "C:\\"},
      {"Alt-X", "C:\\A\\X"},
      {"Alt-C Alt-C", "C:\\C"},
      {"Alt-Q Alt-A", "C:\\A"},
      {"Alt-Z", "C:\\"},
      {"PgDn", "C:\\H"},
      {"PgDn PgUp", "C:\\"},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn_on(image, std::string("D ") + c.keys);
    EXPECT_EQ(selected_path(r), c.path) << c.keys << "\n" << join(r.screen);
  }
}

TEST(DirectoryMap, ReturnEntersTheDirectoryAndAGoneOneIsNotAvailable) {
  const std::string image = image_with("enter", kTree);
  // A file inside X, so that the list can be recognised by its contents and not by the path alone.
  listing::mcopy(image, {listing::host_file(make_temp_dir("f"), "INSIDE.TXT", 3)}, "/A/X");
  RunResult r = tvn_on(image, "D Right Right Down Enter");
  EXPECT_EQ(listing::path_field(r), "C:\\A\\X") << join(r.screen);
  EXPECT_EQ(listing::names(r)[0], "INSIDE  .TXT") << join(r.screen);
  r = tvn_on(image, "D Right Right Down F5 F4");
  EXPECT_EQ(listing::path_field(r), "C:\\") << "the old directory is the previous one";
  r = tvn_on(image, "D Esc");
  EXPECT_EQ(listing::path_field(r), "C:\\") << join(r.screen);
  EXPECT_TRUE(screen_has(r, "Directory  Tag  View")) << join(r.screen);
  // A directory removed behind TVN's back, entered from the loaded map.
  // W's cluster is given to a file, so its first sector no longer holds a directory.
  ASSERT_TRUE(shell(listing::mtools(image, "mrd", "::/A/W")));
  listing::mcopy(image, {listing::host_file(make_temp_dir("g"), "FILLER.DAT", 4096)}, "/");
  // The log file written by the first run above still holds W, so the map offers a directory that
  // is no longer on the disk.
  r = tvn_on(image, "D Right Right Enter");
  EXPECT_TRUE(screen_has(r, "Path (or file) not available")) << join(r.screen);
  r = tvn_on(image, "D Right Right Enter Space");
  EXPECT_EQ(selected_path(r), "C:\\A\\W") << "the map stays\n" << join(r.screen);
  r = tvn_on(image, "D Right Right Enter Space S Enter");
  // The new scan drops W. X moves up to A's line as its single child, joined by a plain line
  // without a branch.
  EXPECT_EQ(map_rows(r)[0], "  \\(ROOT) ─────┬ A ──────────── X ──────────── Y") << join(r.screen);
}

TEST(DirectoryMap, MakeDirectoryPutsTheNewOneInNameOrderWithoutARescan) {
  for (const char* fat : {"-F 12", "-F 16"}) {
    const std::string image =
        image_with("make", {"/P", "/P/B", "/P/D"}, fat, std::string(fat) == "-F 16" ? 16384 : 1440);
    RunResult r = tvn_on(image, "D Right M \"c\" Enter");
    // The name is typed in lower case and appears in capitals, between B and D, which were there
    // before it.
    EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ────── P ───────────┬ B",
                                                     "                              ├ C",
                                                     "                              └ D"}))
        << join(r.screen);
    EXPECT_TRUE(image_has(image, "/P/C")) << fat;
    EXPECT_TRUE(fsck_clean(image)) << fat;
    // The new node's start sector is right: RETURN enters it, and the log file holds it.
    r = tvn_on(image, "D Right Right Down Enter");
    EXPECT_EQ(listing::path_field(r), "C:\\P\\C") << join(r.screen);
    r = tvn_on(image, "D M \"LONGNAMEXYZ\" Enter M \"ABCDEFGHI.TX\" Enter");
    EXPECT_TRUE(image_has(image, "/LONGNAME")) << join(r.screen);
    EXPECT_TRUE(image_has(image, "/ABCDEFGH.TX"));
    EXPECT_TRUE(fsck_clean(image)) << fat;
  }
}

TEST(DirectoryMap, MakeDirectoryMessages) {
  const std::string image = image_with("makemsg", {"/A"});
  struct Case {
    const char* name;
    const char* message;
  };
  // A name must be a single plain DOS name: one that is taken has its own message, while a path, a
  // drive letter, a wildcard or a second dot gets the general one.
  const Case cases[] = {
      {"A", "There is already a directory or file by that name"},
      {"A\\\\Y", "Path (or file) not available"},
      {"C:Z", "Path (or file) not available"},
      {"*", "Path (or file) not available"},
      {"X.Y.Z", "Path (or file) not available"},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn_on(image, std::string("D M \"") + c.name + "\" Enter");
    EXPECT_TRUE(screen_has(r, c.message)) << c.name << "\n" << join(r.screen);
  }
  EXPECT_FALSE(image_has(image, "/A/Y")) << "nothing is made inside A";
  const RunResult r = tvn_on(image, "D M \"A\\\\Y\" Enter Space");
  EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ────── A"})) << join(r.screen);
  EXPECT_TRUE(fsck_clean(image));
  // A full disk.
  const std::string full = image_with("full", {"/A"}, "-F 12", 160);
  // free_bytes also gives 0 on failure, so a positive value here shows that the report can be read
  // before 0 is taken to mean full.
  ASSERT_GT(free_bytes(full), 0u);
  // The file is exactly as long as the free space. It goes into the root, whose directory has a
  // fixed area on FAT12 and takes no cluster of its own, so nothing is left over.
  listing::mcopy(full, {listing::host_file(make_temp_dir("big"), "BIG.DAT", free_bytes(full))},
                 "/");
  ASSERT_EQ(free_bytes(full), 0u);
  // Log files are off because the full disk has no room for one. The map must then be scanned by
  // way of the prompt, hence the C before M.
  const RunResult f = tvn_on(full, "D C M \"NEW\" Enter", tvn_not_logging());
  EXPECT_TRUE(screen_has(f, "Insufficient disk space")) << join(f.screen);
}

TEST(DirectoryMap, RemoveDirectoryAndItsMessages) {
  for (const char* fat : {"-F 12", "-F 16"}) {
    const std::string image = image_with("remove", {"/A", "/B", "/B/X", "/C", "/E"}, fat,
                                         std::string(fat) == "-F 16" ? 16384 : 1440);
    // E holds nothing but a hidden file. It looks empty in a plain listing, yet its removal must
    // be refused with the same message as B, which has a subdirectory.
    listing::mcopy(image, {listing::host_file(make_temp_dir("h"), "SECRET.TXT", 1)}, "/E");
    ASSERT_TRUE(listing::mattrib(image, "+h", "/E/SECRET.TXT"));
    RunResult r = tvn_on(image, "D R");
    EXPECT_TRUE(screen_has(r, "The root directory can not be removed.")) << join(r.screen);
    r = tvn_on(image, "D Right Down R");
    EXPECT_TRUE(screen_has(r, "The directory is not empty.")) << join(r.screen);
    EXPECT_TRUE(screen_has(r, "(Check for hidden files in the directory.)"));
    r = tvn_on(image, "D End R");
    EXPECT_TRUE(screen_has(r, "The directory is not empty.")) << "hidden files only";
    // A removed with a later sister: the sister is selected.
    r = tvn_on(image, "D Right R");
    // The runs of this test build on one another: A is gone from the image for those below, so
    // Right from the root now leads to B and a second Right to X.
    EXPECT_EQ(selected_path(r), "C:\\B") << join(r.screen);
    EXPECT_FALSE(image_has(image, "/A"));
    // The last subdirectory of B: the node before it is selected.
    r = tvn_on(image, "D Right Right R");
    EXPECT_EQ(selected_path(r), "C:\\B") << join(r.screen);
    EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ─────┬ B", "               ├ C",
                                                     "               └ E"}))
        << join(r.screen);
    EXPECT_TRUE(fsck_clean(image)) << fat;
    // Removed behind TVN's back: the map still has it.
    ASSERT_TRUE(shell(listing::mtools(image, "mrd", "::/C")));
    r = tvn_on(image, "D Down Down R");
    EXPECT_TRUE(screen_has(r, "Path (or file) not available")) << join(r.screen);
    // The hint about hidden files belongs to a directory that is not empty; one that no longer
    // exists must not show it.
    EXPECT_FALSE(screen_has(r, "(Check for hidden files")) << join(r.screen);
  }
}

TEST(DirectoryMap, RemovingTheOriginalDirectoryMovesTheQuitChoiceToTheRoot) {
  const std::string dir = make_temp_dir("original");
  fs::create_directories(dir + "/SUB");
  const std::string last = make_temp_dir("lastdir") + "/LAST";
  RunExtras extras;
  extras.env = {"TVN_LASTDIR=" + last};
  // The run starts in SUB, the directory a quit could return to. D Right R removes it, Esc leaves
  // the map and F10 F10 quits. The file named in TVN_LASTDIR must then hold the parent, since
  // SUB's path leads nowhere any more.
  const RunResult r = run_headless(tvn_logging(), {"--drive", "C=" + dir}, "D Right R Esc F10 F10",
                                   dir + "/SUB", extras);
  EXPECT_EQ(r.status, 0) << join(r.screen);
  EXPECT_FALSE(fs::exists(dir + "/SUB"));
  EXPECT_EQ(read_file(last), dir);
}

TEST(DirectoryMap, DrivePromptRefusesAnInvalidDriveAndEscLeavesTheScreenAsItWas) {
  const std::string image = image_with("prompt", {"/A"});
  RunResult r = tvn_on(image, "D S Q");
  EXPECT_TRUE(screen_has(r, "Invalid drive.")) << join(r.screen);
  r = tvn_on(image, "D S Q Space Esc");
  EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ────── A"})) << join(r.screen);
  // A drive without subdirectories always starts with the prompt; ESC goes back unchanged.
  const std::string bare = image_with("bare", {});
  r = tvn_on(bare, "D");
  EXPECT_TRUE(screen_has(r, "Scan Drive")) << join(r.screen);
  EXPECT_TRUE(screen_has(r, "Enter letter of disk drive:"));
  // A run without keys gives the list as it first appears. Comparing the attributes as well as the
  // text catches a prompt that is gone but has left its colours behind.
  const RunResult before = tvn_on(bare, "");
  r = tvn_on(bare, "D Esc");
  EXPECT_EQ(r.screen, before.screen);
  EXPECT_EQ(r.attrs, before.attrs);
}

TEST(DirectoryMap, TooManyDirectoriesStopsTheScanAtExactly550) {
  // The root with 549 subdirectories: with the root they fill the 550 nodes.
  for (int count : {548, 549}) {
    const std::string dir = make_temp_dir("many");
    for (const std::string& name : listing::numbered("D", count))
      fs::create_directory(dir + "/" + name);
    const RunResult r = tvn_on(dir, "");
    // With 549 subdirectories the map is exactly full and nothing is left out, yet the message
    // appears; with 548 there is one node to spare and it does not.
    EXPECT_EQ(screen_has(r, "Too many directories"), count == 549) << count << join(r.screen);
    // The message takes a key; keys typed during the scan are dropped.
    tvn_on(dir, "Space Space");
    const RunResult m = tvn_on(dir, "D End");
    EXPECT_EQ(selected_path(m), "C:\\" + listing::numbered("D", count).back()) << join(m.screen);
  }
  // Two levels: the directory being read keeps the children found, without theirs.
  const std::string dir = make_temp_dir("many2");
  // 30 parents with 20 children each and the root make 1 + 30 + 600 = 631 directories, 81 more
  // than the map holds.
  for (int i = 0; i < 30; ++i) {
    for (int k = 0; k < 20; ++k) {
      fs::create_directories(dir + "/" + listing::numbered("P", 30)[size_t(i)] + "/" +
                             listing::numbered("K", 20)[size_t(k)]);
    }
  }
  tvn_on(dir, "Space Space");
  const RunResult r = tvn_on(dir, "D End");
  // P30, the last child of the root, is on the map although not all of the 600 directories below
  // can be.
  EXPECT_TRUE(screen_has(r, "C:\\P30")) << join(r.screen);
  EXPECT_EQ(fs::file_size(dir + "/tnet.log"), uint64_t(kLogBytes)) << "the full map is saved";
}

TEST(DirectoryMap, ATreeDeeperThanADosPathLeavesOutWhatDoesNotFit) {
  const std::string image = listing::make_image(make_temp_dir("deep"), "-F 12", 1440);
  std::string path;
  for (int i = 0; i < 9; ++i) {
    path += "/DEEPNAME";
    ASSERT_TRUE(mmd(image, path));
  }
  // 3 + 8 names of 8 and 7 separators = 74 > 67: the seventh level (3 + 7 x 8 + 6 = 65) is the
  // last that fits.
  const RunResult r = tvn_on(image, "D End");
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  // Seven levels make 2 + 7 x 9 = 65 characters. The test makes nine, so the last two must be
  // missing from the map while the run itself goes on as usual.
  std::string seven = "C:";
  for (int i = 0; i < 7; ++i) seven += "\\DEEPNAME";
  EXPECT_EQ(selected_path(r), seven) << join(r.screen);
  // Leaving out the levels that are too deep does not count as a failed scan: the log file is
  // still written.
  EXPECT_EQ(log_of(image).size(), size_t(kLogBytes));
}

TEST(DirectoryMap, ADriveReportedAsChangedIsScannedAgain) {
  const std::string dir = make_temp_dir("changed");
  fs::create_directories(dir + "/A");
  tvn_on(dir, "");
  // Made after the log file was saved, so B can come onto the map through a new scan but not from
  // that file.
  fs::create_directories(dir + "/B");
  RunExtras extras;
  // F6 runs a command, and the tvnflag program that reports the drive as changed is found through
  // PATH, so its directory has to come first.
  extras.env.push_back("PATH=" + fs::path(TVNFLAG_BIN).parent_path().string() + ":/usr/bin:/bin");
  RunResult r = run_headless(tvn_logging(), {"--drive", "C=" + dir},
                             "D Esc F6 \"tvnflag C\" Enter Esc Esc D", "", extras);
  EXPECT_TRUE(screen_has(r, "Scan Drive")) << "the map was dropped\n" << join(r.screen);
  // The C at the end answers the drive prompt that the first run stopped at.
  r = run_headless(tvn_logging(), {"--drive", "C=" + dir}, "F6 \"tvnflag C\" Enter Esc Esc D C", "",
                   extras);
  EXPECT_EQ(map_rows(r).size(), 2u) << "the log file is not trusted: B is found\n"
                                    << join(r.screen);
  r = tvn_on(dir, "D");
  EXPECT_EQ(map_rows(r).size(), 2u) << "and the log file was rewritten\n" << join(r.screen);
}

TEST(DirectoryMap, TheViewScrollsByLinesAndRedrawsForLongJumps) {
  const std::string dir = make_temp_dir("tall");
  for (const std::string& name : listing::numbered("D", 40)) fs::create_directory(dir + "/" + name);
  // INNER is drawn on the line of D05, so the map keeps its 40 lines and the numbering below still
  // holds.
  fs::create_directories(dir + "/D05/INNER");
  tvn_on(dir, "");
  // The map line of D<n> is n - 1; the view shows 19 lines from the vertical scroll.
  auto first_row = [](const RunResult& r) { return map_rows(r).empty() ? "" : map_rows(r)[0]; };
  struct Case {
    const char* keys;
    const char* row4;   // map line at the top of the view
    const char* row22;  // and at its bottom
    const char* path;
  };
  const Case cases[] = {
      {"End", "               ├ D22", "               └ D40", "C:\\D40"},
      {"End Up", "               ├ D22", "               └ D40", "C:\\D39"},
      {"End Home", "  \\(ROOT) ─────┬ D01", "               ├ D19", "C:\\"},
      {"Down*19", "  \\(ROOT) ─────┬ D01", "               ├ D19", "C:\\D19"},
      {"Down*20", "               ├ D02", "               ├ D20", "C:\\D20"},
      {"Down*20 Up*19", "  \\(ROOT) ─────┬ D01", "               ├ D19", "C:\\D01"},
      {"End Up*20", "               ├ D20", "               ├ D38", "C:\\D20"},
      {"PgDn", "  \\(ROOT) ─────┬ D01", "               ├ D19", "C:\\D19"},
      {"PgDn PgDn", "               ├ D19", "               ├ D37", "C:\\D37"},
      {"PgDn PgDn PgUp", "               ├ D19", "               ├ D37", "C:\\D19"},
      {"Alt-D Alt-D Alt-D Alt-D Alt-D Right", "  \\(ROOT) ─────┬ D01", "               ├ D19",
       "C:\\D05\\INNER"},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn_on(dir, std::string("D ") + c.keys);
    ASSERT_GE(r.screen.size(), 22u);
    std::string bottom = r.screen[21];
    bottom.erase(bottom.find_last_not_of(' ') + 1);
    EXPECT_EQ(first_row(r), c.row4) << c.keys << "\n" << join(r.screen);
    EXPECT_EQ(bottom, c.row22) << c.keys << "\n" << join(r.screen);
    EXPECT_EQ(selected_path(r), c.path) << c.keys;
  }
}

TEST(DirectoryMap, AScanEndedByADiskErrorIsNotSaved) {
  // On a 1.44 MB FAT12 image the data area starts at sector 33: A's first cluster.
  const std::string image = image_with("bad", {"/A", "/B"});
  // One boot sector, two FATs of 9 sectors and a root directory of 14 make 33, so the fault hits
  // A's cluster while the root itself can still be read.
  const std::vector<std::string> fault = {"--fault", "C:badsector=33-33"};
  RunResult r = tvn_on(image, "Space", tvn_logging(), fault);
  EXPECT_TRUE(screen_has(r, "GENERAL DISK ERROR") || screen_has(r, "DISK ERROR")) << join(r.screen);
  EXPECT_EQ(log_of(image), "") << "no log file after a disk error";
  // The same image without the fault, which shows that the missing log came from the error and not
  // from the image.
  r = tvn_on(image, "");
  EXPECT_EQ(log_of(image).size(), size_t(kLogBytes)) << "a sound scan writes it";
}

TEST(DirectoryMap, LoggingOnAgainToAnUnchangedMapKeepsItsView) {
  const std::string image = image_with("view", kTree);
  // The map must come from a saved log file, so that L finds the same directories again and has no
  // reason to move the selection from H.
  tvn_on(image, "");
  RunResult r = tvn_on(image, "D End L C");
  EXPECT_EQ(selected_path(r), "C:\\H") << join(r.screen);
  // A scan that finds the map changed starts at the top.
  ASSERT_TRUE(mmd(image, "/D"));
  r = tvn_on(image, "D End S C");
  EXPECT_EQ(selected_path(r), "C:\\") << join(r.screen);
}

TEST(DirectoryMap, MakeDirectoryOnAHostDirectoryAndOnAFullMap) {
  const std::string dir = make_temp_dir("hostmake");
  fs::create_directories(dir + "/B");
  RunResult r = tvn_on(dir, "D M \"a\" Enter");
  EXPECT_EQ(map_rows(r), (std::vector<std::string>{"  \\(ROOT) ─────┬ A", "               └ B"}))
      << join(r.screen);
  // Either case is accepted for the name on the host; what matters is that the directory was made.
  EXPECT_TRUE(fs::is_directory(dir + "/A") || fs::is_directory(dir + "/a"));
  r = tvn_on(dir, "D");
  // This run loads the file written after M, so two lines show that the new node was saved along
  // with B.
  EXPECT_EQ(map_rows(r).size(), 2u) << "the log file holds the new directory\n" << join(r.screen);
  // 548 directories and the root: the map can take no more.
  const std::string full = make_temp_dir("fullmap");
  for (const std::string& name : listing::numbered("D", 548))
    fs::create_directory(full + "/" + name);
  tvn_on(full, "");
  r = tvn_on(full, "D M");
  EXPECT_FALSE(screen_has(r, "Too many directories -- press any key"))
      << "549 nodes: one more fits";
  // X takes the last of the 550 nodes. The second M is then refused at once, before a name is
  // asked for.
  r = tvn_on(full, "D M \"X\" Enter M");
  EXPECT_TRUE(screen_has(r, "Too many directories -- press any key")) << join(r.screen);
}

}  // namespace

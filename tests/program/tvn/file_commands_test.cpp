// Erase, Rename and Attribute in a running TVN, headless, on host directories and on images made
// by mkfs.fat (checked with mtools and fsck.fat -n): their prompts and refusals, the files they
// change and those they must leave alone, and the list afterwards.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using listing::fsck_clean;
using listing::on_image;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

bool has(const RunResult& r, const std::string& text) {
  return join(r.screen).find(text) != std::string::npos;
}

std::string row(const RunResult& r, int n) {
  return n >= 1 && size_t(n) <= r.screen.size() ? r.screen[size_t(n - 1)] : "";
}

// The list's names without blank rows.
std::vector<std::string> listed(const RunResult& r) {
  std::vector<std::string> out;
  for (const std::string& n : listing::names(r)) {
    if (n.find_first_not_of(' ') != std::string::npos) out.push_back(n);
  }
  return out;
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("filecmd");
    c = dir + "/c";
    fs::create_directories(c);
  }
  RunResult tvn(const std::string& drive_c, const std::string& keys,
                std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--drive", "C=" + drive_c};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  // An image with the given files (each holding its own name) in its root.
  std::string image_with(const std::vector<std::string>& names) {
    const std::string img = listing::make_image(dir + "/img", "-F 12", 1440);
    const std::string staging = make_temp_dir("staging");
    std::vector<std::string> files;
    for (const std::string& n : names) {
      write_file(staging + "/" + n, n);
      files.push_back(staging + "/" + n);
    }
    EXPECT_TRUE(listing::mcopy(img, files, "/"));
    return img;
  }
  std::string dir, c;
};

// --- Erase ------------------------------------------------------------------------------------

constexpr char kAltEPrompt[] = "Press ALT-E to start erasing the file(s) listed, or ESC to stop ";

TEST_F(FileCommands, EraseHighlightedShowsTheOperationScreenAndWaitsForAltE) {
  write_file(c + "/A.TXT", "a");
  write_file(c + "/B.TXT", "b");
  // A plain E and Alt with another letter leave the prompt standing.
  RunResult r = tvn(c, "\"E\" \"E\" Alt-X");
  EXPECT_EQ(row(r, 1).substr(0, 21), "  Erasing From: C:\\  ");
  EXPECT_EQ(row(r, 4).substr(9, sizeof kAltEPrompt - 1), kAltEPrompt);
  EXPECT_EQ(row(r, 6).substr(0, 34), "   Erasing this file  ===>   A.TXT");
  EXPECT_TRUE(has(r, "Press ESC to stop Erasing"));
  EXPECT_TRUE(fs::exists(c + "/A.TXT"));
  // ESC: nothing erased, the list back.
  r = tvn(c, "\"E\" Esc");
  EXPECT_TRUE(fs::exists(c + "/A.TXT"));
  EXPECT_EQ(listing::path_field(r), "C:\\");
  // ALT-E: the file gone from the disk and the list, the bar on the next file.
  r = tvn(c, "\"E\" Alt-E");
  EXPECT_FALSE(fs::exists(c + "/A.TXT"));
  EXPECT_TRUE(fs::exists(c + "/B.TXT"));
  EXPECT_EQ(listed(r), std::vector<std::string>{"B       .TXT"}) << join(r.screen);
  EXPECT_EQ(listing::bar_row(r), 0);
  EXPECT_EQ(listing::counts(r).files, "1");
}

TEST_F(FileCommands, EraseRefusesADirectoryInItsBox) {
  write_file(c + "/A.TXT", "a");
  fs::create_directories(c + "/SUB");
  const RunResult r = tvn(c, "End \"E\"");
  EXPECT_TRUE(has(r, "Erase Files"));
  EXPECT_TRUE(has(r, "You can't erase directories -- use the"));
  EXPECT_TRUE(has(r, "(R)emove command on the directory map."));
  EXPECT_TRUE(fs::exists(c + "/SUB"));
}

// The last file of the list erased: the bar moves up one line.
TEST_F(FileCommands, ErasingTheLastEntryMovesTheBarUp) {
  write_file(c + "/A.TXT", "a");
  write_file(c + "/B.TXT", "b");
  write_file(c + "/C.TXT", "c");
  const RunResult r = tvn(c, "End Space Up \"E\" \"T\" Alt-E");
  EXPECT_FALSE(fs::exists(c + "/C.TXT"));
  EXPECT_EQ(listed(r), (std::vector<std::string>{"A       .TXT", "B       .TXT"}));
  EXPECT_EQ(listing::bar_row(r), 1);
}

// Three tagged files, the second read-only: the first and third gone, the second tagged and
// still listed with its message; on a host directory and on an image.
TEST_F(FileCommands, EraseOfTaggedFilesGoesOnPastAReadOnlyOne) {
  const std::vector<std::string> names = {"A.TXT", "B.TXT", "C.TXT", "D.TXT"};
  const std::string keys = "Space Space Space \"E\" \"T\" Alt-E";
  const std::vector<std::string> left = {"B       .TXT", "D       .TXT"};
  {
    SCOPED_TRACE("host directory");
    for (const std::string& n : names) write_file(c + "/" + n, n);
    fs::permissions(c + "/B.TXT", fs::perms::owner_read | fs::perms::group_read);
    const RunResult r = tvn(c, keys);
    EXPECT_FALSE(fs::exists(c + "/A.TXT"));
    EXPECT_EQ(read_file(c + "/B.TXT"), "B.TXT");
    EXPECT_FALSE(fs::exists(c + "/C.TXT"));
    EXPECT_EQ(read_file(c + "/D.TXT"), "D.TXT");
    EXPECT_EQ(listed(r), left) << join(r.screen);
    EXPECT_EQ(row(r, 4).substr(1, 44), "B.TXT is marked READ-ONLY -- cannot erase it");
    EXPECT_EQ(listing::counts(r).tagged, "1");
    EXPECT_EQ(listing::cells(row(r, 8))[31], "►");
    EXPECT_EQ(listing::bar_row(r), 0);
  }
  {
    SCOPED_TRACE("image");
    const std::string img = image_with(names);
    ASSERT_TRUE(listing::mattrib(img, "+r", "/B.TXT"));
    const RunResult r = tvn(img, keys);
    EXPECT_EQ(on_image(img, "A.TXT"), "<none>");
    EXPECT_EQ(on_image(img, "B.TXT"), "B.TXT");
    EXPECT_EQ(on_image(img, "C.TXT"), "<none>");
    EXPECT_EQ(on_image(img, "D.TXT"), "D.TXT");
    EXPECT_EQ(listed(r), left) << join(r.screen);
    EXPECT_EQ(row(r, 4).substr(1, 44), "B.TXT is marked READ-ONLY -- cannot erase it");
    EXPECT_TRUE(fsck_clean(img));
  }
}

// Text for a quoted key script token.
std::string script_text(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\\' || ch == '"') out += '\\';
    out += ch;
  }
  return out;
}

// "NAME.EXT" of a listed "NAME    .EXT".
std::string dotted(const std::string& listed_name) {
  std::string name = listed_name.substr(0, 8), extension = listed_name.substr(9);
  name.erase(name.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? name : name + "." + extension;
}

// --- Rename -----------------------------------------------------------------------------------

TEST_F(FileCommands, RenameConvertsTheAnswerKeepingTheOldCharactersForWildcards) {
  struct Case {
    const char* answer;
    const char* host_name;  // what REPORT.TXT becomes on the host; empty: nothing renamed
    const char* listed;
  };
  const Case cases[] = {
      {"*.BAK", "report.bak", "REPORT  .BAK"},
      {"??X", "rex", "REX         "},
      {"abcdefghijk", "abcdefgh.ijk", "ABCDEFGH.IJK"},
      {"ABCDEFGHI.TX", "abcdefgh.tx", "ABCDEFGH.TX "},
      {"SUB\\X", "", "REPORT  .TXT"},
      {"C:X", "", "REPORT  .TXT"},
      {"A.B.C", "", "REPORT  .TXT"},
      {"A+B", "", "REPORT  .TXT"},
      {".TXT", "", "REPORT  .TXT"},
      // Letters of the code page, typed as their codes and upper-cased as DOS does.
      {"café.txt", "café.txt", "CAFÉ    .TXT"},
      {"naïve.txt", "naive.txt", "NAIVE   .TXT"},
      {"año", "año", "AÑO         "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    fs::remove_all(c);
    fs::create_directories(c + "/SUB");
    write_file(c + "/REPORT.TXT", "report");
    const RunResult r = tvn(c, "Home \"R\" \"" + script_text(k.answer) + "\" Enter");
    const std::string kept = std::string(k.host_name).empty() ? "REPORT.TXT" : k.host_name;
    EXPECT_EQ(read_file(c + "/" + kept), "report");
    EXPECT_FALSE(fs::exists(c + "/SUB/X"));
    if (std::string(k.host_name).empty()) {
      EXPECT_TRUE(has(r, "Path (or file) not available")) << join(r.screen);
    } else {
      EXPECT_FALSE(fs::exists(c + "/REPORT.TXT"));
      EXPECT_EQ(listed(r)[0], k.listed) << join(r.screen);
    }
  }
}

// The answers on an image: the entry renamed in its directory sector, its bytes unchanged.
TEST_F(FileCommands, RenameOnAnImageKeepsTheBytesAndTheDiskWhole) {
  struct Case {
    const char* answer;
    const char* dos_name;
  };
  const Case cases[] = {
      {"*.BAK", "REPORT.BAK"},
      {"??X", "REX"},
      {"abcdefghijk", "ABCDEFGH.IJK"},
      {"ABCDEFGHI.TX", "ABCDEFGH.TX"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    const std::string img = image_with({"REPORT.TXT"});
    tvn(img, "\"R\" \"" + script_text(k.answer) + "\" Enter");
    EXPECT_EQ(on_image(img, k.dos_name), "REPORT.TXT");
    EXPECT_EQ(on_image(img, "REPORT.TXT"), "<none>");
    EXPECT_TRUE(fsck_clean(img));
  }
  // A directory: refused below DOS 3, renamed from then on.
  const std::string img = image_with({"A.TXT"});
  ASSERT_TRUE(listing::mmd(img, "/OLD"));
  RunResult r = tvn(img, "End \"R\" \"NEW\" Enter", {"--dos", "2.11"});
  EXPECT_EQ(row(r, 4).substr(1, 50), "Can't rename the file -- only DOS 3.xx allows this");
  r = tvn(img, "End \"R\" \"NEW\" Enter");
  EXPECT_EQ(listed(r), (std::vector<std::string>{"A       .TXT", "NEW         "}));
  EXPECT_EQ(on_image(img, "A.TXT"), "A.TXT");
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FileCommands, RenameShowsItsLineAndAsksAgainOnAnEmptyAnswer) {
  write_file(c + "/A.TXT", "a");
  RunResult r = tvn(c, "\"R\"");
  EXPECT_EQ(row(r, 2).substr(4, 54), "(Type the new name for the file, or press ESC to stop)");
  EXPECT_EQ(row(r, 4).substr(1, 26), "Rename the file  A.TXT  to");
  EXPECT_TRUE(has(r, "Renaming this file  ===>  A.TXT"));
  // The answer's field: 12 cells in class 0 after "to " (columns 29 to 40).
  std::string field;
  for (int i = 0; i < 12; ++i) field += "70";
  EXPECT_EQ(r.attrs.at(3).substr(2 * 28, field.size()), field) << join(r.attrs);
  EXPECT_NE(r.attrs.at(3).substr(2 * 40, 2), "70");
  r = tvn(c, "\"R\" Enter");
  EXPECT_EQ(row(r, 4).substr(1, 26), "Rename the file  A.TXT  to");
  r = tvn(c, "\"R\" Enter \"B.TXT\" Enter");
  EXPECT_EQ(read_file(c + "/b.txt"), "a");
  r = tvn(c, "\"R\" Esc");
  EXPECT_EQ(read_file(c + "/b.txt"), "a");
  EXPECT_EQ(listed(r), std::vector<std::string>{"B       .TXT"});
}

// Two tagged files given one answer: the first renamed with the retag mark, the second refused
// and still tagged; the file of that name never replaced. On a host directory (where names
// differ in case from the DOS name, and one is known by its alias) and on an image.
TEST_F(FileCommands, RenameOntoANameThatIsThereNeverReplacesIt) {
  const std::string keys = "Space Space \"R\" \"T\" \"X\" Enter \"X\" Enter";
  {
    SCOPED_TRACE("host directory");
    write_file(c + "/A.TXT", "a");
    write_file(c + "/B.TXT", "b");
    RunResult r = tvn(c, keys);
    EXPECT_EQ(read_file(c + "/a.txt") + "|" + read_file(c + "/x"), "|a");
    EXPECT_EQ(read_file(c + "/B.TXT"), "b");
    EXPECT_EQ(row(r, 4).substr(1, 62),
              "Can't rename the file -- there is another one of the same name");
    EXPECT_EQ(listed(r), (std::vector<std::string>{"X           ", "B       .TXT"}));
    EXPECT_EQ(listing::cells(row(r, 8))[31], "∙");
    EXPECT_EQ(listing::cells(row(r, 9))[31], "►");
    EXPECT_EQ(listing::counts(r).tagged, "1");
    // A host name in another case, and a long name by its alias.
    write_file(c + "/other.txt", "other");
    write_file(c + "/A long name.txt", "long");
    r = tvn(c, "End \"R\" \"OTHER.TXT\" Enter");
    EXPECT_TRUE(has(r, "there is another one of the same name")) << join(r.screen);
    std::string alias;
    for (const std::string& n : listed(r)) {
      if (n.find('~') != std::string::npos) alias = dotted(n);
    }
    ASSERT_FALSE(alias.empty()) << join(r.screen);
    r = tvn(c, "End \"R\" \"" + alias + "\" Enter");
    EXPECT_TRUE(has(r, "there is another one of the same name")) << join(r.screen);
    EXPECT_EQ(read_file(c + "/x"), "a");
    EXPECT_EQ(read_file(c + "/other.txt"), "other");
    EXPECT_EQ(read_file(c + "/A long name.txt"), "long");
    EXPECT_EQ(read_file(c + "/B.TXT"), "b");
  }
  {
    SCOPED_TRACE("image");
    const std::string img = image_with({"A.TXT", "B.TXT"});
    const RunResult r = tvn(img, keys);
    EXPECT_EQ(on_image(img, "X"), "A.TXT");
    EXPECT_EQ(on_image(img, "B.TXT"), "B.TXT");
    EXPECT_EQ(on_image(img, "A.TXT"), "<none>");
    EXPECT_TRUE(has(r, "there is another one of the same name")) << join(r.screen);
    EXPECT_TRUE(fsck_clean(img));
  }
}

TEST_F(FileCommands, RenameOfADirectoryNeedsDos3) {
  fs::create_directories(c + "/OLD");
  RunResult r = tvn(c, "Home \"R\" \"NEW\" Enter", {"--dos", "2.11"});
  EXPECT_TRUE(fs::exists(c + "/OLD"));
  EXPECT_EQ(row(r, 4).substr(1, 50), "Can't rename the file -- only DOS 3.xx allows this");
  r = tvn(c, "Home \"R\" \"NEW\" Enter");
  EXPECT_TRUE(fs::exists(c + "/new"));
  EXPECT_EQ(listed(r), std::vector<std::string>{"NEW         "});
}

// --- Attribute --------------------------------------------------------------------------------

// F7 with HID added to the search attributes.
constexpr char kHidOn[] = "F7 Enter Right Right Space Enter ";

// mattrib's letters of a file of the image ("A  SHR" style), without its name.
std::string attributes_on(const std::string& img, const std::string& name) {
  const std::string out = make_temp_dir("attr") + "/out";
  const std::string command = listing::mtools(img, "mattrib", listing::quote("::/" + name)) +
                              " > " + listing::quote(out) + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string line = read_file(out);
  line = line.substr(0, line.find("::/"));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

TEST_F(FileCommands, AttributeOfOneFileStartsOnHidAndCyclesNoAndYes) {
  const std::string img = image_with({"A.TXT", "B.TXT"});
  ASSERT_TRUE(listing::mattrib(img, "+a", "/A.TXT"));
  RunResult r = tvn(img, "\"A\" \"H\"");
  EXPECT_TRUE(has(r, "Change File Attributes"));
  EXPECT_EQ(listing::columns(row(r, 10), 17, 51), "Change attributes for: A       .TXT");
  EXPECT_EQ(listing::columns(row(r, 12), 23, 51), "NORM DIR  HID  SYS  R/O  ARC ");
  EXPECT_EQ(listing::columns(row(r, 13), 23, 51), "YES  No   No   No   No   YES ");
  EXPECT_TRUE(has(r, "Move cursor with arrows; press SPACE BAR to change"));
  EXPECT_TRUE(has(r, "Press RETURN when done, ESC to quit"));
  EXPECT_EQ(r.attrs[11].substr(2 * 32, 2), r.attrs[9].substr(2 * 39, 2));  // HID highlighted
  // R/O on (two to the right of HID), ARC off (left of HID wraps round to it).
  r = tvn(img, "\"A\" \"H\" Right Right Space Left Left Left Space Left Right Enter");
  EXPECT_TRUE(has(r, "Press RETURN to change attributes, ESC to stop")) << join(r.screen);
  EXPECT_EQ(row(r, 1).substr(0, 24), "  CHG ATTRIB From: C:\\  ");
  r = tvn(img, "\"A\" \"H\" Right Right Space Left Left Left Space Enter Enter");
  EXPECT_EQ(attributes_on(img, "A.TXT"), "       R");
  EXPECT_EQ(on_image(img, "A.TXT"), "A.TXT");
  // ESC in the editor and at the confirmation change nothing.
  tvn(img, "\"A\" \"H\" Right Right Space Esc");
  tvn(img, "\"A\" \"H\" Right Right Space Enter Esc");
  EXPECT_EQ(attributes_on(img, "A.TXT"), "       R");
  EXPECT_TRUE(fsck_clean(img));
}

// Tagged files with only R/O set to YES: every file read-only, every other bit its own.
TEST_F(FileCommands, AttributeOfTaggedFilesChangesOnlyTheColumnsSet) {
  const std::string img = image_with({"A.TXT", "B.TXT", "C.TXT"});
  ASSERT_TRUE(listing::mattrib(img, "+a", "/A.TXT"));
  ASSERT_TRUE(listing::mattrib(img, "-a", "/B.TXT"));
  ASSERT_TRUE(listing::mattrib(img, "+a", "/C.TXT"));
  RunResult r = tvn(img, "\"T\" \"A\" \"A\" \"T\"");
  EXPECT_EQ(listing::columns(row(r, 10), 17, 51), "Change attributes for: Tagged Files");
  EXPECT_EQ(listing::columns(row(r, 13), 23, 51), "n/c  n/c  n/c  n/c  n/c  n/c ");
  // From n/c SPACE gives No, then YES.
  r = tvn(img, "\"T\" \"A\" \"A\" \"T\" Right Right Space Space Enter Enter");
  EXPECT_EQ(attributes_on(img, "A.TXT"), "  A    R");
  EXPECT_EQ(attributes_on(img, "B.TXT"), "       R");
  EXPECT_EQ(attributes_on(img, "C.TXT"), "  A    R");
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) EXPECT_EQ(on_image(img, n), n);
  // Each processed file ends untagged with the retag mark.
  for (int list_row = 0; list_row < 3; ++list_row) {
    EXPECT_EQ(listing::cells(row(r, 8 + list_row))[31], "∙") << list_row;
  }
  EXPECT_EQ(listing::counts(r).tagged, "0");
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FileCommands, AttributeOfTaggedFilesWithNoneTaggedSaysSoInItsBox) {
  write_file(c + "/A.TXT", "a");
  const RunResult r = tvn(c, "\"A\" \"T\"");
  EXPECT_TRUE(has(r, "CHANGE ATTRIBUTES")) << join(r.screen);
  EXPECT_TRUE(has(r, "There are no tagged files in this directory"));
}

// Hidden and system files among the tagged ones keep those bits when only R/O is set.
TEST_F(FileCommands, AttributeOfTaggedFilesKeepsHiddenAndSystemBits) {
  const std::string img = image_with({"A.TXT", "H.TXT", "S.TXT", "X.TXT"});
  ASSERT_TRUE(listing::mattrib(img, "+a", "/A.TXT"));
  ASSERT_TRUE(listing::mattrib(img, "-a +h", "/H.TXT"));
  ASSERT_TRUE(listing::mattrib(img, "-a +s", "/S.TXT"));
  ASSERT_TRUE(listing::mattrib(img, "+a +h +s", "/X.TXT"));
  const RunResult r =
      tvn(img, std::string(kHidOn) + "\"T\" \"A\" \"A\" \"T\" Right Right Space Space Enter Enter");
  EXPECT_EQ(listing::counts(r).files, "4") << join(r.screen);
  EXPECT_EQ(attributes_on(img, "A.TXT"), "  A    R");
  EXPECT_EQ(attributes_on(img, "H.TXT"), "      HR");
  EXPECT_EQ(attributes_on(img, "S.TXT"), "     S R");
  EXPECT_EQ(attributes_on(img, "X.TXT"), "  A  SHR");
  for (const char* n : {"A.TXT", "H.TXT", "S.TXT", "X.TXT"}) EXPECT_EQ(on_image(img, n), n);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FileCommands, AttributeOfADirectoryIsRefused) {
  const std::string img = image_with({"A.TXT"});
  ASSERT_TRUE(listing::mmd(img, "/SUB"));
  write_file(c + "/A.TXT", "a");
  fs::create_directories(c + "/SUB");
  for (const std::string& drive : {img, c}) {
    SCOPED_TRACE(drive);
    const RunResult r = tvn(drive, "End \"A\" \"H\" Space Enter Enter");
    EXPECT_TRUE(has(r, "You can't change DIR, NORM, or VOL attributes")) << join(r.screen);
  }
  EXPECT_EQ(attributes_on(img, "SUB"), "");
  EXPECT_TRUE(fsck_clean(img));
}

// --- Attribute Display ------------------------------------------------------------------------

constexpr char kAttributeHeading[] = "NORM DIR    ║ HID  SYS ║R/O  ARC";
constexpr char kNormalHeading[] = "   Size     ║   Date   ║  Time  ";

// The heading over size, date and time (columns 48 to 79 of row 6).
std::string list_heading(const RunResult& r) {
  return listing::columns(row(r, 6), 48, 79);
}

// The size, date and time columns of a list row, "|" between them.
std::string fields(const RunResult& r, int list_row) {
  const std::string line = row(r, listing::kFirstListRow + list_row);
  return listing::columns(line, 48, 58) + "|" + listing::columns(line, 62, 69) + "|" +
         listing::columns(line, 72, 79);
}

// Hidden, system and read-only files, one with the archive bit, and a directory holding a
// file, on an image (bits set by mattrib) and in a host directory (bits kept as the DOS layer
// keeps them: read-only as the lack of write permission, the others in user.DOSATTRIB).
TEST_F(FileCommands, AttributeDisplayShowsTheAttributesInBothWindows) {
  const std::vector<std::string> names = {"A.TXT", "H.TXT", "R.TXT", "S.TXT"};
  const std::string img = image_with(names);
  for (const auto& [name, flags] : std::vector<std::pair<std::string, std::string>>{
           {"A.TXT", "+a"}, {"H.TXT", "-a +h"}, {"R.TXT", "-a +r"}, {"S.TXT", "-a +s"}}) {
    ASSERT_TRUE(listing::mattrib(img, flags, "/" + name));
  }
  ASSERT_TRUE(listing::mmd(img, "/SUB"));
  const std::string staging = make_temp_dir("x");
  write_file(staging + "/X.TXT", "x");
  ASSERT_TRUE(listing::mcopy(img, {staging + "/X.TXT"}, "/SUB"));
  fs::create_directories(c + "/SUB");
  write_file(c + "/SUB/X.TXT", "x");
  for (const auto& [name, bits] : std::vector<std::pair<std::string, std::string>>{
           {"A.TXT", "0x20"}, {"H.TXT", "0x2"}, {"R.TXT", "0x0"}, {"S.TXT", "0x4"}}) {
    write_file(c + "/" + name, name);
    ASSERT_EQ(setxattr((c + "/" + name).c_str(), "user.DOSATTRIB", bits.data(), bits.size(), 0), 0);
  }
  fs::permissions(c + "/R.TXT", fs::perms::owner_read | fs::perms::group_read);
  const std::vector<std::string> root = {
      "NORM       |        |     ARC", "NORM       |HID     |        ",
      "NORM       |        |R/O     ", "NORM       |     SYS|        ",
      "     DIR   |        |        "};
  const std::string in_sub = "NORM       |        |     ARC";
  for (const std::string& drive : {img, c}) {
    SCOPED_TRACE(drive);
    RunResult r = tvn(drive, std::string(kHidOn) + "\"A\" \"D\"");
    EXPECT_EQ(list_heading(r), kAttributeHeading) << join(r.screen);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fields(r, k), root[size_t(k)]) << k;
    // The separators stay off the bar's row, the attributes stay under the names.
    EXPECT_EQ(listing::columns(row(r, 9), 31, 80),
              "║ H       .TXT ║ NORM        ║ HID      ║        ║");
    // The directory read into the second window; the first one's picture shows them too.
    r = tvn(drive, std::string(kHidOn) + "\"A\" \"D\" End F5");
    EXPECT_EQ(listing::path_field(r), "C:\\SUB");
    EXPECT_EQ(list_heading(r), kAttributeHeading);
    EXPECT_EQ(fields(r, 0), in_sub);
    r = tvn(drive, std::string(kHidOn) + "\"A\" \"D\" End F5 F4");
    EXPECT_EQ(listing::path_field(r), "C:\\");
    EXPECT_EQ(list_heading(r), kAttributeHeading);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fields(r, k), root[size_t(k)]) << k;
    // Switched on in the first window, shown in the second one's picture.
    r = tvn(drive, std::string(kHidOn) + "End F5 F4 \"A\" \"D\" F4");
    EXPECT_EQ(listing::path_field(r), "C:\\SUB");
    EXPECT_EQ(list_heading(r), kAttributeHeading);
    EXPECT_EQ(fields(r, 0), in_sub);
    // ESC in one window gives both back their sizes, dates and times.
    r = tvn(drive, std::string(kHidOn) + "\"A\" \"D\" End F5 Esc");
    EXPECT_EQ(list_heading(r), kNormalHeading);
    EXPECT_EQ(fields(r, 0).substr(0, 11), "          1");
    r = tvn(drive, std::string(kHidOn) + "\"A\" \"D\" End F5 Esc F4");
    EXPECT_EQ(list_heading(r), kNormalHeading);
    EXPECT_EQ(fields(r, 0).substr(0, 11), "          5") << join(r.screen);
    EXPECT_EQ(fields(r, 4).substr(0, 11), "<DIRECTORY>");
    // Both windows as if the display had never been on.
    const RunResult never = tvn(drive, std::string(kHidOn) + "\"A\" Esc End F5 F4");
    EXPECT_EQ(join(r.screen), join(never.screen));
    EXPECT_EQ(r.attrs, never.attrs);
  }
  EXPECT_TRUE(fsck_clean(img));
}

// What keeps the attribute display and what ends it: ESC on the main screen, on the Attribute
// command's sub-choice line and in its editor; nothing else.
TEST_F(FileCommands, AttributeDisplayStaysUntilAnEscEndsIt) {
  struct Case {
    const char* what;
    const char* keys;
    bool attributes;
  };
  const Case cases[] = {
      {"Display", "", true},
      {"Display again", "\"A\" \"D\"", true},
      {"ESC on the main screen", "Esc", false},
      {"ESC on the sub-choice line", "\"A\" Esc", false},
      {"ESC in the editor", "\"A\" \"H\" Esc", false},
      {"ESC at the confirmation", "\"A\" \"H\" Enter Esc", true},
      {"attributes changed", "\"A\" \"H\" Right Right Space Enter Enter", true},
      {"no tagged files", "\"A\" \"T\" \"x\"", true},
      {"tagging", "Space Space", true},
      {"sorting", "F8 \"S\"", true},
      {"sorting by reading again", "F8 \"U\"", true},
      {"F7 reading again", "F7 Enter Enter", true},
      {"F7 left with ESC", "F7 Enter Esc", true},
      {"into a directory and back", "End F5 \".\"", true},
      {"the other window and back", "End F5 F4 F4", true},
      {"erasing", "\"E\" Alt-E", true},
      {"the status screen", "F2 \"x\"", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(c);
    fs::create_directories(c + "/SUB");
    write_file(c + "/A.TXT", "a");
    write_file(c + "/B.TXT", "bb");
    write_file(c + "/SUB/X.TXT", "x");
    const RunResult r = tvn(c, std::string("\"A\" \"D\" ") + k.keys);
    EXPECT_EQ(list_heading(r), k.attributes ? kAttributeHeading : kNormalHeading) << join(r.screen);
    std::string rows;
    for (int list_row = 0; list_row < 3; ++list_row) rows += fields(r, list_row) + "\n";
    const bool sizes = rows.find("          1") != std::string::npos;
    const bool attributes = rows.find("NORM") != std::string::npos;
    EXPECT_EQ(attributes, k.attributes) << rows;
    EXPECT_EQ(sizes, !k.attributes) << rows;
  }
}

}  // namespace

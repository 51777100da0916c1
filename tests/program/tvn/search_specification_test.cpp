// F7 in a running TVN, headless: the specification and the attribute set the list is read with,
// RETURN on an empty field, ESC in the attribute editor, hidden entries and directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

// Rows that hold only blanks are dropped, so a short list compares equal to its expected names.
// The names that stay keep their padding: a directory SUB comes back as "SUB" and nine blanks, and
// the expected lists must spell it that way.
std::vector<std::string> listed(const RunResult& r) {
  std::vector<std::string> out;
  for (const std::string& n : listing::names(r)) {
    if (n.find_first_not_of(' ') != std::string::npos) out.push_back(n);
  }
  return out;
}

class SearchSpecification : public ::testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("f7");
    write_file(c + "/A.BAK", "a");
    write_file(c + "/B.TXT", "b");
    write_file(c + "/.hidden", "h");  // hidden on a host drive: its leading dot
    fs::create_directories(c + "/OLD.BAK");
    fs::create_directories(c + "/SUB");
  }
  // With no drive given, C: is the fixture's host directory; an image path replaces it, so one key
  // script can run against both kinds of drive.
  RunResult tvn(const std::string& keys, const std::string& drive = "") {
    return run_headless(listing::tvn_without_log_files(),
                        {"--drive", "C=" + (drive.empty() ? c : drive)}, keys);
  }
  // The same entries on an image made by mkfs.fat, the hidden file's bit set by mattrib.
  std::string image() {
    // Staging gets its own directory, so the image file and the copied sources never turn up in
    // the host listing of c.
    const std::string staging = make_temp_dir("f7img");
    const std::string img = listing::make_image(staging, "-F 12", 1440);
    std::vector<std::string> files;
    for (const char* n : {"A.BAK", "B.TXT", "HIDDE~G5"}) {  // the alias of .hidden on the host
      write_file(staging + "/" + n, n);
      files.push_back(staging + "/" + n);
    }
    EXPECT_TRUE(listing::mcopy(img, files, "/"));
    // The hidden bit can only be set once mcopy has put the file on the image, so this follows the
    // copy.
    EXPECT_TRUE(listing::mattrib(img, "+h", "/HIDDE~G5"));
    EXPECT_TRUE(listing::mmd(img, "/OLD.BAK"));
    EXPECT_TRUE(listing::mmd(img, "/SUB"));
    return img;
  }
  std::string c;
};

TEST_F(SearchSpecification, TheDialogAndItsField) {
  const RunResult r = tvn("F7");
  const std::string screen = join(r.screen);
  EXPECT_NE(screen.find("F7 - Set Search Specification"), std::string::npos);
  EXPECT_NE(screen.find("Enter search specification:"), std::string::npos);
  // The row index counts from 0 but the columns from 1: 46 to 57 is the whole 12-column field,
  // "*.*" and nine blanks.
  EXPECT_EQ(listing::columns(r.screen[12], 46, 57), "*.*         ");
  const RunResult a = tvn("F7 Enter");
  EXPECT_EQ(listing::columns(a.screen[9], 17, 52), "Change attributes for: Search Attrib");
  // The second value is directories and the third hidden entries, as the scripts below show: one
  // Right and Space turns DIR off, two Rights and Space turn HID on.
  EXPECT_EQ(listing::columns(a.screen[12], 23, 51), "YES  YES  No   No   No   No  ");
}

TEST_F(SearchSpecification, WhatTheListShows) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> names;
  };
  // The first Enter takes the specification and the second leaves the attribute editor, which
  // starts the reading. The last case types *.BAK and presses ESC as an earlier one does, then
  // forces a reading: the specification was kept although the list had not changed.
  const Case cases[] = {
      {"the default", "", {"A       .BAK", "B       .TXT", "OLD     .BAK", "SUB         "}},
      {"*.BAK filters directories by name too",
       "F7 Ctrl-Backspace \"*.BAK\" Enter Enter",
       {"A       .BAK", "OLD     .BAK"}},
      {"DIR off", "F7 Enter Right Space Enter", {"A       .BAK", "B       .TXT"}},
      {"HID on",
       "F7 Enter Right Right Space Enter",
       {"A       .BAK", "B       .TXT", "HIDDE~G5    ", "OLD     .BAK", "SUB         "}},
      {"ESC in the editor keeps the list",
       "F7 Ctrl-Backspace \"*.BAK\" Enter Esc",
       {"A       .BAK", "B       .TXT", "OLD     .BAK", "SUB         "}},
      {"an empty field keeps the specification",
       "F7 Ctrl-Backspace Enter Enter",
       {"A       .BAK", "B       .TXT", "OLD     .BAK", "SUB         "}},
      {"the new specification at the next reading",
       "F7 Ctrl-Backspace \"*.BAK\" Enter Esc End F5 \".\"",
       {"A       .BAK", "OLD     .BAK"}},
  };
  const std::string img = image();
  // Both drives must give identical lists, which is why the image carries the host alias HIDDE~G5
  // as a real name.
  for (const std::string& drive : {c, img}) {
    SCOPED_TRACE(drive);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      const RunResult r = tvn(k.keys, drive);
      EXPECT_EQ(listed(r), k.names) << join(r.screen);
    }
    // DIR off: "+" and "-" find no directory, the bar stays.
    const RunResult plus = tvn("F7 Enter Right Space Enter \"+\"", drive);
    EXPECT_EQ(listing::bar_row(plus), 0);
    const RunResult minus = tvn("F7 Enter Right Space Enter Down \"-\"", drive);
    // Without directories the list is A.BAK and B.TXT; Down puts the bar on row 1, and "-" must
    // leave it there.
    EXPECT_EQ(listing::bar_row(minus), 1);
  }
  // The check comes after every run has used the same image, so it also covers whatever those runs
  // wrote to it.
  EXPECT_TRUE(listing::fsck_clean(img));
}

}  // namespace

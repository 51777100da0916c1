// Erase, Rename and Attribute in a running TVN, headless, on host directories and on images made
// by mkfs.fat (checked with mtools and fsck.fat -n): their prompts and refusals, the files they
// change and those they must leave alone, and the list afterwards.
#include <gtest/gtest.h>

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
    return run_headless(TVN_BIN, args, keys);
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

}  // namespace

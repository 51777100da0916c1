// Long names through Copy and Move in a running TVN, headless: a host directory copied onto an
// image gets the long names mcopy writes for the same files (mdir lists both alike); an image
// copied onto a host directory names the files by their long names; an image copied onto an
// image and a move inside an image keep them; a rename drops them. fsck.fat checks every image.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

namespace fs = std::filesystem;
using listing::mtools;
using listing::quote;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::RunResult;
using testing_support::tvn_on;
using testing_support::tvn_on_drives;

// Names mcopy stores as long names, as case flags, and as they are.
const char* const kNames[] = {"A long file name.txt", "ReadMe.Text",          "lower.txt",
                              "MixedCase.c",          "caf\xc3\xa9 menu.txt", "PLAIN.TXT"};
constexpr char kCopyTagged[] = "\"T\" \"A\" \"C\" \"T\" \"A\" Enter \"Y\"";

// The names mdir shows of a directory of the image, long names where there are any.
std::set<std::string> mdir_names(const std::string& image, const std::string& dir = "/") {
  std::string text;
  if (FILE* p = popen(
          ("LC_ALL=C.UTF-8 " + mtools(image, "mdir", "-a -b " + quote("::" + dir))).c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) text += buf;
    pclose(p);
  }
  std::set<std::string> names;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() != '/') names.insert(line.substr(line.rfind('/') + 1));
    at = end + 1;
  }
  return names;
}

std::set<std::string> host_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class LongNames : public testing::Test {
 protected:
  void SetUp() override {
    src = make_temp_dir("src");
    for (const char* n : kNames) testing_support::write_file(src + "/" + n, n);
    expected = std::set<std::string>(std::begin(kNames), std::end(kNames));
    // What mcopy makes of the same files.
    reference = listing::make_named_image(make_temp_dir("ref"), "ref.img", "-F 12", 1440);
    std::vector<std::string> files;
    for (const char* n : kNames) files.push_back(src + "/" + n);
    ASSERT_TRUE(listing::mcopy(reference, files, "/"));
    ASSERT_EQ(mdir_names(reference), expected);
  }
  std::string blank_image(const std::string& name) {
    return listing::make_named_image(make_temp_dir(name), name + ".img", "-F 12", 1440);
  }
  std::string src, reference;
  std::set<std::string> expected;
};

TEST_F(LongNames, AHostDirectoryCopiedOntoAnImageGetsTheLongNamesMcopyWrites) {
  const std::string img = blank_image("to");
  const RunResult r = tvn_on_drives({"C=" + src, "A=" + img}, kCopyTagged);
  EXPECT_EQ(mdir_names(img), mdir_names(reference)) << join(r.screen);
  EXPECT_TRUE(listing::fsck_clean(img));
}

TEST_F(LongNames, AnImageCopiedOntoAHostDirectoryNamesTheFilesByTheirLongNames) {
  const std::string dst = make_temp_dir("dst");
  const RunResult r =
      tvn_on_drives({"C=" + reference, "D=" + dst}, "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\"");
  // An entry without a long name gets its DOS name in lower case, as every new host file.
  std::set<std::string> names = expected;
  names.erase("PLAIN.TXT");
  names.insert("plain.txt");
  EXPECT_EQ(host_names(dst), names) << join(r.screen);
  for (const char* n : kNames) {
    const std::string name = std::string(n) == "PLAIN.TXT" ? "plain.txt" : n;
    EXPECT_EQ(testing_support::read_file(dst + "/" + name), n);
  }
}

TEST_F(LongNames, ImageToImageAndAMoveInsideAnImageKeepThemAndARenameDropsThem) {
  const std::string img = blank_image("copy");
  tvn_on_drives({"C=" + reference, "A=" + img}, kCopyTagged);
  EXPECT_EQ(mdir_names(img), expected);
  EXPECT_TRUE(listing::fsck_clean(img));

  ASSERT_TRUE(listing::mmd(img, "/SUB"));
  const RunResult r = tvn_on(img, "\"T\" \"A\" \"M\" \"T\" Down Enter Enter");
  EXPECT_EQ(mdir_names(img, "/SUB"), expected) << join(r.screen);
  EXPECT_EQ(mdir_names(img, "/"), std::set<std::string>{});
  EXPECT_TRUE(listing::fsck_clean(img));

  // The first file of SUB (ALONGF~1.TXT) renamed: its long name goes.
  tvn_on(img, "F5 \"R\" \"RENAMED.TXT\" Enter");
  std::set<std::string> renamed = expected;
  renamed.erase("A long file name.txt");
  renamed.insert("RENAMED.TXT");
  EXPECT_EQ(mdir_names(img, "/SUB"), renamed);
  EXPECT_TRUE(listing::fsck_clean(img));
}

}  // namespace

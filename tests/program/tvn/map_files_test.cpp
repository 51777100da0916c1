// Where TVN's map files go: by default the machine keeps each drive's TNET.LOG or TARVO.LOG in
// the user's state directory, so that a run leaves host directories and images as they were;
// the next run loads the kept file; a map file that the root itself holds is used where it is;
// --map-files root (or TVN_MAP_FILES=root) keeps them in the root, --map-files off keeps none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using listing::mmd;
using listing::quote;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunExtras;
using testing_support::RunResult;

constexpr int kScriptDry = 3;
constexpr uint64_t kLogBytes = 10457;

// TVN with log files on (as it is configured by default), its state in `state`.
RunResult tvn_on(const std::string& drive, const std::string& keys, const std::string& state,
                 const std::vector<std::string>& extra = {}, std::vector<std::string> env = {}) {
  std::vector<std::string> args = extra;
  args.insert(args.end(), {"--drive", "C=" + drive});
  RunExtras extras;
  extras.env = std::move(env);
  extras.env.push_back("XDG_STATE_HOME=" + state);
  return run_headless(listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1),
                      args, keys, "", extras);
}

// What `ls -la` shows of a directory and everything below it, with full times.
std::string ls_la(const std::string& dir) {
  const std::string out = make_temp_dir("ls") + "/ls";
  shell("ls -laR --time-style=full-iso " + quote(dir) + " > " + quote(out));
  return read_file(out);
}

// The files in the state directory's map folder, by name, with their sizes.
std::vector<std::pair<std::string, uint64_t>> kept_files(const std::string& state) {
  std::vector<std::pair<std::string, uint64_t>> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state + "/tvn/maps", ec))
    out.emplace_back(e.path().filename().string(), e.file_size());
  return out;
}

bool map_shows(const RunResult& r, const std::string& name) {
  for (int row = 4; row <= 22 && size_t(row) <= r.screen.size(); ++row) {
    if (r.screen[size_t(row - 1)].find("─ " + name) != std::string::npos ||
        r.screen[size_t(row - 1)].find("┬ " + name) != std::string::npos ||
        r.screen[size_t(row - 1)].find("├ " + name) != std::string::npos ||
        r.screen[size_t(row - 1)].find("└ " + name) != std::string::npos)
      return true;
  }
  return false;
}

TEST(MapFiles, AHostDirectoryStaysAsItWasAndItsMapIsKeptInTheStateDirectory) {
  const std::string dir = make_temp_dir("host"), state = make_temp_dir("state");
  for (const char* d : {"B", "A", "A/X"}) fs::create_directories(dir + "/" + d);
  listing::host_file(dir, "readme.txt", 5);
  const std::string before = ls_la(dir);
  RunResult r = tvn_on(dir, "D", state);
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_TRUE(map_shows(r, "X")) << join(r.screen);
  EXPECT_EQ(ls_la(dir), before);
  const auto kept = kept_files(state);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first.substr(0, 5), "host-") << kept[0].first;
  EXPECT_EQ(kept[0].first.substr(kept[0].first.size() - 9), "-tnet.log") << kept[0].first;
  EXPECT_EQ(kept[0].second, kLogBytes);
  // The next run loads the kept map: a directory made meanwhile is not on it.
  fs::create_directories(dir + "/C");
  r = tvn_on(dir, "D", state);
  EXPECT_TRUE(map_shows(r, "X")) << join(r.screen);
  EXPECT_FALSE(map_shows(r, "C")) << join(r.screen);
  // Another directory (another root) has a map of its own.
  const std::string other = make_temp_dir("other");
  tvn_on(other, "", state);
  EXPECT_EQ(kept_files(state).size(), 2u);
}

TEST(MapFiles, AnImageKeepsItsBytesAndItsMapIsKeptInTheStateDirectory) {
  for (const char* fat : {"-F 12", "-F 16"}) {
    const std::string image =
        listing::make_image(make_temp_dir("image"), fat, fat[4] == '6' ? 16384 : 1440);
    const std::string state = make_temp_dir("state");
    ASSERT_TRUE(mmd(image, "/A") && mmd(image, "/A/X") && mmd(image, "/B"));
    const std::string before = read_file(image);
    RunResult r = tvn_on(image, "D", state);
    EXPECT_EQ(r.status, kScriptDry) << r.err;
    EXPECT_TRUE(map_shows(r, "X")) << join(r.screen);
    EXPECT_TRUE(read_file(image) == before) << fat << ": the image changed";
    const auto kept = kept_files(state);
    ASSERT_EQ(kept.size(), 1u) << fat;
    EXPECT_EQ(kept[0].first.substr(0, 6), "image-") << kept[0].first;
    EXPECT_EQ(kept[0].first.substr(kept[0].first.size() - 10), "-tarvo.log") << kept[0].first;
    EXPECT_EQ(kept[0].second, kLogBytes);
    EXPECT_EQ(listing::on_image(image, "TARVO.LOG"), "<none>");
    // The next run loads it.
    ASSERT_TRUE(mmd(image, "/C"));
    r = tvn_on(image, "D", state);
    EXPECT_FALSE(map_shows(r, "C")) << fat << join(r.screen);
    EXPECT_TRUE(listing::fsck_clean(image));
  }
}

TEST(MapFiles, AMapFileTheRootHoldsIsUsedWhereItIs) {
  const std::string image = listing::make_image(make_temp_dir("image"), "-F 12", 1440);
  const std::string state = make_temp_dir("state");
  ASSERT_TRUE(mmd(image, "/A"));
  tvn_on(image, "", state, {"--map-files", "root"});  // the root's own TARVO.LOG
  const std::string log = listing::on_image(image, "TARVO.LOG");
  ASSERT_EQ(log.size(), kLogBytes);
  ASSERT_TRUE(mmd(image, "/B"));
  RunResult r = tvn_on(image, "D", state);
  EXPECT_TRUE(map_shows(r, "A")) << join(r.screen);
  EXPECT_FALSE(map_shows(r, "B")) << "loaded from the root's file\n" << join(r.screen);
  EXPECT_TRUE(kept_files(state).empty());
  // A scan rewrites the root's file, still nothing is kept apart.
  r = tvn_on(image, "D S Enter", state);
  EXPECT_TRUE(map_shows(r, "B")) << join(r.screen);
  EXPECT_NE(listing::on_image(image, "TARVO.LOG"), log);
  EXPECT_TRUE(kept_files(state).empty());
  EXPECT_TRUE(listing::fsck_clean(image));
}

TEST(MapFiles, RootKeepsThemInTheRootAndOffKeepsNone) {
  struct Case {
    std::vector<std::string> args, env;
    bool in_root;
  };
  const Case cases[] = {
      {{"--map-files", "root"}, {}, true},
      {{}, {"TVN_MAP_FILES=root"}, true},
      {{"--map-files", "state"}, {"TVN_MAP_FILES=root"}, false},  // the option wins
      {{"--map-files", "off"}, {}, false},
      {{}, {"TVN_MAP_FILES=off"}, false},
  };
  for (const Case& c : cases) {
    const std::string dir = make_temp_dir("host"), state = make_temp_dir("state");
    fs::create_directories(dir + "/A");
    const std::string label = join(c.args) + join(c.env);
    RunResult r = tvn_on(dir, "D", state, c.args, c.env);
    EXPECT_EQ(r.status, kScriptDry) << label << r.err;
    EXPECT_TRUE(map_shows(r, "A")) << label << join(r.screen);
    EXPECT_EQ(fs::exists(dir + "/tnet.log"), c.in_root) << label;
    const bool off = label.find("off") != std::string::npos;
    EXPECT_EQ(kept_files(state).size(), c.in_root || off ? 0u : 1u) << label;
    // Without a file the next run scans: a directory made meanwhile is on its map.
    fs::create_directories(dir + "/B");
    r = tvn_on(dir, "D", state, c.args, c.env);
    EXPECT_EQ(map_shows(r, "B"), off) << label << join(r.screen);
  }
}

TEST(MapFiles, ABadSettingIsRefusedBeforeTheProgramStarts) {
  const std::string dir = make_temp_dir("host"), state = make_temp_dir("state");
  RunResult r = tvn_on(dir, "", state, {"--map-files", "nowhere"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("--map-files wants state, root or off"), std::string::npos) << r.err;
  r = tvn_on(dir, "", state, {}, {"TVN_MAP_FILES=yes"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("TVN_MAP_FILES"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(dir));
}

// Browsing writes nothing: moving about the list, F3, F5, the map, F1, F2, view, find, space,
// a copy's destination letter typed and then cancelled, and F10 leave `ls -la` of every mounted
// host directory and the bytes of every mounted image as they were, with either as C:.
TEST(MapFiles, BrowsingLeavesEveryHostDirectoryAndImageAsItWas) {
  const std::string dir = make_temp_dir("host"), state = make_temp_dir("state");
  for (const char* d : {"SUB", "SUB/DEEP", "Long Directory"}) fs::create_directories(dir + "/" + d);
  listing::host_file(dir, "readme.txt", 300);
  listing::host_file(dir, "A long file name.txt", 20);
  listing::host_file(dir + "/SUB", "inner.dat", 40);
  const std::string image = listing::make_image(make_temp_dir("image"), "-F 12", 1440);
  ASSERT_TRUE(mmd(image, "/DOS") && mmd(image, "/DOS/UTIL"));
  ASSERT_TRUE(listing::mcopy(image, {dir + "/readme.txt"}, "/DOS"));
  const std::string host_before = ls_la(dir), image_before = read_file(image);
  const char* const scripts[] = {
      "Down Down Up End Home PgDn PgUp",
      "F3 \"D\" Down F3 \"C\"",
      "F5 Esc F5 \"\\\\SUB\" Enter F4",
      "D Down Right Left Esc",
      "D L \"D\" Esc",
      "F1 Esc",
      "F2 Esc",
      "Down \"V\" Esc",
      "\"F\" \"*.TXT\" Enter N Esc Esc",
      "\"S\" Esc",
      "\"C\" \"H\" \"D\" Esc Esc",
      "F10 \"Y\"",
  };
  for (const bool image_first : {false, true}) {
    const std::vector<std::string> drives =
        image_first ? std::vector<std::string>{"C=" + image, "D=" + dir}
                    : std::vector<std::string>{"C=" + dir, "D=" + image};
    for (const char* keys : scripts) {
      std::vector<std::string> args;
      for (const std::string& d : drives) args.insert(args.end(), {"--drive", d});
      RunExtras extras;
      extras.env = {"XDG_STATE_HOME=" + state};
      run_headless(listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1), args,
                   keys, "", extras);
      EXPECT_EQ(ls_la(dir), host_before) << keys << (image_first ? " (image as C:)" : "");
      EXPECT_TRUE(read_file(image) == image_before)
          << keys << (image_first ? " (image as C:)" : "") << ": the image changed";
    }
  }
}

}  // namespace

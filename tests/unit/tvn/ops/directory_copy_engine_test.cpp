// The directory copy engine on its own: a source tree on an image made by mkfs.fat (read sector
// by sector) or in a host directory (read through DOS), scanned into a map whose directories the
// test tags, and a talk that answers from a script and writes down what it was told and asked.
// No TVN is started, no screen is drawn and no key is read.
#include "tvn/ops/directory_copy_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "pc/base/dos_errors.h"
#include "support/engine_machine.h"
#include "support/scripted_copy_talk.h"
#include "tvn/app/core.h"
#include "tvn/listing/pattern.h"
#include "tvn/ops/operation_state.h"
#include "tvn/tree/map.h"
#include "tvn/tree/scan.h"
#include "tvn/window/window_state.h"

namespace {

using tvn::Outcome;
namespace answer = tvn::copy_answer;

// The tree: B holds two files (B2.DAT two chunks long), C one; A's and Z's files are never
// tagged. B and C are tagged, under A, which is not.
struct TreeFile {
  const char* path;
  size_t size;
};
const TreeFile kTree[] = {
    {"A/A1.TXT", 10},       {"A/B/B1.TXT", 100}, {"A/B/B2.DAT", 70000},
    {"A/B/C/C1.TXT", 1000}, {"Z/Z1.TXT", 20},
};
const char* const kDirectories[] = {"A", "A/B", "A/B/C", "Z"};
const char* const kTagged[] = {"C:\\A\\B", "C:\\A\\B\\C"};

std::string content(const TreeFile& f) {
  std::string s(f.size, '\0');
  uint32_t x = uint32_t(f.size) + uint32_t(std::strlen(f.path)) * 7919u;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return s;
}

// Writes down what the engine told and asked, and answers from a script: the overwrite-all
// answer, then each question of the files' copies in turn.
class ScriptedDirectoryTalk : public tvn::DirectoryCopyTalk, public test::ScriptedCopyTalk {
 public:
  ScriptedDirectoryTalk(tvn::Core& c, uint8_t overwrite, std::deque<uint8_t> answers,
                        int stop_before_file)
      : ScriptedCopyTalk(std::move(answers)),
        c_(c),
        overwrite_(overwrite),
        stop_before_(stop_before_file) {}

  void source_emptied() override {}
  void disk_error_met() override {
    if (!c_.dos_error.disk_error_unreported) return;
    c_.dos_error.disk_error_unreported = false;
    said("disk error");
  }
  void pool_full() override { said("pool full"); }
  void directory_ready(int count) override { said("ready " + std::to_string(count)); }
  uint8_t overwrite_all(char drive) override {
    said(std::string("overwrite all on ") + drive);
    return overwrite_;
  }
  void path_not_available() override { said("path not available"); }
  bool stop_asked() override { return ++files_asked_ == stop_before_; }
  void next_file() override {}
  tvn::CopyTalk& file_started() override { return *this; }
  void file_ended(const Outcome& o) override {
    static const char* const kKinds[] = {"done", "skipped", "stopped", "failed", "critical"};
    said(kKinds[o.kind]);
  }

 private:
  tvn::Core& c_;
  uint8_t overwrite_;
  int stop_before_ = 0;
  int files_asked_ = 0;
};

struct Case {
  const char* what;
  bool source_image;           // C: an image made by mkfs.fat, or a host directory
  bool destination_image;      // E: likewise
  const char* on_destination;  // "": empty; "existing": A\B\B1.TXT there; "full": nearly full
  std::vector<pc::FaultOption> faults;
  bool bad_sector_in_b;  // the first sector of B's directory cannot be read
  uint8_t overwrite;
  std::deque<uint8_t> answers;
  int stop_before_file;  // the talk stops the copy before this file (0: never)
  std::vector<std::string> talk;
  Outcome outcome;
  bool critical_left;               // the DOS error state is critical afterwards
  std::vector<std::string> copied;  // the files of the tree that are on E afterwards
  std::vector<std::string> still_tagged;
};

std::string mtools_path(const std::string& path) {
  return "::/" + path;
}

class DirectoryCopyEngine : public ::testing::TestWithParam<Case> {
 protected:
  // The tree into C: (an image, or the host directory c/).
  void make_source(bool image) {
    if (!image) {
      for (const TreeFile& f : kTree) t.dir.write(std::string("c/") + f.path, content(f));
      return;
    }
    c_image = t.dir / "c.img";
    ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(c_image) + " 1440"));
    for (const char* d : kDirectories) {
      ASSERT_TRUE(test::sh("mmd -i " + test::quoted(c_image) + " " + mtools_path(d)));
    }
    for (const TreeFile& f : kTree) put_on_image(c_image, f.path, content(f));
  }
  void put_on_image(const std::string& image, const std::string& path, const std::string& data) {
    t.dir.write("staging.tmp", data);
    ASSERT_TRUE(test::sh("mcopy -i " + test::quoted(image) + " " +
                         test::quoted(t.dir / "staging.tmp") + " " + mtools_path(path)));
  }
  // A file of E: by its path in the tree; "<none>" when it is not there.
  std::string on_destination(bool image, const std::string& path) {
    if (!image) {
      // Whatever the case of the host names that DOS made.
      const auto upper = [](std::string text) {
        for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return text;
      };
      namespace fs = std::filesystem;
      for (const auto& e : fs::recursive_directory_iterator(t.dir / "e")) {
        if (e.is_regular_file() && upper(fs::relative(e.path(), t.dir / "e").string()) == path) {
          return t.dir.read("e/" + fs::relative(e.path(), t.dir / "e").string());
        }
      }
      return "<none>";
    }
    std::remove((t.dir / "got.tmp").c_str());
    if (!test::sh("mcopy -n -i " + test::quoted(e_image) + " " + mtools_path(path) + " " +
                  test::quoted(t.dir / "got.tmp"))) {
      return "<none>";
    }
    return t.dir.read("got.tmp");
  }
  std::vector<pc::DriveOption> drives(bool destination_image) {
    return {{'C', {c_image.empty() ? t.dir / "c" : c_image}},
            {'E', {destination_image ? e_image : t.dir / "e"}}};
  }
  // The source drive's map, scanned in directory-copy mode with its per-directory sizes.
  void scan(tvn::DirectoryMap& map) {
    tvn::Listing where;
    std::strcpy(where.path, "C:\\");
    map.drive_to_load = 0;
    map.mode = tvn::ScanMode::kDirectoryCopy;
    tvn::compile_pattern(tvn_configuration.search_spec, map.copy_pattern.data());
    tvn::load_map(*t.core, map, where);
    ASSERT_EQ(tvn::scan_map(*t.core, map, where).kind, tvn::ScanOutcome::kDone);
    map.mode = tvn::ScanMode::kNormal;
  }
  // The machine with its drives, ready for the reader and answering failing media.
  void start(bool destination_image, const std::vector<pc::FaultOption>& faults = {}) {
    t.start(drives(destination_image), faults);
    t.prepare_reader();
    t.answer_critical_errors();
  }
  // B and C tagged on the map, with the tagged size they add up to.
  void tag_b_and_c() {
    map->tagged_size = 0;
    for (const char* path : kTagged) {
      const size_t node = size_t(node_of(*map, path));
      map->nodes[node].mark = tvn::node_mark::kTagged;
      map->tagged_size += map->directory_sizes[node];
    }
  }
  // The directory copy to E: from the list's directory C:\.
  Outcome copy(ScriptedDirectoryTalk& talk) {
    std::strcpy(windows->slots[0].path, "C:\\");
    tvn::DirectoryCopyJob job{
        .map = *map,
        .windows = *windows,
        .ops = ops,
        .drive = 'E',
        .filter = {tvn_configuration.search_spec, tvn_configuration.search_attributes},
        .buffer = t.m->memory().at(t.core->start.work_segment, 0),
    };
    return tvn::copy_tagged_directories(*t.core, job, talk);
  }
  static int node_of(const tvn::DirectoryMap& map, const char* path) {
    for (int i = 0; i <= map.last_node; ++i) {
      char at[tvn::kNodePathSize + 1];
      tvn::node_path(map, i, at);
      if (std::string(at) == path) return i;
    }
    ADD_FAILURE() << path << " is not on the map";
    return 0;
  }

  test::EngineMachine t;
  std::string c_image, e_image;
  std::unique_ptr<tvn::DirectoryMap> map = std::make_unique<tvn::DirectoryMap>();
  std::unique_ptr<tvn::DirectoryWindows> windows = std::make_unique<tvn::DirectoryWindows>();
  tvn::OperationState ops;
};

TEST_P(DirectoryCopyEngine, CopiesTheTaggedDirectoriesAndTalksOnlyThroughItsTalk) {
  const Case& k = GetParam();
  make_source(k.source_image);
  if (k.destination_image) {
    e_image = t.dir / "e.img";
    const bool full = std::string(k.on_destination) == "full";
    ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(e_image) +
                         (full ? " 160" : " 720")));
    if (full) put_on_image(e_image, "FILL.BIN", std::string(100000, 'f'));
    if (std::string(k.on_destination) == "existing") {
      ASSERT_TRUE(test::sh("mmd -i " + test::quoted(e_image) + " ::/A ::/A/B"));
      put_on_image(e_image, "A/B/B1.TXT", "old");
    }
  } else {
    t.dir.mkdir("e");
    if (std::string(k.on_destination) == "existing") t.dir.write("e/A/B/B1.TXT", "old");
  }
  // The map is scanned before the medium goes bad.
  start(k.destination_image);
  scan(*map);
  const uint32_t b_sector = map->nodes[size_t(node_of(*map, "C:\\A\\B"))].start_sector;
  t.stop();
  std::vector<pc::FaultOption> faults = k.faults;
  if (k.bad_sector_in_b) faults.push_back({"C", "badsector", b_sector, b_sector});
  start(k.destination_image, faults);
  tag_b_and_c();
  ScriptedDirectoryTalk talk(*t.core, k.overwrite, k.answers, k.stop_before_file);
  const Outcome got = copy(talk);
  EXPECT_EQ(got.kind, k.outcome.kind);
  EXPECT_EQ(got.code, k.outcome.code);
  EXPECT_EQ(talk.log, k.talk);
  EXPECT_FALSE(talk.answers_left());
  // A failing medium stays known to the command; nothing else is left in the DOS error state.
  EXPECT_EQ(t.core->dos_error.state, k.critical_left ? tvn::kDosCritical : tvn::kDosNone);
  // What the window puts back at the end.
  EXPECT_TRUE(ops.directory_chosen);
  EXPECT_STREQ(ops.list_was, "C:\\");
  EXPECT_STREQ(ops.destination_was, "E:\\");
  // The directories not copied keep their tags and their part of the tagged size.
  std::vector<std::string> tagged;
  uint64_t size = 0;
  for (int i = 0; i <= map->last_node; ++i) {
    if (map->nodes[size_t(i)].mark != tvn::node_mark::kTagged) continue;
    char at[tvn::kNodePathSize + 1];
    tvn::node_path(*map, i, at);
    tagged.push_back(at);
    size += map->directory_sizes[size_t(i)];
  }
  EXPECT_EQ(tagged, k.still_tagged);
  EXPECT_EQ(map->tagged_size, size);
  t.stop();

  for (const TreeFile& f : kTree) {
    SCOPED_TRACE(f.path);
    const std::string there = on_destination(k.destination_image, f.path);
    const bool copied = std::find(k.copied.begin(), k.copied.end(), f.path) != k.copied.end();
    if (copied) {
      EXPECT_TRUE(there == content(f)) << there.size() << " bytes";
    } else if (std::string(f.path) == "A/B/B1.TXT" && std::string(k.on_destination) == "existing") {
      EXPECT_EQ(there, "old");
    } else {
      EXPECT_TRUE(there == "<none>") << there.size() << " bytes of a file that was not copied";
    }
  }
  if (k.destination_image) {
    EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(e_image)));
  }
  if (k.source_image) {
    EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(c_image)));
  }
}

const std::vector<std::string> kAll = {"A/B/B1.TXT", "A/B/B2.DAT", "A/B/C/C1.TXT"};
const std::vector<std::string> kNone = {};
const std::vector<std::string> kBoth = {"C:\\A\\B", "C:\\A\\B\\C"};

const Case kCases[] = {
    {"image to image",
     true,
     true,
     "",
     {},
     false,
     answer::kNo,
     {},
     0,
     {"ready 2", "overwrite all on E", "done", "done", "ready 1", "done"},
     Outcome::done(),
     false,
     kAll,
     kNone},
    {"host to image",
     false,
     true,
     "",
     {},
     false,
     answer::kNo,
     {},
     0,
     {"ready 2", "overwrite all on E", "done", "done", "ready 1", "done"},
     Outcome::done(),
     false,
     kAll,
     kNone},
    {"image to host",
     true,
     false,
     "",
     {},
     false,
     answer::kNo,
     {},
     0,
     {"ready 2", "overwrite all on E", "done", "done", "ready 1", "done"},
     Outcome::done(),
     false,
     kAll,
     kNone},
    {"ESC at the overwrite question",
     true,
     true,
     "",
     {},
     false,
     answer::kEsc,
     {},
     0,
     {"ready 2", "overwrite all on E"},
     Outcome::stopped(),
     false,
     kNone,
     kBoth},
    {"a stop between the files of the first directory",
     true,
     true,
     "",
     {},
     false,
     answer::kNo,
     {},
     2,
     {"ready 2", "overwrite all on E", "done"},
     Outcome::stopped(),
     false,
     {"A/B/B1.TXT"},
     kBoth},
    {"an existing destination directory, its file kept at N",
     true,
     true,
     "existing",
     {},
     false,
     answer::kNo,
     {answer::kNo},
     0,
     {"ready 2", "overwrite all on E", "exists B1.TXT on E", "not copied B1.TXT", "skipped", "done",
      "ready 1", "done"},
     Outcome::done(),
     false,
     {"A/B/B2.DAT", "A/B/C/C1.TXT"},
     kNone},
    {"an existing destination directory, overwrite all",
     false,
     false,
     "existing",
     {},
     false,
     answer::kYes,
     {},
     0,
     {"ready 2", "overwrite all on E", "done", "done", "ready 1", "done"},
     Outcome::done(),
     false,
     kAll,
     kNone},
    {"a full destination, ESC",
     true,
     true,
     "full",
     {},
     false,
     answer::kNo,
     {answer::kEsc},
     0,
     {"ready 2", "overwrite all on E", "done", "disk full E", "stopped"},
     Outcome::stopped(),
     false,
     {"A/B/B1.TXT"},
     kBoth},
    {"a full destination, S",
     true,
     true,
     "full",
     {},
     false,
     answer::kNo,
     {answer::kSkip},
     0,
     {"ready 2", "overwrite all on E", "done", "disk full E", "skipped", "ready 1", "done"},
     Outcome::done(),
     false,
     {"A/B/B1.TXT", "A/B/C/C1.TXT"},
     kNone},
    {"a write-protected destination",
     true,
     true,
     "",
     {{"E", "readonly", 0, 0}},
     false,
     answer::kNo,
     {},
     0,
     {"ready 2", "overwrite all on E"},
     {Outcome::kCritical, pc::crit::kWriteProtect},
     true,
     kNone,
     kBoth},
    {"a bad sector in a source directory",
     true,
     true,
     "",
     {},
     true,
     answer::kNo,
     {},
     0,
     {"disk error", "ready 0", "overwrite all on E"},
     {Outcome::kCritical, 0},
     false,
     kNone,
     kBoth},
};

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryCopyEngine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return test::case_name(info.param.what);
                         });

// A file where a directory of the path is to be made: the copy ends with the talk told, and
// nothing is made under it.
TEST_F(DirectoryCopyEngine, AFileInTheWayOfADirectoryEndsTheCopy) {
  make_source(false);
  t.dir.write("e/A", "a file");
  start(false);
  scan(*map);
  tag_b_and_c();
  ScriptedDirectoryTalk talk(*t.core, answer::kNo, {}, 0);
  const Outcome got = copy(talk);
  EXPECT_EQ(got.kind, Outcome::kFailed);
  EXPECT_NE(got.code, 0);
  EXPECT_EQ(talk.log,
            (std::vector<std::string>{"ready 2", "overwrite all on E", "path not available"}));
  EXPECT_EQ(t.dir.read("e/A"), "a file");
}

// Nothing tagged: nothing is read, asked or made.
TEST_F(DirectoryCopyEngine, NothingTaggedIsDoneAtOnce) {
  make_source(false);
  t.dir.mkdir("e");
  start(false);
  scan(*map);
  ScriptedDirectoryTalk talk(*t.core, answer::kNo, {}, 0);
  EXPECT_EQ(copy(talk), Outcome::done());
  EXPECT_TRUE(talk.log.empty());
  EXPECT_FALSE(ops.directory_chosen);
  EXPECT_EQ(ops.directory_copy_phase, 0);
}

}  // namespace

// The copy engine on its own: a machine with host directories and images made by mkfs.fat, the
// engine's DOS calls, and a talk that answers from a script and writes down what it was asked.
// No TVN is started, no screen is drawn and no key is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "pc/base/dos_errors.h"
#include "support/engine_machine.h"
#include "support/file_entries.h"
#include "support/scripted_copy_talk.h"
#include "tvn/app/core.h"
#include "tvn/ops/copy_engine.h"
#include "tvn/tag/tagging.h"

namespace {

using tvn::Outcome;
namespace answer = tvn::copy_answer;

std::string bytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = uint32_t(n) + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return s;
}

struct Case {
  const char* what;
  std::string source_name;  // the entry copied from C:\ (a host directory)
  const char* destination;  // the destination directory
  std::string on_image;     // mtools arguments that prepare E: (a 160 KB diskette), if any
  bool overwrite_all;
  std::deque<uint8_t> answers;
  std::vector<std::string> talk;  // what the engine said and asked, in order
  Outcome outcome;
  bool copied;           // E:\DATA.BIN holds the source's bytes afterwards
  int stop_at_part = 0;  // the talk stops the copy (ESC) after this many parts
};

class CopyEngineTalk : public ::testing::TestWithParam<Case> {};

TEST_P(CopyEngineTalk, ReturnsItsOutcomeAndTalksOnlyThroughItsTalk) {
  const Case& c = GetParam();
  test::EngineMachine t;
  const test::TempDir& dir = t.dir;
  dir.mkdir("c");
  dir.mkdir("d");
  const std::string data = bytes(c.on_image == "full" ? 200000 : 70000);
  dir.write("c/DATA.BIN", data);
  const std::string e = dir / "e.img";
  ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(e) + " 160"));
  if (!c.on_image.empty() && c.on_image != "full") {
    dir.write("old.tmp", "old");
    ASSERT_TRUE(test::sh("mcopy -i " + test::quoted(e) + " " + test::quoted(dir / "old.tmp") +
                         " ::/DATA.BIN"));
    if (c.on_image != "plain") {
      ASSERT_TRUE(test::sh("mattrib -i " + test::quoted(e) + " " + c.on_image + " ::/DATA.BIN"));
    }
  }
  t.start({{'C', {dir / "c"}}, {'D', {dir / "c"}}, {'E', {e}}});
  tvn::Core& core = *t.core;
  tvn::Listing window;
  std::strcpy(window.path, "C:\\");
  tvn::FileEntry entry = test::make_entry(c.source_name, uint32_t(data.size()));
  tvn::tag_entry(window, entry);
  std::vector<uint8_t> buffer(tvn::kCopyChunk);
  tvn::CopyFile f;
  f.entry = &entry;
  f.window = &window;
  f.destination_directory = c.destination;
  f.buffer = buffer.data();
  f.overwrite_all = c.overwrite_all;
  test::ScriptedCopyTalk talk(c.answers);
  talk.stop_at_part = c.stop_at_part;
  Outcome got;
  {
    tvn::FileCalls dos(core);
    got = tvn::copy_one_file(dos, f, talk);
  }
  EXPECT_EQ(got.kind, c.outcome.kind);
  EXPECT_EQ(got.code, c.outcome.code);
  EXPECT_EQ(talk.log, c.talk);
  EXPECT_FALSE(talk.answers_left());
  // Only a failing medium leaves anything in the DOS error state.
  EXPECT_EQ(core.dos_error.state, tvn::kDosNone);
  // A copied file is untagged; a file that was not copied keeps its tag.
  EXPECT_EQ(entry.tag() == tvn::tag::kTagged, !c.copied);
  // The talk heard of each part written, up to the whole file.
  if (c.copied) {
    EXPECT_EQ(talk.parts, (std::vector<uint64_t>{tvn::kCopyChunk, data.size()}));
    EXPECT_EQ(talk.sizes_told, data.size());
  }
  t.stop();
  const std::string out = dir / "got.tmp";
  const bool there =
      test::sh("mcopy -n -i " + test::quoted(e) + " ::/DATA.BIN " + test::quoted(out));
  if (c.copied) {
    EXPECT_TRUE(there && dir.read("got.tmp") == data);
  } else if (c.on_image.empty() || c.on_image == "full" || c.stop_at_part > 0) {
    // A copy stopped half-way over a file of the name leaves neither: the old one was
    // truncated when the copy was created.
    EXPECT_FALSE(there) << "a partial copy was left";
  } else {
    EXPECT_EQ(dir.read("got.tmp"), "old");
  }
  EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(e)));
  EXPECT_EQ(dir.read("c/DATA.BIN"), data);
}

const Case kCases[] = {
    {"a new file", "DATA.BIN", "E:\\", "", false, {}, {}, Outcome::done(), true},
    {"an existing file, Y",
     "DATA.BIN",
     "E:\\",
     "plain",
     false,
     {answer::kYes},
     {"exists DATA.BIN on E"},
     Outcome::done(),
     true},
    {"an existing file, N",
     "DATA.BIN",
     "E:\\",
     "plain",
     false,
     {answer::kNo},
     {"exists DATA.BIN on E", "not copied DATA.BIN"},
     Outcome::skipped(),
     false},
    {"an existing file, ESC",
     "DATA.BIN",
     "E:\\",
     "plain",
     false,
     {answer::kEsc},
     {"exists DATA.BIN on E"},
     Outcome::stopped(),
     false},
    {"an existing hidden file, overwrite all",
     "DATA.BIN",
     "E:\\",
     "+h",
     true,
     {},
     {},
     Outcome::done(),
     true},
    {"a read-only file, Y and Y",
     "DATA.BIN",
     "E:\\",
     "+r",
     false,
     {answer::kYes, answer::kYes},
     {"exists DATA.BIN on E", "read-only destination"},
     Outcome::done(),
     true},
    {"a read-only file, Y and ESC",
     "DATA.BIN",
     "E:\\",
     "+r",
     false,
     {answer::kYes, answer::kEsc},
     {"exists DATA.BIN on E", "read-only destination"},
     Outcome::stopped(),
     false},
    {"ESC inside the file", "DATA.BIN", "E:\\", "", false, {}, {}, Outcome::stopped(), false, 1},
    {"ESC inside the file over an existing one",
     "DATA.BIN",
     "E:\\",
     "plain",
     true,
     {},
     {},
     Outcome::stopped(),
     false,
     1},
    {"a full disk, S",
     "DATA.BIN",
     "E:\\",
     "full",
     false,
     {answer::kSkip},
     {"disk full E"},
     Outcome::skipped(),
     false},
    {"a full disk, ESC",
     "DATA.BIN",
     "E:\\",
     "full",
     false,
     {answer::kEsc},
     {"disk full E"},
     Outcome::stopped(),
     false},
    {"a source that is not there",
     "NONE.BIN",
     "E:\\",
     "",
     false,
     {},
     {"cannot open source"},
     {Outcome::kFailed, pc::err::kFileNotFound},
     false},
    {"a destination directory that is not there",
     "DATA.BIN",
     "E:\\NOWHERE",
     "",
     false,
     {},
     {"path not available"},
     {Outcome::kFailed, pc::err::kPathNotFound},
     false},
    {"the source itself under another letter",
     "DATA.BIN",
     "D:\\",
     "",
     false,
     {},
     {"same as source"},
     Outcome::refused(),
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CopyEngineTalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return test::case_name(info.param.what);
                         });

// Copy Directory's destination path on both drive kinds: the missing directories are made and
// the last becomes DOS's current directory; a file in the way of a directory fails with DOS's
// error and makes nothing below it.
TEST(MakeDestinationPath, MakesWhatIsMissingOrFailsWithDosError) {
  for (const char drive : {'C', 'E'}) {
    SCOPED_TRACE(std::string(1, drive));
    test::EngineMachine t;
    t.dir.write("c/ONE/FILE", "x");
    const std::string e = t.dir / "e.img";
    ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(e) + " 720"));
    ASSERT_TRUE(test::sh("mmd -i " + test::quoted(e) + " ::/ONE"));
    ASSERT_TRUE(test::sh("mcopy -i " + test::quoted(e) + " " + test::quoted(t.dir / "c/ONE/FILE") +
                         " ::/ONE/FILE"));
    t.start({{'C', {t.dir / "c"}}, {'E', {e}}});
    const std::string root = std::string(1, drive) + ":\\";
    Outcome made, blocked;
    {
      tvn::FileCalls dos(*t.core);
      made = tvn::make_destination_path(dos, (root + "ONE\\TWO\\THREE").c_str());
      blocked = tvn::make_destination_path(dos, (root + "ONE\\FILE\\UNDER").c_str());
    }
    EXPECT_EQ(made, Outcome::done());
    EXPECT_EQ(blocked.kind, Outcome::kFailed);
    EXPECT_NE(blocked.code, 0);
    EXPECT_EQ(t.core->dos_error.state, tvn::kDosNone);
    uint8_t attributes = 0;
    EXPECT_EQ(t.m->dos().get_attributes((root + "ONE\\TWO\\THREE").c_str(), attributes), 0);
    EXPECT_NE(t.m->dos().get_attributes((root + "ONE\\FILE\\UNDER").c_str(), attributes), 0);
    t.stop();
    EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(e)));
  }
}

}  // namespace

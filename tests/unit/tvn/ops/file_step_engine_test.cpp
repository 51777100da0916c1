// The engines of Erase and Move on their own, on a host directory and on an image made by
// mkfs.fat: the outcome of each case and what the engine told its talk.
#include "tvn/ops/file_step_engine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "pc/base/dos_errors.h"
#include "support/engine_machine.h"
#include "support/file_entries.h"

namespace {

using tvn::Outcome;

class LoggedTalk : public tvn::FileStepTalk {
 public:
  void refused(const char* name) override { log.push_back(std::string("refused ") + name); }
  void disk_changed() override { log.push_back("disk changed"); }
  std::vector<std::string> log;
};

struct Case {
  const char* what;
  bool move;           // else erase
  char drive;          // C: a host directory, E: a 720 KB image
  const char* name;    // the entry worked on, in the root
  const char* target;  // Move's destination directory
  Outcome outcome;
  std::vector<std::string> talk;
  bool source_left;  // the root still holds the file afterwards
};

class FileStepEngine : public ::testing::TestWithParam<Case> {};

TEST_P(FileStepEngine, ReturnsItsOutcomeAndTellsItsTalk) {
  const Case& c = GetParam();
  test::EngineMachine t;
  t.dir.write("c/A.TXT", "a");
  t.dir.write("c/RO.TXT", "r");
  t.dir.write("c/SUB/A.TXT", "there");
  t.dir.write("c/OTHER/.keep", "");
  const std::string e = t.dir / "e.img";
  ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(e) + " 720"));
  ASSERT_TRUE(test::sh("mmd -i " + test::quoted(e) + " ::/SUB ::/OTHER"));
  for (const char* name : {"A.TXT", "RO.TXT", "SUB/A.TXT"}) {
    ASSERT_TRUE(test::sh("mcopy -i " + test::quoted(e) + " " + test::quoted(t.dir / "c/A.TXT") +
                         " ::/" + name));
  }
  ASSERT_TRUE(test::sh("mattrib -i " + test::quoted(e) + " +r ::/RO.TXT"));
  t.start({{'C', {t.dir / "c"}}, {'E', {e}}});
  ASSERT_EQ(t.m->dos().set_attributes("C:\\RO.TXT", tvn::attribute::kReadOnly), 0);

  const std::string root = std::string(1, c.drive) + ":\\";
  const std::string target = std::string(1, c.drive) + c.target;
  LoggedTalk talk;
  Outcome got;
  {
    tvn::FileCalls dos(*t.core);
    const tvn::FileEntry entry = test::make_entry(c.name);
    got = c.move ? tvn::move_file(dos, root.c_str(), target.c_str(), entry, talk)
                 : tvn::erase_file(dos, root.c_str(), entry, talk);
  }
  EXPECT_EQ(got, c.outcome) << int(got.kind) << " " << int(got.code);
  EXPECT_EQ(talk.log, c.talk);
  EXPECT_EQ(t.core->dos_error.state, tvn::kDosNone);
  uint8_t attributes = 0;
  EXPECT_EQ(t.m->dos().get_attributes((root + c.name).c_str(), attributes) == 0, c.source_left);
  if (c.move && c.outcome.kind == Outcome::kDone) {
    EXPECT_EQ(t.m->dos().get_attributes((target + "\\" + c.name).c_str(), attributes), 0);
  }
  t.stop();
  EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(e)));
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char drive : {'C', 'E'}) {
    const std::vector<Case> each = {
        {"erase", false, drive, "A.TXT", "", Outcome::done(), {}, false},
        {"erase read-only",
         false,
         drive,
         "RO.TXT",
         "",
         Outcome::skipped(),
         {"refused RO.TXT"},
         true},
        {"erase gone",
         false,
         drive,
         "NONE.TXT",
         "",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"disk changed"},
         false},
        {"move", true, drive, "A.TXT", ":\\OTHER", Outcome::done(), {}, false},
        {"move onto its name",
         true,
         drive,
         "A.TXT",
         ":\\SUB",
         Outcome::skipped(),
         {"refused A.TXT"},
         true},
        {"move gone",
         true,
         drive,
         "NONE.TXT",
         ":\\OTHER",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"disk changed"},
         false},
        {"move into its own directory", true, drive, "A.TXT", ":\\", Outcome::refused(), {}, true},
    };
    all.insert(all.end(), each.begin(), each.end());
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStepEngine, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name(1, info.param.drive);
                           for (const char* at = info.param.what; *at; ++at) {
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           }
                           return name;
                         });

}  // namespace

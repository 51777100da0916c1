// The engines of Erase, Move, Rename and Attribute on their own, on a host directory and on an
// image made by mkfs.fat: the outcome of each case, what the engine told its talk and what the
// drive holds afterwards.
#include "tvn/ops/file_step_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/base/dos_errors.h"
#include "support/engine_machine.h"
#include "support/file_entries.h"

namespace {

using tvn::Outcome;

// Each callback appends one line, and the test compares the whole log with the expected one, so an
// extra, missing or reordered message fails the case just as a wrong text does.
class LoggedTalk : public tvn::FileStepTalk {
 public:
  void refused(const char* name) override { log.push_back(std::string("refused ") + name); }
  void not_there() override { log.push_back("not there"); }
  std::vector<std::string> log;
};

enum Step : uint8_t { kErase, kMove, kRename, kAttribute };

struct Case {
  const char* what;
  Step step;
  char drive;          // C: a host directory, E: a 720 KB image
  const char* name;    // the entry worked on, in the root
  const char* target;  // Move: the destination directory (after the drive letter); Rename: the
                       // answer; Attribute: the name of the bit set
  Outcome outcome;
  std::vector<std::string> talk;
  // False covers two situations: the step took the file away, as in an erase, or it was never
  // there, as with NONE.TXT.
  bool source_left;  // the root still holds the file afterwards
};

// Only "label" is looked for; any other text gives the read-only bit, so a misspelt name in a case
// would pass through as read-only.
uint8_t bit_named(const std::string& name) {
  return name == "label" ? tvn::attribute::kVolumeLabel : tvn::attribute::kReadOnly;
}

// The fixture holds nothing: machine, directories and image are made inside the test body, so what
// one case erases or renames cannot reach the next.
class FileStepEngine : public ::testing::TestWithParam<Case> {};

// Both drives get the same names whichever one the case works on. The step runs on one of them,
// then the outcome, the talk, the DOS error state and the drive's contents are checked, in that
// order.
TEST_P(FileStepEngine, ReturnsItsOutcomeAndTellsItsTalk) {
  const Case& c = GetParam();
  test::EngineMachine t;
  t.dir.write("c/A.TXT", "a");
  t.dir.write("c/RO.TXT", "r");
  t.dir.write("c/SUB/A.TXT", "there");
  // A file is written here only so that the host directory OTHER exists; on the image mmd makes it
  // directly.
  t.dir.write("c/OTHER/.keep", "");
  const std::string e = t.dir / "e.img";
  ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + test::quoted(e) + " 720"));
  ASSERT_TRUE(test::sh("mmd -i " + test::quoted(e) + " ::/SUB ::/OTHER"));
  // All three image files get the content of A.TXT, unlike the host files. That does no harm
  // because the checks look at names and attributes, not at content.
  for (const char* name : {"A.TXT", "RO.TXT", "SUB/A.TXT"}) {
    ASSERT_TRUE(test::sh("mcopy -i " + test::quoted(e) + " " + test::quoted(t.dir / "c/A.TXT") +
                         " ::/" + name));
  }
  ASSERT_TRUE(test::sh("mattrib -i " + test::quoted(e) + " +r ::/RO.TXT"));
  t.start({{'C', {t.dir / "c"}}, {'E', {e}}});
  // The image's RO.TXT was marked by mattrib before the start, but the host file is marked through
  // the machine's DOS, which needs the machine running.
  ASSERT_EQ(t.m->dos().set_attributes("C:\\RO.TXT", tvn::attribute::kReadOnly), 0);

  const std::string root = std::string(1, c.drive) + ":\\";
  // Only Move uses this: drive 'E' with ":\SUB" gives "E:\SUB". Rename and Attribute take c.target
  // as it stands, without a drive letter.
  const std::string target = std::string(1, c.drive) + c.target;
  LoggedTalk talk;
  Outcome got;
  tvn::FileEntry entry = test::make_entry(c.name);
  {
    // The block ends the life of this object before the checks below read the DOS error state and
    // make their own DOS calls.
    tvn::FileCalls dos(*t.core);
    switch (c.step) {
      case kErase:
        got = tvn::erase_file(dos, root.c_str(), entry, talk);
        break;
      case kMove:
        got = tvn::move_file(dos, root.c_str(), target.c_str(), entry, talk);
        break;
      case kRename:
        got = tvn::rename_file(dos, root.c_str(), entry, c.target, talk);
        break;
      case kAttribute:
        got = tvn::set_file_attributes(dos, root.c_str(), entry, 0xFF, bit_named(c.target), talk);
        break;
    }
  }
  EXPECT_EQ(got, c.outcome) << int(got.kind) << " " << int(got.code);
  EXPECT_EQ(talk.log, c.talk);
  EXPECT_EQ(t.core->dos_error.state, tvn::kDosNone);
  uint8_t attributes = 0;
  // A return of 0 means DOS found the name, so the comparison turns the call into "the file is
  // still in the root".
  EXPECT_EQ(t.m->dos().get_attributes((root + c.name).c_str(), attributes) == 0, c.source_left);
  if (c.outcome.kind == Outcome::kDone && c.step == kMove) {
    EXPECT_EQ(t.m->dos().get_attributes((target + "\\" + c.name).c_str(), attributes), 0);
  }
  // The new name is read back from the entry, so the rename must update the entry as well as the
  // disk. An entry still saying A.TXT would fail here, since the old name is expected to be gone.
  if (c.outcome.kind == Outcome::kDone && c.step == kRename) {
    char name[tvn::kDottedNameSize];
    tvn::dotted_name(entry, name);
    EXPECT_EQ(t.m->dos().get_attributes((root + name).c_str(), attributes), 0) << name;
  }
  if (c.outcome.kind == Outcome::kDone && c.step == kAttribute) {
    // An assertion that ends the test, because the next check reads the attributes this call fills
    // in. The bit must then be set both on the drive and in the entry.
    ASSERT_EQ(t.m->dos().get_attributes((root + c.name).c_str(), attributes), 0);
    EXPECT_NE(attributes & tvn::attribute::kReadOnly, 0);
    EXPECT_NE(entry.attribute() & tvn::attribute::kReadOnly, 0);
  }
  // The machine is stopped before a host tool opens the image. With -n fsck.fat only checks and
  // repairs nothing, so damage left in the file system shows as a failure.
  t.stop();
  EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(e)));
}

// The same fifteen rows are built for each drive, giving thirty cases, so a host directory and an
// image must give identical outcomes and messages.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char drive : {'C', 'E'}) {
    // The outcome alone does not tell what is said: a label bit fails with access denied yet
    // reports "refused", while other failures report "not there", and a move into the file's own
    // directory is refused without a word.
    const std::vector<Case> each = {
        {"erase", kErase, drive, "A.TXT", "", Outcome::done(), {}, false},
        {"erase read-only",
         kErase,
         drive,
         "RO.TXT",
         "",
         Outcome::skipped(),
         {"refused RO.TXT"},
         true},
        {"erase gone",
         kErase,
         drive,
         "NONE.TXT",
         "",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"not there"},
         false},
        {"move", kMove, drive, "A.TXT", ":\\OTHER", Outcome::done(), {}, false},
        {"move onto its name",
         kMove,
         drive,
         "A.TXT",
         ":\\SUB",
         Outcome::skipped(),
         {"refused A.TXT"},
         true},
        {"move gone",
         kMove,
         drive,
         "NONE.TXT",
         ":\\OTHER",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"not there"},
         false},
        {"move into its own directory", kMove, drive, "A.TXT", ":\\", Outcome::refused(), {}, true},
        {"rename", kRename, drive, "A.TXT", "B.TXT", Outcome::done(), {}, false},
        {"rename keeping the name", kRename, drive, "A.TXT", "*.BAK", Outcome::done(), {}, false},
        {"rename onto a name there",
         kRename,
         drive,
         "A.TXT",
         "RO.TXT",
         Outcome::skipped(),
         {"refused A.TXT"},
         true},
        {"rename to no file name",
         kRename,
         drive,
         "A.TXT",
         "A.B.C",
         {Outcome::kFailed, pc::err::kPathNotFound},
         {"not there"},
         true},
        {"rename gone",
         kRename,
         drive,
         "NONE.TXT",
         "B.TXT",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"not there"},
         false},
        {"attribute", kAttribute, drive, "A.TXT", "read-only", Outcome::done(), {}, true},
        {"attribute label",
         kAttribute,
         drive,
         "A.TXT",
         "label",
         {Outcome::kFailed, pc::err::kAccessDenied},
         {"refused A.TXT"},
         true},
        {"attribute gone",
         kAttribute,
         drive,
         "NONE.TXT",
         "read-only",
         {Outcome::kFailed, pc::err::kFileNotFound},
         {"not there"},
         false},
    };
    all.insert(all.end(), each.begin(), each.end());
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStepEngine, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The drive letter goes in front because both drives share the same
                           // descriptions and GoogleTest needs unique names: "erase" starts out as
                           // "Cerase" and "Eerase".
                           return test::case_name(info.param.drive + std::string(info.param.what));
                         });

}  // namespace

// Find's engine on a bare machine (FAT images by mkfs.fat, host directories): a talk that answers
// from a script and writes down what it was told. No TVN is started, no screen is drawn and no
// key is read.
#include "tvn/find/find_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/map_machine.h"
#include "tvn/app/core.h"
#include "tvn/listing/reader.h"

namespace {

using tvn::FindChoice;
using tvn::Outcome;
using C = FindChoice;

// The log is both record and clock: each callback appends one entry, and a test picks the moment
// of ESC by its place in the log. Adding or dropping an entry therefore shifts the positions used
// in the test tables.
class ScriptedFind : public tvn::FindTalk {
 public:
  bool keep_going() override {
    // The entry is added before the comparison, so the size is this look's own 1-based place. With
    // stop_at_entry at 0 the two can never be equal, and the walk is not stopped.
    log.push_back("look");
    return log.size() != stop_at_entry;
  }
  void searching(const char* path) override { log.push_back(std::string("searching ") + path); }
  void found(const char* name) override { log.push_back(std::string("found ") + name); }
  FindChoice choose() override {
    log.push_back("choose");
    // An unexpected question is recorded as a failure and answered with stop, so the walk ends
    // instead of taking from an empty queue. FAIL() would not compile here, since it returns no
    // value.
    if (choices.empty()) {
      ADD_FAILURE() << "no choice left";
      return FindChoice::kStop;
    }
    const FindChoice c = choices.front();
    choices.pop_front();
    return c;
  }
  void view(const char* directory, const tvn::FileEntry& e) override {
    char name[tvn::kDottedNameSize];
    tvn::dotted_name(e, name);
    log.push_back(std::string("view ") + directory + " " + name);
    // The hook is optional, and calling an empty std::function would throw.
    if (on_view) on_view();
  }
  void erased(bool ok) override { log.push_back(ok ? "erased" : "not erased"); }

  std::vector<std::string> log;
  size_t stop_at_entry = 0;  // the look that is answered with ESC: its place in the log, 1-based
  std::deque<FindChoice> choices;
  std::function<void()> on_view;
};

// The walk of drive C: for `pattern`.
struct Finding : test::MapMachine {
  using MapMachine::MapMachine;
  // With `pause` set the engine asks choose() at a match; without it, matches are only reported
  // and `choices` can stay empty.
  tvn::FindResult find(ScriptedFind& talk, const char* pattern, bool pause) {
    tvn::FindRequest r;
    r.pattern = pattern;
    r.pause = pause;
    return tvn::find_files(*t.core, where, r, talk);
  }
};

std::string make_image(const test::TempDir& dir, const std::vector<std::string>& dirs,
                       const std::vector<std::string>& files) {
  std::vector<std::pair<std::string, size_t>> sized;
  for (const std::string& f : files) sized.emplace_back(f, 1);
  return test::make_fat_image(dir, "find.img", "-F 12", 1440, dirs, sized);
}

// A, B and A\X with their files; TARVO.LOG is none of them.
std::string small_tree(const test::TempDir& dir) {
  // B is listed ahead of A, while the expected walk visits A, then A\X, then B.
  return make_image(dir, {"/B", "/A", "/A/X"},
                    {"/A/ONE.TXT", "/A/TWO.TXT", "/B/NO.DAT", "/A/X/THREE.TXT", "/TOP.TXT"});
}

// Every look and report of a walk that is not stopped, in order.
const std::vector<std::string> kWholeWalk = {
    "look",
    "searching C:\\",
    "look",
    "look",
    "found TOP.TXT",
    "look",
    "look",
    "searching C:\\A",
    "look",
    "look",
    "found ONE.TXT",
    "look",
    "found TWO.TXT",
    "look",
    "look",
    "searching C:\\A\\X",
    "look",
    "look",
    "found THREE.TXT",
    "look",
    "look",
    "searching C:\\B",
    "look",
};

TEST(FindEngine, LooksAtTheKeyboardAroundEachHeadingAndMatchAndStopsWhereItCan) {
  test::TempDir dir;
  const std::string image = small_tree(dir);
  struct Case {
    const char* what;
    // Places count from 1 in kWholeWalk: 7 is the look just before "searching C:\A", 12 the one
    // after "found ONE.TXT", and 23 the last entry.
    size_t esc_at;                  // the look answered with ESC (0: none)
    std::vector<std::string> tail;  // what the walk told after it
    Outcome::Kind kind;
  };
  const Case cases[] = {
      {"no key", 0, {}, Outcome::kDone},
      {"ESC before a heading: the heading, then the end",
       7,
       {"searching C:\\A"},
       Outcome::kStopped},
      {"ESC after a match", 12, {}, Outcome::kStopped},
      {"ESC after a heading: its first match still comes", 9, {"found ONE.TXT"}, Outcome::kStopped},
      {"ESC before the first match: it still comes", 10, {"found ONE.TXT"}, Outcome::kStopped},
      {"ESC at the last look: the walk was through", 23, {}, Outcome::kStopped},
  };
  for (const Case& c : cases) {
    Finding f(image);
    ScriptedFind talk;
    talk.stop_at_entry = c.esc_at;
    const tvn::FindResult r = f.find(talk, "*.TXT", false);
    // The expected log is the whole walk up to and including the look answered with ESC, followed
    // by the tail. For 7 that is seven entries and then the heading of A; for 0 it is all 23.
    std::vector<std::string> want(
        kWholeWalk.begin(), kWholeWalk.begin() + long(c.esc_at ? c.esc_at : kWholeWalk.size()));
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(talk.log, want) << c.what;
    EXPECT_EQ(r.outcome.kind, c.kind) << c.what;
    // This holds for the stopped cases too: the earliest ESC is at entry 7, and TOP.TXT is
    // reported at entry 5.
    EXPECT_TRUE(r.found_any) << c.what;
    EXPECT_FALSE(r.jump) << c.what;
  }
  // Nothing matches: the whole drive is searched.
  Finding f(image);
  ScriptedFind talk;
  const tvn::FindResult r = f.find(talk, "*.NON", false);
  EXPECT_EQ(r.outcome, Outcome::done());
  EXPECT_FALSE(r.found_any);
  // The root, A, A\X and B.
  EXPECT_EQ(r.directories_read, 4u);
}

TEST(FindEngine, ChoicesAtAPausedMatch) {
  test::TempDir dir;
  const std::string image = small_tree(dir);
  struct Case {
    const char* what;
    std::deque<FindChoice> choices;
    std::vector<std::string> found;  // the matches reported
    Outcome::Kind kind;
    bool jump;
    const char* directory;  // of the jump
    // Directory-entry form: eight characters for the name and three for the extension, padded with
    // blanks and without a dot.
    const char* name;       // of the jump, 11 characters
  };
  // Stop and jump both end as kStopped; only the jump flag tells them apart. The empty directory
  // and name of the other cases are not compared.
  const Case cases[] = {
      {"continue at each",
       {C::kContinue, C::kContinue, C::kContinue, C::kContinue},
       {"TOP.TXT", "ONE.TXT", "TWO.TXT", "THREE.TXT"},
       Outcome::kDone,
       false,
       "",
       ""},
      {"stop at the second",
       {C::kContinue, C::kStop},
       {"TOP.TXT", "ONE.TXT"},
       Outcome::kStopped,
       false,
       "",
       ""},
      {"jump to the third",
       {C::kContinue, C::kContinue, C::kJump},
       {"TOP.TXT", "ONE.TXT", "TWO.TXT"},
       Outcome::kStopped,
       true,
       "C:\\A",
       "TWO     TXT"},
  };
  for (const Case& c : cases) {
    Finding f(image);
    ScriptedFind talk;
    talk.choices = c.choices;
    const tvn::FindResult r = f.find(talk, "*.TXT", true);
    std::vector<std::string> found;
    for (size_t i = 0; i < talk.log.size(); ++i) {
      if (talk.log[i].rfind("found ", 0) != 0) continue;
      // "found " is six characters long, so the rest is the file name.
      found.push_back(talk.log[i].substr(6));
      // A look, then the question.
      ASSERT_LT(i + 2, talk.log.size()) << c.what;
      EXPECT_EQ(talk.log[i + 1], "look") << c.what;
      EXPECT_EQ(talk.log[i + 2], "choose") << c.what;
    }
    EXPECT_EQ(found, c.found) << c.what;
    // Leftover choices would mean fewer questions than expected; too many questions already fail
    // in choose().
    EXPECT_TRUE(talk.choices.empty()) << c.what;
    EXPECT_EQ(r.outcome.kind, c.kind) << c.what;
    EXPECT_EQ(r.jump, c.jump) << c.what;
    if (c.jump) {
      EXPECT_STREQ(r.directory, c.directory) << c.what;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name), 11), c.name) << c.what;
    }
  }
}

// The same script runs on a FAT image and on a host directory, since a read-only file is set up
// differently on each: by attribute with mattrib, or by host permissions.
TEST(FindEngine, EraseAtAMatchAndTheWalkGoesOnThroughTheDirectory) {
  // A read-only file is refused and kept; the next match of the same directory still comes.
  for (const bool image : {true, false}) {
    test::TempDir dir;
    std::string drive;
    if (image) {
      drive = make_image(dir, {"/SUB"}, {"/SUB/R.TXT", "/SUB/F.TXT", "/SUB/G.TXT"});
      ASSERT_TRUE(test::sh("mattrib -i " + test::quoted(drive) + " +r ::/SUB/R.TXT"));
    } else {
      dir.mkdir("host/SUB");
      // Each file contains its own name, which lets the end of the test check that R.TXT kept its
      // contents.
      for (const char* f : {"R.TXT", "F.TXT", "G.TXT"}) dir.write(std::string("host/SUB/") + f, f);
      std::filesystem::permissions(dir / "host/SUB/R.TXT", std::filesystem::perms::owner_read);
      drive = dir / "host";
    }
    std::vector<std::string> order;
    {
      // The inner block destroys the machine before mdir and fsck.fat open the image from outside.
      Finding f(drive);
      ScriptedFind talk;
      talk.choices = {C::kErase, C::kErase, C::kErase};
      const tvn::FindResult r = f.find(talk, "*.TXT", true);
      EXPECT_EQ(r.outcome, Outcome::done()) << image;
      // One refused erase does not clear the flag; it reports that something was erased during the
      // walk.
      EXPECT_TRUE(r.erased) << image;
      for (const std::string& line : talk.log) {
        // Searching for "erased" anywhere in the line also catches "not erased".
        if (line.rfind("found ", 0) == 0 || line.find("erased") != std::string::npos) {
          order.push_back(line);
        }
      }
      EXPECT_TRUE(talk.choices.empty()) << image;
    }
    ASSERT_EQ(order.size(), 6u) << image;
    // Entries come in pairs, a match and then its result. Checking by name keeps the test
    // independent of the order in which the drive lists the three files.
    for (size_t i = 0; i < 6; i += 2) {
      EXPECT_EQ(order[i + 1], order[i] == "found R.TXT" ? "not erased" : "erased") << image;
    }
    // Only the read-only file is left.
    if (image) {
      EXPECT_TRUE(test::sh("mdir -i " + test::quoted(drive) + " ::/SUB/R.TXT"));
      EXPECT_FALSE(test::sh("mdir -i " + test::quoted(drive) + " ::/SUB/F.TXT"));
      EXPECT_FALSE(test::sh("mdir -i " + test::quoted(drive) + " ::/SUB/G.TXT"));
      // With -n the check changes nothing, and it succeeds only if the erasures left a consistent
      // file system.
      EXPECT_TRUE(test::sh("fsck.fat -n " + test::quoted(drive)));
    } else {
      EXPECT_EQ(dir.read("host/SUB/R.TXT"), "R.TXT");
      EXPECT_FALSE(dir.exists("host/SUB/F.TXT"));
      EXPECT_FALSE(dir.exists("host/SUB/G.TXT"));
    }
  }
}

TEST(FindEngine, AViewInTheMiddleLeavesTheWalkWhereItWas) {
  test::TempDir dir;
  // Enough entries that A's directory spans clusters: the view reads another directory between.
  std::vector<std::string> files = {"/A/FIRST.TXT"};
  // With "." and ".." A holds 44 entries of 32 bytes, 1408 bytes in all, which takes three
  // clusters of 512. LAST.TXT lies in the third, so the walk must still find its way there after
  // the view.
  for (int i = 0; i < 40; ++i) files.push_back("/A/F" + std::to_string(100 + i) + ".DAT");
  files.push_back("/A/LAST.TXT");
  files.push_back("/B/OTHER.TXT");
  const std::string image = make_image(dir, {"/A", "/B"}, files);
  Finding f(image);
  ScriptedFind talk;
  // Four choices for three matches: the extra one leaves room for a second question at FIRST.TXT
  // once its view is over.
  talk.choices = {C::kView, C::kContinue, C::kContinue, C::kContinue};
  // What a view does to the reader: another directory read from its start.
  talk.on_view = [&] {
    // The listing is a separate one, but it is read through the same core as the walk, and that is
    // what could disturb the walk's position.
    tvn::Listing other;
    std::strcpy(other.path, "C:\\B");
    tvn::read_drive_geometry(*f.t.core, other);
    tvn::load_fat_window(*f.t.core, other);
    const uint32_t start = tvn::resolve_path(*f.t.core, other, 0);
    tvn::begin_directory_read(*f.t.core, other, "*.*", start);
  };
  const tvn::FindResult r = f.find(talk, "*.TXT", true);
  EXPECT_EQ(r.outcome, Outcome::done());
  std::vector<std::string> seen;
  for (const std::string& line : talk.log) {
    if (line.rfind("found ", 0) == 0 || line.rfind("view ", 0) == 0) seen.push_back(line);
  }
  // Each match appears once: the walk neither starts A again after the view nor loses the rest of
  // it.
  EXPECT_EQ(seen, (std::vector<std::string>{"found FIRST.TXT", "view C:\\A FIRST.TXT",
                                            "found LAST.TXT", "found OTHER.TXT"}));
}

TEST(FindEngine, AFailingMediumEndsTheWalk) {
  test::TempDir dir;
  // IN.TXT matches the pattern and lies in B, which comes after A, so finding nothing shows that
  // the walk ended at A's unreadable sector.
  const std::string image = make_image(dir, {"/A", "/B"}, {"/B/IN.TXT"});
  // On a 1.44 MB FAT12 image the data area starts at sector 33: A's first cluster.
  Finding f(image, {{"C", "badsector", 33, 33}});
  ScriptedFind talk;
  const tvn::FindResult r = f.find(talk, "*.TXT", false);
  EXPECT_EQ(r.outcome.kind, Outcome::kCritical);
  EXPECT_FALSE(r.found_any) << "B is never searched";
  // Nothing is told to the talk after the failure: no further heading and no match.
  EXPECT_EQ(talk.log.back(), "look");
  EXPECT_TRUE(f.t.core->dos_error.disk_error_unreported) << "the window shows the message";
}

}  // namespace

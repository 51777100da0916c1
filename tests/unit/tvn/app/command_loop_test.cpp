// The command loop in one process, on a started TVN: the Help topic each key sets (seen through
// the help gate), the sub-choice line, the command interpreter found in the environment and
// what the drive change flags make TVN forget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pc/machine.h"
#include "support/dialog_test_support.h"
#include "support/started_tvn.h"
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/app/signature_stub.h"
#include "tvn/dos/command_line.h"
#include "tvn/menu/menu.h"

namespace {

using dialog_test::ascii_key;
using dialog_test::extended_key;
using dialog_test::kEnter;
using dialog_test::kEsc;
namespace scan = screen::scan;

// Starts TVN afresh for each test, on a temporary directory of three files, and hands it keys from
// a queue instead of a keyboard. A test fills feed->keys, calls command_loop or choose_sub_command
// directly, and then reads the outcome from p->loop, the screen or the key state. The key table is
// tested without this fixture, since command_for needs no running program.
class CommandLoop : public testing::Test {
 protected:
  // An exit code of -1 means start-up came back with the program still alive. The assertion stands
  // before the pointers are taken, and a fatal failure here makes gtest skip the test body, so no
  // test runs with null pointers.
  void SetUp() override {
    dir.write("ONE.TXT", "1");
    dir.write("TWO.TXT", "22");
    dir.write("THREE.TXT", "333");
    started = test::start_tvn_with_keys(dir.path());
    ASSERT_EQ(started.exit_code, -1);
    m = started.m.get();
    p = started.p.get();
    feed = started.feed;
  }

  // Runs until the keys are used up.
  template <typename F>
  void run_dry(F f) {
    // A quit returns normally from f, while keys that run out end in a ProgramExit. Both arrive at
    // the same place, so the callers look at p->loop.running to tell them apart.
    try {
      f();
    } catch (const pc::ProgramExit&) {
    }
  }

  // Declared before started so that it is destroyed after it: the directory outlives the machine
  // that has it mounted.
  test::TempDir dir;
  test::StartedTvn started;
  // This pointer and the two below are borrowed from started and are valid only as long as it is.
  dialog_test::KeyFeed* feed = nullptr;
  pc::Machine* m = nullptr;
  tvn::Program* p = nullptr;
};

// Every command of the table is reached by its own key: no entry before it takes the key away.
TEST(CommandTable, EveryKeyReachesItsOwnCommand) {
  for (const tvn::Command& c : tvn::command_table()) {
    std::vector<screen::Key> keys;
    switch (c.match) {
      case tvn::KeyMatch::kCharacter:
        keys = {{c.key, false}};
        break;
      case tvn::KeyMatch::kScanCode:
        keys = {{c.key, true}};
        break;
      case tvn::KeyMatch::kFunctionKey:  // plain, Shift, Ctrl and Alt
        for (uint8_t first : {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1}) {
          // The entry's key is the number of the function key, counted from 1, so key 3 gives kF1
          // + 2, the code of F3, and key 1 gives the first code itself.
          keys.push_back({uint8_t(first + c.key - 1), true});
        }
        break;
      case tvn::KeyMatch::kAltCharacter:
        keys = {{0x1E, true}, {0x78, true}};  // Alt-A, Alt-1
        break;
      case tvn::KeyMatch::kMovement:
        keys = {{scan::kUp, true},  {scan::kDown, true}, {scan::kHome, true},
                {scan::kEnd, true}, {scan::kPgUp, true}, {scan::kPgDn, true}};
        break;
    }
    for (const screen::Key k : keys) {
      // Addresses are compared, so a different entry that happens to hold the same values still
      // fails.
      EXPECT_EQ(tvn::command_for(k), &c) << int(c.match) << " " << int(k.value);
    }
  }
  // Keys of no command.
  for (const screen::Key k :
       {screen::Key{'X', false}, screen::Key{scan::kF1, true}, screen::Key{0x85, true}}) {
    EXPECT_EQ(tvn::command_for(k), nullptr) << int(k.value);
  }
}

TEST_F(CommandLoop, EachActionSetsItsHelpTopicForF1) {
  std::vector<int> topics, gates;
  // Replacing the viewer keeps F1 from opening real help, which would take the keys that follow.
  // The topic and the gate are noted at the moment of the call, because both can change
  // afterwards.
  p->dialogs.hooks().help_viewer = [&] {
    topics.push_back(p->scr.keys().help_topic);
    gates.push_back(p->scr.keys().help_gate);
  };
  const uint16_t f1 = extended_key(scan::kF1);
  // Each prompt or dialog is closed with its own ESC; without it the next key would go to the
  // dialog instead of the loop.
  feed->keys = {f1,
                extended_key(scan::kRight),
                extended_key(scan::kShiftF1),  // every form of F1
                extended_key(scan::kLeft),
                extended_key(scan::kLeft),
                f1,
                extended_key(scan::kF6),  // the command line's editor
                f1,
                kEsc,
                extended_key(scan::kF3),  // the drive prompt
                f1,
                kEsc,
                extended_key(scan::kF10),  // the quit dialog
                f1,
                kEsc,
                ascii_key('q'),
                extended_key(scan::kAltF1),
                kEsc,
                f1};
  run_dry([&] { tvn::command_loop(*p); });
  // Eight forms of F1 are in the list, so eight topics come back: 5 at the start, 17 one item to
  // the right, 14 after two steps left, 26 in the editor, 23 in the drive prompt, 32 in the quit
  // dialog whether F10 or q opened it, and 14 again once that dialog is left.
  EXPECT_EQ(topics, (std::vector<int>{5, 17, 14, 26, 23, 32, 32, 14}));
  EXPECT_EQ(gates, std::vector<int>(topics.size(), screen::help_gate::kOpen));
  // ESC in the quit dialog must not stop the loop; it ended here only because the keys ran out.
  EXPECT_TRUE(p->loop.running);
}

TEST_F(CommandLoop, ReturnRunsTheSelectedItemAndCtrlBreakQuits) {
  // RETURN on "Print" is "P": its sub-choice line, left with ESC, and the loop goes on;
  // Ctrl-Break is the quit key.
  p->loop.menu_position = tvn::kMenuPrint;
  // The word 0x0000, scan code and character both zero, is how the BIOS queues Ctrl-Break.
  feed->keys = {kEnter, kEsc, 0x0000, extended_key(scan::kF10)};
  run_dry([&] { tvn::command_loop(*p); });
  // False shows that the loop was told to quit and did not merely run out of keys.
  EXPECT_FALSE(p->loop.running);
  EXPECT_EQ(p->loop.menu_position, tvn::kMenuPrint);
}

TEST_F(CommandLoop, SubChoiceLineChoosesByLetterReturnAndArrows) {
  struct Case {
    const char* what;
    uint8_t position;  // the menu bar's selection while the line is shown
    tvn::SubChoice choice;
    std::vector<uint16_t> keys;
    uint8_t answer;
    const char* line;  // row 1 while the first key is read, or null when no key is read
  };
  // With four print choices, Left from Highlighted lands on Dir listing and answers 'D'. With
  // three copy choices, three Rights come round to Highlighted and answer 'H'. Letters are
  // answered in upper case. Erase, Move and Rename answer 1 without reading a key when nothing is
  // tagged and the menu bar stands on that same item; the last case moves the bar elsewhere and
  // gets the line.
  const Case cases[] = {
      {"a letter chooses at once",
       tvn::kMenuPrint,
       tvn::kPrintChoices,
       {ascii_key('m')},
       'M',
       "Print files:    Highlighted  Tagged  Map  Dir listing"},
      {"Left wraps to the last item",
       tvn::kMenuPrint,
       tvn::kPrintChoices,
       {extended_key(scan::kLeft), kEnter},
       'D',
       nullptr},
      {"Right wraps to the first",
       tvn::kMenuCopy,
       tvn::kCopyChoices,
       {extended_key(scan::kRight), extended_key(scan::kRight), extended_key(scan::kRight), kEnter},
       'H',
       "Copy files:    Highlighted  Tagged  Directory"},
      {"other keys choose nothing",
       tvn::kMenuTag,
       tvn::kTagChoices,
       {ascii_key('x'), ascii_key('r')},
       'R',
       "Tag files:    All  Clear All  Invert  Several  Retag"},
      {"ESC",
       tvn::kMenuAttribute,
       tvn::kAttributeChoices,
       {kEsc},
       0x1B,
       "Attribute files:    Highlighted  Tagged  Display"},
      {"Erase without tags: Highlighted, no line",
       tvn::kMenuErase,
       tvn::kEraseChoices,
       {},
       1,
       nullptr},
      {"Move without tags", tvn::kMenuMove, tvn::kMoveChoices, {}, 1, nullptr},
      {"Rename without tags", tvn::kMenuRename, tvn::kRenameChoices, {}, 1, nullptr},
      {"Erase started from another item shows the line",
       tvn::kMenuDirectory,
       tvn::kEraseChoices,
       {kEnter},
       'H',
       "Erase files:    Highlighted  Tagged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->loop.menu_position = c.position;
    feed->keys.assign(c.keys.begin(), c.keys.end());
    std::string line, description;
    bool first = true;
    // Only the first wait is recorded, before any key has changed the line. The callback refers to
    // this round's locals, so it is set anew for each case.
    feed->on_wait = [&](pc::Machine&) {
      if (!first) return;
      first = false;
      line = dialog_test::text_at(p->scr, 1, 1, 80);
      std::replace(line.begin(), line.end(), '\0', ' ');  // a NUL cell shows as a blank
      description = dialog_test::text_at(p->scr, 2, 1, 80);
    };
    uint8_t answer = 0;
    // A case that reads more keys than it lists runs the queue dry and throws, which fails here;
    // one that reads fewer is caught by the check for an empty queue below.
    ASSERT_NO_THROW(answer = tvn::choose_sub_command(*p, c.choice));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(p->scr.keys().last_key, c.answer);
    // A null line skips the checks of rows 1 and 2. Otherwise row 2 must describe the first
    // choice, whose index in kMenu is choice.first.
    if (c.line) {
      EXPECT_EQ(line.substr(0, std::strlen(c.line)), c.line);
      EXPECT_EQ(description.substr(0, 20),
                std::string(tvn::kMenu[size_t(c.choice.first)].description).substr(0, 20));
    }
    EXPECT_TRUE(feed->keys.empty());
    // Without tags, row 1 is all in the normal class afterwards.
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(dialog_test::attr_at(p->scr, 1, col),
                p->scr.attribute_of(screen::ColourClass::kNormal));
    }
  }
}

TEST_F(CommandLoop, SubChoiceLinePassesMovementKeysToTheList) {
  p->loop.menu_position = tvn::kMenuPrint;
  const uint8_t row = p->windows.view().highlight_row;
  feed->keys = {extended_key(scan::kDown), extended_key(scan::kDown), kEsc};
  // The two Down keys move the list's highlight while the line stays open for ESC. The starting
  // row is saved first, and the list needs at least two entries below it.
  EXPECT_EQ(tvn::choose_sub_command(*p, tvn::kPrintChoices), 0x1B);
  EXPECT_EQ(p->windows.view().highlight_row, row + 2);
}

TEST_F(CommandLoop, CommandInterpreterIsFoundAsTheEnvironmentSearchFindsIt) {
  struct Case {
    std::vector<std::string> environment;
    std::string interpreter;
  };
  // Blanks and equals signs after the name are skipped, so "COMSPEC = =/x/y" gives "/x/y". The
  // case without COMSPEC follows a successful one, so it also shows that the old path is cleared.
  // The last path has 81 characters and is cut to 70.
  const Case cases[] = {
      {{"PATH=/bin", "COMSPEC=/bin/sh"}, "/bin/sh"},
      {{"COMSPEC = =/x/y"}, "/x/y"},
      {{"PATH=/bin"}, ""},
      {{"COMSPEC=/" + std::string(80, 'a')}, "/" + std::string(69, 'a')},
  };
  uint16_t env = 0, largest = 0;
  // 0x100 paragraphs of 16 bytes make the 0x1000 bytes cleared for each case.
  ASSERT_EQ(m->dos().allocate(0x100, env, largest), pc::err::kNone);
  m->memory().write16(p->start.psp_segment, pc::psp::kEnvironment, env);
  for (const Case& c : cases) {
    uint8_t* block = m->memory().at(env, 0);
    // Zeroing first supplies the NUL after each string and the empty string that ends a DOS
    // environment, and removes what a longer earlier case left behind.
    std::memset(block, 0, 0x1000);
    size_t at = 0;
    for (const std::string& s : c.environment) {
      std::memcpy(block + at, s.data(), s.size());
      at += s.size() + 1;
    }
    tvn::find_command_interpreter(*p);
    EXPECT_EQ(std::string(p->shell.program_path.data()), c.interpreter);
  }
}

TEST_F(CommandLoop, DriveChangeFlagsMakeTvnForgetThoseDrivesMaps) {
  // This points straight into the resident stub's memory, so setting a byte here is the same as
  // the stub setting it.
  uint8_t* flags = m->memory().at(p->interrupts.stub.address) + tvn::kStubDriveFlags;
  ASSERT_TRUE(tvn::holds_stub_signature(m->memory().at(m->dos().get_vector(5))));
  const tvn::ViewRecord shown{0x1234, 0, 0, 5, 0};
  p->map.views.fill(shown);
  p->map.last_node = 5;
  // Starts from no flags, so that the first call proves the maps stay untouched without one.
  tvn::clear_drive_change_flags(*p);
  tvn::act_on_drive_change_flags(*p);
  EXPECT_EQ(p->map.last_node, 5) << "no flag, nothing forgotten";
  flags[2] = 1;      // C:
  // Any nonzero value counts as a change, not just 1. The index is the drive letter counted from A
  // as 0.
  flags[25] = 0x80;  // Z:
  flags[26] = 1;     // beyond the drive letters: not looked at
  tvn::act_on_drive_change_flags(*p);
  EXPECT_EQ(p->map.last_node, 0);
  // A flagged drive gets an empty view record and a stale log; the other 24 keep the record they
  // were filled with.
  for (int d = 0; d < 26; ++d) {
    const bool forgotten = d == 2 || d == 25;
    EXPECT_EQ(p->map.views[size_t(d)], forgotten ? tvn::ViewRecord{} : shown) << "drive " << d;
    EXPECT_EQ(p->map.views[size_t(d)].never_shown(), forgotten) << "drive " << d;
    EXPECT_EQ(p->map.log_stale[size_t(d)], forgotten) << "drive " << d;
  }
  tvn::clear_drive_change_flags(*p);
  for (int i = 0; i < tvn::kStubDriveFlagCount; ++i) EXPECT_EQ(flags[i], 0);
}

}  // namespace

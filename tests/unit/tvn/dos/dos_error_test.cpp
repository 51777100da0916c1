// The DOS error state and the convention of TVN's DOS calls, the critical-error handler with its
// message on row 1 (on disk images with media faults), and the break handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "pc/base/dos_errors.h"
#include "pc/drives/mount.h"
#include "screen/texts.h"
#include "support/dialog_test_support.h"
#include "support/test_machine.h"
#include "tvn/app/dialog_hooks.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"

namespace {

using dialog_test::ascii_key;
using dialog_test::extended_key;

// TVN loaded on a machine with drive A (a disk image, maybe with a fault) and drive C (a host
// directory), its main screen painted and its handlers installed.
class Tvn {
 public:
  // The steps build on one another: the machine must exist before drives can be mounted, the
  // drives and the process come before the Program, and the error handlers are installed on that
  // Program. Drive numbers count from 0, so 0 is A and 2 is C; B stays unmounted. Faults go to the
  // floppy alone, and C is made the current drive.
  explicit Tvn(const std::vector<pc::FaultOption>& faults = {}) {
    machine = dialog_test::make_machine(feed);
    const std::string image = dir / "floppy.img";
    // `--invariant` keeps the volume ID and time stamps constant, so each run gets the same image.
    const std::string mkfs =
        "mkfs.fat -C --invariant -F 12 -n FLOPPY " + image + " 1440 >/dev/null 2>&1";
    // EXPECT rather than ASSERT: the fatal macros return from the function, which a constructor
    // does not allow. A failed step is recorded and the set-up carries on.
    EXPECT_EQ(std::system(mkfs.c_str()), 0);
    std::string why;
    auto floppy = pc::make_image_drive({image}, faults, why);
    EXPECT_TRUE(floppy) << why;
    machine->dos().mount(0, floppy);
    dir.mkdir("host");
    machine->dos().mount(2, pc::make_host_drive(dir / "host"));
    machine->dos().select_disk(2);
    EXPECT_TRUE(
        machine->create_process({"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs}, {}));
    p = std::make_unique<tvn::Program>(*machine);
    p->scr.set_up_display(dialog_test::kDistinctColours, dialog_test::kDistinctColours);
    p->scr.paint_main_screen();
    tvn::install_error_handlers(*p);
    tvn::connect_dialog_hooks(*p);
  }
  // Text memory holds two bytes a cell: column c, counted from 1, has its character at (c - 1) * 2
  // and its attribute in the byte after it.
  uint8_t* row1() { return p->scr.video_memory(0); }

  // Members are destroyed in reverse order, so the Program goes before the machine it was built
  // on, and both go before the directory that holds their files. Keep this order.
  test::TempDir dir;
  // Filled in by make_machine() and not freed here; tests queue their keys and hooks through it
  // once the constructor has run.
  dialog_test::KeyFeed* feed = nullptr;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<tvn::Program> p;
};

const std::vector<pc::FaultOption> kDoorOpen = {{"A", "notready"}};

// --- The convention --------------------------------------------------------------------------

TEST(DosCallConvention, EachCallSetsTheStateFromItsOwnOutcome) {
  // Failures and successes alternate on purpose. Each failed call leaves its own code, and the
  // successful open has to put state and code back to none and 0 without a clear in between.
  Tvn t;
  t.dir.write("host/HERE.TXT", "x");
  tvn::Program& p = *t.p;
  uint16_t handle = 0;
  EXPECT_FALSE(tvn::dos_open(p, "C:\\MISSING.TXT", 0, handle));
  EXPECT_EQ(p.dos_error.state, tvn::kDosFailed);
  EXPECT_EQ(p.dos_error.code, pc::err::kFileNotFound);
  EXPECT_FALSE(tvn::dos_error_none(p));
  EXPECT_FALSE(tvn::dos_change_directory(p, "C:\\NOWHERE"));
  EXPECT_EQ(p.dos_error.code, pc::err::kPathNotFound);
  // ASSERT, because the read and both closes below need a real handle.
  ASSERT_TRUE(tvn::dos_open(p, "C:\\HERE.TXT", 0, handle));
  EXPECT_EQ(p.dos_error.state, tvn::kDosNone);
  EXPECT_EQ(p.dos_error.code, 0);
  uint8_t byte = 0;
  uint16_t done = 0;
  EXPECT_TRUE(tvn::dos_read(p, handle, &byte, 1, done));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(tvn::dos_close(p, handle));
  // Closing the same handle twice gives a fresh failure, so the find-first after it has something
  // to reset.
  EXPECT_FALSE(tvn::dos_close(p, handle));
  EXPECT_EQ(p.dos_error.code, pc::err::kInvalidHandle);
  EXPECT_TRUE(tvn::dos_find_first(p, "C:\\*.*", 0));
  EXPECT_TRUE(tvn::dos_error_none(p));
}

// --- The critical-error handler --------------------------------------------------------------

struct MediumFault {
  const char* what;
  pc::FaultOption fault;
  std::function<bool(tvn::Program&)> call;
  // All three texts are 19 characters, two of them padded with a blank, so the message row keeps
  // its width whichever one is shown.
  const char* message;
};

bool list_root(tvn::Program& p) {
  return tvn::dos_find_first(p, "A:\\*.*", 0x37);
}
// Creating a file must write to the diskette, which is what brings out write protection; listing
// the root would only read.
bool create_file(tvn::Program& p) {
  uint16_t handle = 0;
  return tvn::dos_create(p, "A:\\NEW.TXT", 0, handle);
}

// The range follows from the layout: sector 0 is the boot sector, two FATs of 9 sectors take 1 to
// 18, and 224 entries of 32 bytes fill 14 sectors, 19 to 32.
const MediumFault kFaults[] = {
    {"door open", {"A", "notready"}, list_root, "DRIVE IS NOT READY "},
    {"write-protected", {"A", "readonly"}, create_file, "WRITE-PROTECT ERROR"},
    // The root directory of a 1.44 MB diskette: sectors 19 to 32.
    {"unreadable sector", {"A", "badsector", 19, 32}, list_root, "GENERAL DISK ERROR "},
};

TEST(CriticalError, TheMessageCoversRowOneUntilAKeyAndTheCallReportsCritical) {
  for (const MediumFault& f : kFaults) {
    SCOPED_TRACE(f.what);
    Tvn t({f.fault});
    tvn::Program& p = *t.p;
    std::vector<uint8_t> before(t.row1(), t.row1() + screen::kRowBytes);
    // Window, cursor, last key and DTA get recognisable values first, so the checks at the end can
    // tell what the handler restored from what it never touched.
    p.scr.set_text_window(8, 13, 18, 68);
    p.scr.go_to(3, 4);
    const uint16_t output_position = p.scr.state().output_position;
    p.scr.keys().last_key = 'C';
    t.machine->dos().set_dta(pc::FarPtr{p.m.data_segment(), 0x4000});  // a reader's own buffer
    std::string shown;
    std::vector<uint8_t> attributes;
    // The row can be captured only while the handler waits for its key, as it is restored before
    // the call returns. Text is appended, so a second wait would make it too long and fail the
    // comparison.
    t.feed->on_wait = [&](pc::Machine&) {
      for (int c = 1; c <= screen::kColumns; ++c) {
        shown += char(t.row1()[(c - 1) * 2]);
        attributes.push_back(t.row1()[(c - 1) * 2 + 1]);
      }
    };
    t.machine->keyboard().push(ascii_key('t'));  // typed before the failure: not the answer
    // The real answer. Had the earlier 't' been taken instead, this blank would still be in the
    // feed and the check for an empty queue would fail.
    t.feed->keys.push_back(ascii_key(' '));

    EXPECT_FALSE(f.call(p));

    const std::string arrows_right(5, char(screen::glyph::kRightTriangle));
    const std::string arrows_left(5, char(screen::glyph::kLeftTriangle));
    // The parts add up to a full row: 15 + 5 + 2 + 19 + 21 + 5 + 13 = 80 columns.
    EXPECT_EQ(shown, std::string(15, ' ') + arrows_right + "  " + f.message +
                         "  --  PRESS ANY KEY  " + arrows_left + std::string(13, ' '));
    EXPECT_EQ(attributes, std::vector<uint8_t>(screen::kColumns, dialog_test::kDistinctColours[0]));
    EXPECT_GE(t.feed->bells, 1);
    EXPECT_TRUE(t.feed->keys.empty());
    uint16_t left = 0;
    EXPECT_FALSE(t.machine->keyboard().peek(left));

    EXPECT_EQ(p.dos_error.state, tvn::kDosCritical);
    EXPECT_EQ(std::string(tvn::critical_error_text(p.dos_error.code)), f.message);
    EXPECT_EQ(std::vector<uint8_t>(t.row1(), t.row1() + screen::kRowBytes), before);
    EXPECT_EQ(p.scr.text_window(), (screen::TextWindow{8, 13, 18, 68}));
    EXPECT_EQ(p.scr.state().output_position, output_position);
    EXPECT_EQ(p.scr.keys().last_key, 'C');
    // Unlike the screen state, the DTA does not return to the caller's buffer: it ends at PSP:80h,
    // the DOS default.
    EXPECT_EQ(t.machine->dos().dta(), (pc::FarPtr{p.m.psp_segment(), 0x80}));
  }
}

TEST(CriticalError, CodesAsDosPassesThem) {
  EXPECT_STREQ(tvn::critical_error_text(pc::crit::kWriteProtect), "WRITE-PROTECT ERROR");
  EXPECT_STREQ(tvn::critical_error_text(pc::crit::kNotReady), "DRIVE IS NOT READY ");
  // 0xFF stands in for a code with no text of its own. It is cast because the elements of a braced
  // list must share one type.
  for (uint8_t code : {pc::crit::kUnknownUnit, pc::crit::kCrcError, pc::crit::kSectorNotFound,
                       pc::crit::kGeneralFailure, uint8_t(0xFF)}) {
    EXPECT_STREQ(tvn::critical_error_text(code), "GENERAL DISK ERROR ");
  }
}

TEST(CriticalError, F1AnswersTheMessageWithoutOpeningHelp) {
  Tvn t(kDoorOpen);
  tvn::Program& p = *t.p;
  int help_calls = 0;
  p.dialogs.hooks().help_viewer = [&] { ++help_calls; };
  // The gate is opened first, so a count of zero is due to the message and not to help being off
  // anyway.
  p.scr.keys().help_gate = screen::help_gate::kOn;
  t.feed->keys.push_back(extended_key(screen::scan::kF1));
  EXPECT_FALSE(list_root(p));
  EXPECT_EQ(help_calls, 0);
  EXPECT_EQ(p.scr.keys().help_gate, screen::help_gate::kOn);
  EXPECT_EQ(p.dos_error.state, tvn::kDosCritical);
}

TEST(CriticalError, LaterCallsOfTheCommandLeaveTheStateCriticalUntilItIsCleared) {
  Tvn t(kDoorOpen);
  t.dir.write("host/HERE.TXT", "x");
  tvn::Program& p = *t.p;
  t.feed->keys.push_back(ascii_key(' '));
  EXPECT_FALSE(list_root(p));
  const uint8_t code = p.dos_error.code;
  EXPECT_EQ(code, pc::crit::kNotReady);
  uint16_t handle = 0;
  // The calls still return their own results, false and then true, yet neither replaces the
  // recorded critical state or its code.
  EXPECT_FALSE(tvn::dos_open(p, "C:\\MISSING.TXT", 0, handle));
  EXPECT_TRUE(tvn::dos_find_first(p, "C:\\*.*", 0));
  EXPECT_EQ(p.dos_error.state, tvn::kDosCritical);
  EXPECT_EQ(p.dos_error.code, code);
  tvn::clear_dos_error(p);
  EXPECT_FALSE(tvn::dos_open(p, "C:\\MISSING.TXT", 0, handle));
  EXPECT_EQ(p.dos_error.state, tvn::kDosFailed);
  EXPECT_EQ(p.dos_error.code, pc::err::kFileNotFound);
}

TEST(CriticalError, AbsoluteReadFailuresAreReportedTheSameWay) {
  Tvn t;
  tvn::Program& p = *t.p;
  std::string shown;
  // The message starts after 15 blanks, 5 triangles and 2 blanks, so its 19 characters fill
  // columns 23 to 41.
  t.feed->on_wait = [&](pc::Machine&) {
    for (int c = 23; c < 42; ++c) shown += char(t.row1()[(c - 1) * 2]);
  };
  t.feed->keys.push_back(ascii_key('x'));
  tvn::report_disk_error(p, pc::crit::kSectorNotFound);
  EXPECT_EQ(shown, "GENERAL DISK ERROR ");
  EXPECT_EQ(p.dos_error.state, tvn::kDosCritical);
  EXPECT_EQ(p.dos_error.code, pc::crit::kSectorNotFound);
}

// --- Vectors and the break handler -----------------------------------------------------------

TEST(ErrorHandlers, VectorsAreTakenGivenBackAndTakenAgain) {
  Tvn t(kDoorOpen);
  tvn::Program& p = *t.p;
  pc::Dos& dos = t.machine->dos();
  const pc::FarPtr critical{p.m.data_segment(), tvn::kCriticalHandlerOffset};
  const pc::FarPtr brk{p.m.data_segment(), tvn::kBreakHandlerOffset};
  EXPECT_EQ(dos.get_vector(tvn::kCriticalErrorVector), critical);
  EXPECT_EQ(dos.get_vector(tvn::kBreakVector), brk);
  EXPECT_NE(p.interrupts.old_critical, critical);

  // While an external program runs DOS's own handler answers: no message, no key.
  tvn::give_back_error_vectors(p);
  EXPECT_EQ(dos.get_vector(tvn::kCriticalErrorVector), p.interrupts.old_critical);
  EXPECT_EQ(dos.get_vector(tvn::kBreakVector), p.interrupts.old_break);
  // No key is queued here. The same fault now counts as an ordinary failure, kDosFailed instead of
  // kDosCritical.
  EXPECT_FALSE(list_root(p));
  EXPECT_EQ(p.dos_error.state, tvn::kDosFailed);

  tvn::take_over_error_vectors(p);
  EXPECT_EQ(dos.get_vector(tvn::kCriticalErrorVector), critical);
  t.feed->keys.push_back(ascii_key(' '));
  EXPECT_FALSE(list_root(p));
  EXPECT_EQ(p.dos_error.state, tvn::kDosCritical);
}

TEST(BreakHandler, CtrlCChangesNothingAndCtrlBreakReachesTheKeyReader) {
  Tvn t;
  tvn::Program& p = *t.p;
  pc::Regs r;
  // Known register values, so a change made by the handler would show.
  r.ax = 0x1234;
  r.carry = false;
  const std::vector<uint8_t> screen_before(p.scr.video_memory(0),
                                           p.scr.video_memory(0) + screen::kScreenBytes);
  EXPECT_TRUE(p.m.call_interrupt(tvn::kBreakVector, r));
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(p.dos_error.state, tvn::kDosNone);
  EXPECT_EQ(
      std::vector<uint8_t>(p.scr.video_memory(0), p.scr.video_memory(0) + screen::kScreenBytes),
      screen_before);
  // Ctrl-C is an ordinary key that nothing acts on; Ctrl-Break the extended key 00h.
  t.feed->keys.push_back(0x2E03);
  EXPECT_EQ(p.dialogs.read_key(), (screen::Key{0x03, false}));
  // The feed is empty by now, so the next key read can come only from this call.
  p.m.ctrl_break();
  EXPECT_EQ(p.dialogs.read_key(), (screen::Key{screen::scan::kCtrlBreak, true}));
}

}  // namespace

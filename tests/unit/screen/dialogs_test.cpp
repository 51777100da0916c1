// The key reader, drive letters, the message box, prompts and the Message and bottom lines.
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "screen/texts.h"
#include "support/dialog_test_support.h"

namespace {

using dialog_test::ascii_key;
using dialog_test::attr_at;
using dialog_test::Bench;
using dialog_test::char_at;
using dialog_test::extended_key;
using dialog_test::text_at;
using screen::ColourClass;
using screen::Key;
namespace gate = screen::help_gate;
namespace scan = screen::scan;

// --- The key reader --------------------------------------------------------------------------

TEST(KeyReader, TurnsBiosKeysIntoKeyCodesWithTheirFlags) {
  // A row holds the BIOS key word fed in, the reader's two settings, then the Key and flags
  // read_key() must leave. The second member of Key tells whether the key is extended: Down gives
  // {kDown, true}, the digit 7 gives {'7', false}. The F1 rows use kOpen and kOff, the gate values
  // under which help keys come back as ordinary extended keys.
  struct Case {
    const char* what;
    uint16_t bios;
    uint8_t help_gate;
    bool no_upper_case;
    Key expected;
    bool return_flag, esc_flag;
  } cases[] = {
      {"letter upper-cased", ascii_key('a'), gate::kOn, false, {'A', false}, false, false},
      {"letter as typed", ascii_key('a'), gate::kOn, true, {'a', false}, false, false},
      {"digit", ascii_key('7'), gate::kOn, false, {'7', false}, false, false},
      {"RETURN", dialog_test::kEnter, gate::kOn, false, {0x0D, false}, true, false},
      {"ESC", dialog_test::kEsc, gate::kOn, false, {0x1B, false}, false, true},
      {"Alt-F7 is ESC", dialog_test::kAltF7, gate::kOn, false, {0x1B, false}, false, true},
      {"cursor key",
       extended_key(scan::kDown),
       gate::kOn,
       false,
       {scan::kDown, true},
       false,
       false},
      {"F1 inside help",
       extended_key(scan::kF1),
       gate::kOpen,
       false,
       {scan::kF1, true},
       false,
       false},
      {"F1 not intercepted",
       extended_key(scan::kF1),
       gate::kOff,
       false,
       {scan::kF1, true},
       false,
       false},
      {"Alt-F1 not intercepted",
       extended_key(scan::kAltF1),
       gate::kOff,
       false,
       {scan::kAltF1, true},
       false,
       false},
      {"Ctrl-Break", 0x0000, gate::kOn, false, {scan::kCtrlBreak, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Bench for each row, so that no key, flag or gate setting carries over from the row
    // before.
    Bench b;
    int help_calls = 0;
    // The count must stay 0 for all rows, the F1 ones included, since none of them runs with F1
    // under the gate value kOn.
    b.dialogs.hooks().help_viewer = [&] { ++help_calls; };
    b.dialogs.keys().help_gate = c.help_gate;
    b.dialogs.keys().no_upper_case = c.no_upper_case;
    // Flags of an earlier read never survive the next one.
    b.dialogs.keys().return_flag = b.dialogs.keys().esc_flag = true;
    b.feed_keys({c.bios});
    EXPECT_EQ(b.dialogs.read_key(), c.expected);
    EXPECT_EQ(b.dialogs.keys().extended, c.expected.extended);
    EXPECT_EQ(b.dialogs.keys().return_flag, c.return_flag);
    EXPECT_EQ(b.dialogs.keys().esc_flag, c.esc_flag);
    EXPECT_EQ(b.dialogs.keys().help_gate, c.help_gate);
    EXPECT_EQ(help_calls, 0);
  }
}

// With the gate at kOn the reader swallows F1, runs the viewer and reads on, so the caller sees
// just the ESC. The gate stands at kOpen while the viewer runs; under that value an F1 comes back
// as a plain key, so help does not open a second time from inside itself.
TEST(KeyReader, EveryFormOfF1OpensHelpAndTheReadGoesOn) {
  for (uint8_t f1 : {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1}) {
    SCOPED_TRACE(int(f1));
    Bench b;
    std::vector<uint8_t> gates_seen;
    // The gate has to be sampled during the call, because it is back at kOn by the time read_key()
    // returns.
    b.dialogs.hooks().help_viewer = [&] { gates_seen.push_back(b.dialogs.keys().help_gate); };
    b.dialogs.keys().help_gate = gate::kOn;
    b.feed_keys({extended_key(f1), dialog_test::kEsc});
    EXPECT_EQ(b.dialogs.read_key(), (Key{0x1B, false}));
    EXPECT_TRUE(b.dialogs.keys().esc_flag);
    EXPECT_EQ(gates_seen, std::vector<uint8_t>{gate::kOpen});
    EXPECT_EQ(b.dialogs.keys().help_gate, gate::kOn);
  }
}

// No help_viewer hook is set here, yet F1 is still swallowed instead of reaching the caller, and
// the read ends with the next key, the x, upper-cased.
TEST(KeyReader, WithoutAHelpViewerF1DoesNothingVisible) {
  Bench b;
  b.dialogs.keys().help_gate = gate::kOn;
  b.feed_keys({extended_key(scan::kF1), ascii_key('x')});
  EXPECT_EQ(b.dialogs.read_key(), (Key{'X', false}));
  EXPECT_EQ(b.dialogs.keys().help_gate, gate::kOn);
}

// No key is fed: the break alone must end the read, with the same Key that the BIOS word 0x0000
// gives in the table above.
TEST(KeyReader, CtrlBreakOfTheFrontEndArrivesAsExtendedKeyZero) {
  Bench b;
  b.machine->ctrl_break();
  EXPECT_EQ(b.dialogs.read_key(), (Key{scan::kCtrlBreak, true}));
  EXPECT_TRUE(b.dialogs.keys().extended);
}

// --- Drive letters ---------------------------------------------------------------------------

TEST(DriveValue, LettersGiveTheirDriveTableValueAndAnythingElseZero) {
  Bench b;
  // Slot 0 is drive A and slot 25 drive Z. Slots not set below stay 0, which is why B must give 0.
  std::array<uint8_t, 26> table{};
  table[0] = 1;   // A read directly
  table[2] = 1;   // C
  table[6] = 2;   // G a network drive
  table[25] = 2;  // Z
  // The index is not checked here, so drive_value() has to turn away anything but a letter before
  // it calls the hook: '@' would otherwise ask for slot -1 and '[' for slot 26.
  b.dialogs.hooks().drive_kind = [&](int d) { return table[size_t(d)]; };
  // '@', '[', '`' and '{' are the direct neighbours of A, Z, a and z in ASCII, so they catch a
  // range check that is off by one at either end.
  const struct {
    char c;
    uint8_t value;
  } cases[] = {{'A', 1}, {'a', 1}, {'c', 1}, {'B', 0}, {'g', 2}, {'Z', 2}, {'z', 2},
               {'@', 0}, {'[', 0}, {'`', 0}, {'{', 0}, {'1', 0}, {' ', 0}, {'\x82', 0}};
  // The cast keeps '\x82' at 0x82 where char is signed and would make it negative.
  for (const auto& c : cases) EXPECT_EQ(b.dialogs.drive_value(uint8_t(c.c)), c.value) << c.c;
  // With no hook to ask, even C, which had a value a moment ago, counts as no drive.
  b.dialogs.hooks().drive_kind = nullptr;
  EXPECT_EQ(b.dialogs.drive_value('C'), 0);
}

// --- Message box, prompts, messages ----------------------------------------------------------

struct BoxBench : Bench {
  // Offset 0 fills the character bytes and offset 1 the attribute bytes, so a cell that nothing
  // has drawn over can be told by its 'x' or its 0x4F.
  BoxBench() {
    screen.fill_cells(0, 'x', screen::kCells);  // something for the box to cover
    screen.fill_cells(1, 0x4F, screen::kCells);
  }
  uint8_t normal() { return screen.attribute_of(ColourClass::kNormal); }
  uint8_t frame() { return screen.attribute_of(ColourClass::kFrame); }
};

TEST(MessageBox, OpensClearedAndFramedWithItsInsideAsTextWindow) {
  BoxBench b;
  b.dialogs.open_message_box();
  namespace glyph = screen::glyph;
  // The frame takes rows 7 to 19 and columns 12 to 69, counted from 1. The inside is therefore
  // rows 8 to 18 and columns 13 to 68, 56 columns wide.
  EXPECT_EQ(char_at(b.screen, 7, 12), glyph::kDoubleTopLeft);
  EXPECT_EQ(char_at(b.screen, 7, 69), glyph::kDoubleTopRight);
  EXPECT_EQ(char_at(b.screen, 19, 12), glyph::kDoubleBottomLeft);
  EXPECT_EQ(char_at(b.screen, 19, 69), glyph::kDoubleBottomRight);
  EXPECT_EQ(attr_at(b.screen, 13, 12), b.frame());
  EXPECT_EQ(char_at(b.screen, 13, 40), ' ');
  EXPECT_EQ(attr_at(b.screen, 13, 40), b.normal());
  EXPECT_EQ(char_at(b.screen, 6, 40), 'x');  // outside the frame
  EXPECT_EQ(char_at(b.screen, 13, 70), 'x');
  EXPECT_EQ(b.screen.text_window(), screen::message_box::kInside);
  EXPECT_EQ(b.screen.state().output_position, screen::cell_offset(12, 17));  // (5, 5) inside
}

TEST(MessageBox, ClearingTheBodyKeepsTitleAndSeparator) {
  BoxBench b;
  b.dialogs.open_message_box();
  b.screen.draw_title("Title");
  b.screen.fill_cells(screen::cell_offset(14, 20), 'y', 10);
  // Both rows are read back before the clearing and compared afterwards. The separator is taken
  // from column 12 to 69, so its two ends on the frame are checked as well.
  const std::string title = text_at(b.screen, 8, 13, 68);
  const std::string separator = text_at(b.screen, 9, 12, 69);
  b.dialogs.clear_box_body();
  EXPECT_EQ(text_at(b.screen, 8, 13, 68), title);
  EXPECT_EQ(text_at(b.screen, 9, 12, 69), separator);
  EXPECT_EQ(text_at(b.screen, 14, 13, 68), std::string(56, ' '));
  EXPECT_EQ(char_at(b.screen, 14, 69), screen::glyph::kDoubleVertical);
  // Clearing must not leave a smaller text window behind, or later positions inside the box would
  // shift.
  EXPECT_EQ(b.screen.text_window(), screen::message_box::kInside);
}

TEST(Prompt, ShowsTheTextReadsTheKeyAndEchoesIt) {
  BoxBench b;
  b.dialogs.open_message_box();
  bool cursor_shown = false;
  // The cursor is sampled while the prompt waits for its key, because it is hidden again once the
  // key has been read.
  b.feed->on_wait = [&](pc::Machine& m) { cursor_shown = m.video().view().cursor_visible; };
  b.feed_keys({ascii_key('c')});
  EXPECT_EQ(b.dialogs.prompt_for_key(5, 5, "Enter letter: "), (Key{'C', false}));
  EXPECT_TRUE(cursor_shown);
  EXPECT_FALSE(b.machine->video().view().cursor_visible);
  EXPECT_EQ(b.dialogs.keys().last_key, 'C');
  // (5, 5) of the inside is row 12, column 17. The prompt's 14 characters end in column 30, so the
  // echo lands in column 31, already upper-cased.
  EXPECT_EQ(text_at(b.screen, 12, 17, 31), "Enter letter: C");
  EXPECT_EQ(attr_at(b.screen, 12, 31), b.normal());
}

TEST(Prompt, DropsTypeAheadOnlyAfterADosFailure) {
  for (bool failed : {false, true}) {
    SCOPED_TRACE(failed);
    BoxBench b;
    b.dialogs.hooks().dos_error_none = [&] { return !failed; };
    b.dialogs.open_message_box();
    // This key is in the keyboard buffer before the prompt starts, while the fed key arrives
    // later. A prompt after a failure empties the buffer first and gets 'A'; otherwise the early
    // key is taken as the answer, 'T'.
    b.machine->keyboard().push(ascii_key('t'));  // typed during the operation
    b.feed_keys({ascii_key('a')});               // the answer
    EXPECT_EQ(b.dialogs.prompt_for_key(5, 5, "? ").value, failed ? 'A' : 'T');
  }
}

TEST(Message, WaitsForAnyKeyWithTheBellAndDropsTypeAhead) {
  BoxBench b;
  b.dialogs.open_message_box();
  std::string shown_text, shown_hint;
  // Text and hint are read off the screen while the message waits, which is when the user sees
  // them.
  b.feed->on_wait = [&](pc::Machine&) {
    shown_text = text_at(b.screen, 13, 17, 30);  // (6, 5) of the inside
    shown_hint = text_at(b.screen, 18, 28, 52);  // (11, 16)
  };
  b.machine->keyboard().push(ascii_key('t'));
  b.feed_keys({dialog_test::kEsc});
  // ESC comes back and not the 't', so a message drops type-ahead without needing the DOS failure
  // that a prompt needs.
  EXPECT_EQ(b.dialogs.show_message_and_wait(6, 5, "Invalid drive.").value, 0x1B);
  EXPECT_EQ(shown_text, "Invalid drive.");
  EXPECT_EQ(shown_hint, screen::dialog_text::kPressAnyKey);
  EXPECT_EQ(b.feed->bells, 1);
  EXPECT_EQ(b.dialogs.keys().last_key, 0x1B);
  EXPECT_TRUE(b.dialogs.keys().esc_flag);
}

TEST(Message, AnErrorInTheBoxEndsWithTheListAreaOfTheCurrentWindowBack) {
  for (int window : {0, 1}) {
    SCOPED_TRACE(window);
    BoxBench b;
    // The first picture is saved before the 'w' cells are drawn and the second after. With equal
    // pictures the test would pass whichever window came back.
    b.screen.paint_main_screen();
    b.screen.save_list_area(0);
    b.screen.fill_cells(screen::cell_offset(10, 40), 'w', 5);  // window 1 looks different
    b.screen.save_list_area(1);
    const auto& picture = b.screen.saved_picture(window);
    b.dialogs.hooks().current_window = [&] { return window; };
    b.dialogs.restore_list_area_for_dialog();
    b.screen.draw_title("No Files In Directory");
    std::string shown;
    b.feed->on_wait = [&](pc::Machine&) { shown = text_at(b.screen, 13, 17, 35); };
    b.feed_keys({ascii_key(' ')});
    b.dialogs.show_error_in_box("That command won't");
    EXPECT_EQ(shown, "That command won't ");
    // The comparison runs over characters and attributes of the whole list area, so a single cell
    // left over from the box fails it.
    EXPECT_EQ(0, std::memcmp(b.screen.video_memory(screen::main_screen::kListAreaOffset),
                             picture.data(), picture.size()));
  }
}

// The Message line covers columns 2 to 79 of row 4 and leaves columns 1 and 80 alone, whereas the
// bottom line takes all 80 columns of row 25.
TEST(MessageLine, ClearingBlanksTheLineInItsClassAndPutsTheOutputAtItsStart) {
  BoxBench b;
  b.dialogs.clear_message_line();
  EXPECT_EQ(text_at(b.screen, 4, 2, 79), std::string(78, ' '));
  for (int c = 2; c <= 79; ++c) ASSERT_EQ(attr_at(b.screen, 4, c), b.frame()) << c;
  EXPECT_EQ(char_at(b.screen, 4, 1), 'x');
  EXPECT_EQ(char_at(b.screen, 4, 80), 'x');
  EXPECT_EQ(attr_at(b.screen, 4, 80), 0x4F);
  EXPECT_EQ(b.screen.state().output_position, screen::cell_offset(4, 2));

  b.dialogs.clear_bottom_line();
  EXPECT_EQ(text_at(b.screen, 25, 1, 80), std::string(80, ' '));
  for (int c = 1; c <= 80; ++c) {
    ASSERT_EQ(attr_at(b.screen, 25, c), b.screen.attribute_of(ColourClass::kLabel)) << c;
  }
  // This cell lies directly before row 25 in video memory, so it shows a fill that starts too
  // early.
  EXPECT_EQ(char_at(b.screen, 24, 80), 'x');
}

}  // namespace

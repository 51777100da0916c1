// The line editor: insert and overtype in a field, recall, and file-name mode with the keys that
// type parts of the highlighted entry's name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "screen/dialogs.h"
#include "support/dialog_test_support.h"

namespace {

using dialog_test::ascii_key;
using dialog_test::attr_at;
using dialog_test::Bench;
using dialog_test::extended_key;
using dialog_test::text_at;
using screen::EditEnd;
namespace flag = screen::edit_flag;
namespace scan = screen::scan;

constexpr uint16_t kHome = extended_key(scan::kHome), kEnd = extended_key(scan::kEnd);
constexpr uint16_t kLeft = extended_key(scan::kLeft), kRight = extended_key(scan::kRight);
constexpr uint16_t kIns = extended_key(scan::kIns), kDel = extended_key(scan::kDel);
constexpr uint16_t kEnter = dialog_test::kEnter, kEsc = dialog_test::kEsc;

// A key script: text typed as it stands, with the special keys between the pieces.
struct Script {
  // Key codes in typing order, ready to be queued one by one in the bench's feed.
  std::vector<uint16_t> codes;
  // Flattens the pieces into single key codes: {"abc", kEnter} gives four, one ascii_key for each
  // letter and then kEnter unchanged. Text ends at its NUL, so a zero code can only come in as a
  // uint16_t. Codes written as numbers need the uint16_t type for the variant to take them as
  // keys.
  Script(std::initializer_list<std::variant<const char*, uint16_t>> parts) {
    for (const auto& part : parts) {
      // get_if gives null when the piece is a key code, which sends it to the other branch.
      if (const char* const* text = std::get_if<const char*>(&part)) {
        for (const char* c = *text; *c; ++c) codes.push_back(ascii_key(*c));
      } else {
        codes.push_back(std::get<uint16_t>(part));
      }
    }
  }
};

// The outcome of one edit. The destination is copied out of the edit buffer as a C string, so it
// ends at the first NUL and stays valid after the buffer is gone.
struct Edited {
  std::string destination;
  EditEnd end;
};

// Edits in a field of the given width at row 12, column 47 (Make directory's field).
Edited edit(Bench& b, const char* before, const Script& keys, uint8_t flags, int width = 12) {
  // The whole script is queued before the editor starts, since edit_line returns only once a key
  // has ended the edit. A script therefore needs such a key: Return, Esc or, in file-name mode,
  // F8.
  for (uint16_t c : keys.codes) b.feed->keys.push_back(c);
  std::array<char, screen::kEditBufferSize> destination{};
  // The array starts zeroed and the copy stops one byte short of its size, so the text is
  // terminated even if it had to be cut.
  std::strncpy(destination.data(), before, destination.size() - 1);
  // The span is one byte longer than the field, for the terminating NUL: a field of 12 gets 13
  // bytes and covers columns 47 to 58.
  const EditEnd end =
      b.dialogs.edit_line(std::span(destination.data(), size_t(width) + 1), 12, 47, width, flags);
  return {destination.data(), end};
}

// Cursor and length rules at both ends of the field. With "ABCDEFGHIJKL" in it, Home and three
// Rights put the cursor before D; inserting X there pushes L out and gives "ABCXDEFGHIJK". In
// overtype at the end of the same text the cursor cannot go further, so X replaces L, Y then
// replaces X, and "ABCDEFGHIJKY" is left.
TEST(LineEditor, EditingKeysInAFieldOfTwelve) {
  // Decides whether the old text is put into the field: typing X over "OLD" gives "OLDX" with the
  // flag and "X" without it.
  const uint8_t kStart = flag::kStartWithDestination;
  struct Case {
    const char* what;
    // What the destination holds when the edit begins. Even when the field starts empty this text
    // matters, because Ctrl-R brings it back: from "PREV", the keys X, Ctrl-R, Y give "PREVY", the
    // recalled text taking the place of the X.
    const char* before;
    Script keys;
    uint8_t flags;
    // The destination after Return. Lower-case letters come out as capitals even with flags of 0,
    // because the key reader raises them before the editor sees them.
    const char* after;
  } cases[] = {
      {"typing upper-cases", "", {"abc", kEnter}, 0, "ABC"},
      {"starts empty without 10h", "OLD", {"X", kEnter}, 0, "X"},
      {"starts with the destination", "OLD", {"X", kEnter}, kStart, "OLDX"},
      {"overtype replaces", "ABC", {kHome, "X", kEnter}, kStart, "XBC"},
      {"insert into a full field drops the last character",
       "ABCDEFGHIJKL",
       {kHome, kRight, kRight, kRight, kIns, "X", kEnter},
       kStart,
       "ABCXDEFGHIJK"},
      {"overtype at the end of a full field replaces the last",
       "ABCDEFGHIJKL",
       {"X", "Y", kEnter},
       kStart,
       "ABCDEFGHIJKY"},
      {"typing past the field keeps replacing the last",
       "",
       {"ABCDEFGHIJKLMN", kEnter},
       0,
       "ABCDEFGHIJKN"},
      {"insert in the middle", "AC", {kLeft, kIns, "B", kEnter}, kStart, "ABC"},
      {"insert mode appends at the end", "AB", {kIns, "C", kEnter}, kStart, "ABC"},
      {"Left at 0 stays at 0", "AB", {kHome, kLeft, kLeft, "X", kEnter}, kStart, "XB"},
      {"Right at the end does nothing", "AB", {kRight, kRight, "C", kEnter}, kStart, "ABC"},
      {"Right inside the text", "ABC", {kHome, kRight, "X", kEnter}, kStart, "AXC"},
      {"End goes behind the text", "AB", {kHome, kEnd, "C", kEnter}, kStart, "ABC"},
      {"Backspace at 0 does nothing", "AB", {kHome, dialog_test::kBackspace, kEnter}, kStart, "AB"},
      {"Backspace removes before the cursor",
       "ABC",
       {kLeft, dialog_test::kBackspace, kEnter},
       kStart,
       "AC"},
      {"Del at the end does nothing", "AB", {kDel, kEnter}, kStart, "AB"},
      {"Del removes under the cursor", "ABC", {kHome, kDel, kEnter}, kStart, "BC"},
      {"Ctrl-Backspace empties the field",
       "ABC",
       {kLeft, dialog_test::kCtrlBackspace, "X", kEnter},
       kStart,
       "X"},
      {"SPACE ignored without 01h", "", {"A B", kEnter}, 0, "AB"},
      {"SPACE taken with 01h", "", {"A B", kEnter}, flag::kSpace, "A B"},
      {"Ctrl-R ignored without 02h", "PREV", {"X", dialog_test::kCtrlR, "Y", kEnter}, 0, "XY"},
      {"Ctrl-R recalls with 02h",
       "PREV",
       {"X", dialog_test::kCtrlR, "Y", kEnter},
       flag::kRecall,
       "PREVY"},
      {"function keys ignored outside file-name mode",
       "",
       {extended_key(scan::kF2), extended_key(scan::kF8), "A", kEnter},
       0,
       "A"},
      {"control characters ignored, the code page's letters typed (upper-cased by the reader)",
       "",
       {"A", uint16_t(0x2004), uint16_t(0x0082), uint16_t(0x00A4), kEnter},
       0,
       "A\x90\xA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case, so that neither insert mode nor left-over keys carry over into
    // the next.
    Bench b;
    const Edited e = edit(b, c.before, c.keys, c.flags);
    EXPECT_EQ(e.destination, c.after);
    EXPECT_EQ(e.end, EditEnd::kReturn);
    // Return is the last key of each script, so an empty queue shows that no earlier key ended the
    // edit.
    EXPECT_TRUE(b.feed->keys.empty());
  }
}

// With no_upper_case set the key reader passes letters through unchanged, which leaves the
// editor's own kUpperCase flag as the one thing that can raise them.
TEST(LineEditor, UpperCaseFlagAppliesWhenTheKeyReaderLeavesLettersAlone) {
  for (bool upper : {false, true}) {
    Bench b;
    b.dialogs.keys().no_upper_case = true;
    EXPECT_EQ(edit(b, "", {"dir", kEnter}, upper ? flag::kUpperCase : 0).destination,
              upper ? "DIR" : "dir");
    // The code page's letters by DOS's table: é É, ï I, ñ Ñ, ü Ü.
    const Script letters = {uint16_t(0x0082), uint16_t(0x008B), uint16_t(0x00A4), uint16_t(0x0081),
                            kEnter};
    // The code page's letters are raised through a table, not by a fixed distance: 8Bh becomes the
    // plain ASCII I, while 82h, A4h and 81h become 90h, A5h and 9Ah.
    EXPECT_EQ(edit(b, "", letters, upper ? flag::kUpperCase : 0).destination,
              upper ? "\x90I\xA5\x9A" : "\x82\x8B\xA4\x81");
  }
}

// The field shows "OLDNEW" when the edit is given up, yet the destination still reads "OLD": typed
// text reaches it only when the edit ends another way. Alt-F7 counts as Esc, in the end code and
// in esc_flag too.
TEST(LineEditor, EscAndAltF7LeaveTheDestinationAsItWas) {
  for (uint16_t esc : {kEsc, dialog_test::kAltF7}) {
    Bench b;
    const Edited e = edit(b, "OLD", {"NEW", esc}, flag::kStartWithDestination);
    EXPECT_EQ(e.destination, "OLD");
    EXPECT_EQ(e.end, EditEnd::kEsc);
    EXPECT_TRUE(b.dialogs.keys().esc_flag);
  }
}

// A one-character field is an answer byte, not a string: no NUL is stored behind it. The n typed
// after y replaces it, since the cursor has nowhere to go, and the answer is N.
TEST(LineEditor, AFieldOfOneTakesOnlyTheFirstCharacter) {
  Bench b;
  char answer[2] = {'Q', '#'};  // one byte of answer and a byte that must stay
  b.feed_keys({ascii_key('y'), ascii_key('n'), kEnter});
  EXPECT_EQ(b.dialogs.edit_line(std::span(answer, 2), 10, 20, 1, flag::kStartWithDestination),
            EditEnd::kReturn);
  EXPECT_EQ(answer[0], 'N');
  EXPECT_EQ(answer[1], '#');
  // A buffer of exactly one byte is enough for a field of one, and Return alone keeps the answer
  // that was there.
  char single = 'Q';
  b.feed_keys({kEnter});
  b.dialogs.edit_line(std::span(&single, 1), 10, 20, 1, flag::kStartWithDestination);
  EXPECT_EQ(single, 'Q');
}

TEST(LineEditor, ShowsTheFieldWithItsCursorAndHidesTheCursorAtTheEnd) {
  Bench b;
  std::vector<std::string> fields;
  std::vector<uint8_t> cursor_columns;
  std::vector<bool> block;
  // Called each time the editor waits for a key, so three keys give three snapshots: one before
  // any key, one after Ins and one after Left. The view counts columns from 0 and the screen layer
  // from 1, hence the + 1.
  b.feed->on_wait = [&](pc::Machine& m) {
    fields.push_back(text_at(b.screen, 12, 47, 58));
    cursor_columns.push_back(uint8_t(m.video().view().cursor_col + 1));
    block.push_back(m.video().view().cursor_block);
  };
  // A marker in the first cell outside the field. Drawing one column too many would overwrite its
  // character or, with kHighlightField, its attribute.
  b.screen.fill_cells(screen::cell_offset(12, 59), 'z', 1);  // just right of the field
  edit(b, "AB", {kIns, kLeft, kEnter}, flag::kStartWithDestination | flag::kHighlightField);
  // Unused cells of the field hold NUL characters, not blanks: two letters and ten NULs fill the
  // twelve columns.
  const std::string ab = std::string("AB") + std::string(10, '\0');
  EXPECT_EQ(fields, (std::vector<std::string>{ab, ab, ab}));
  // The cursor starts behind "AB" at column 47 + 2 = 49. Ins leaves it there but turns it into a
  // block, and Left takes it to 48 with the block kept.
  EXPECT_EQ(cursor_columns, (std::vector<uint8_t>{49, 49, 48}));
  EXPECT_EQ(block, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(text_at(b.screen, 12, 59, 59), "z");
  for (int c = 47; c <= 58; ++c) {
    ASSERT_EQ(attr_at(b.screen, 12, c), b.screen.attribute_of(screen::ColourClass::kHighlight));
  }
  EXPECT_NE(attr_at(b.screen, 12, 59), b.screen.attribute_of(screen::ColourClass::kHighlight));
  EXPECT_FALSE(b.machine->video().view().cursor_visible);
}

// --- File-name mode: the DOS command line's field --------------------------------------------

constexpr uint8_t kCommandLine = flag::kSpace | flag::kRecall | flag::kFileNameMode;

// A bench whose list window is a plain vector, reached by the editor through two hooks. The hooks
// capture this, so the object must stay where it was built.
struct CommandLine : Bench {
  std::vector<screen::EntryName> list;  // the current directory window
  // Index into list. It moves only on Down and stops at the last entry.
  size_t highlighted = 0;
  // Scan codes that the editor handed on to the list, in order. Keys it used itself do not show up
  // here.
  std::vector<uint8_t> moves;
  CommandLine() {
    // Commands keep the case they are typed in, so the tests can expect "type REPORT " with a
    // small "type".
    dialogs.keys().no_upper_case = true;
    // Returning false means that there is no highlighted entry, and name is then left unset.
    dialogs.hooks().highlighted_name = [this](screen::EntryName& name) {
      if (list.empty()) return false;
      name = list[highlighted];
      return true;
    };
    dialogs.hooks().move_file_list = [this](uint8_t scan_code) {
      moves.push_back(scan_code);
      if (scan_code == scan::kDown && highlighted + 1 < list.size()) ++highlighted;
    };
  }
  // Takes eleven characters and the NUL: eight of name and three of extension, blank-padded and
  // without a dot, as in "REPORT  TXT". A literal of another length does not compile.
  void add(const char (&name)[12]) {
    screen::EntryName n;
    std::memcpy(n.data(), name, n.size());
    list.push_back(n);
  }
  // Without kStartWithDestination the field opens empty, and previous serves as the text to
  // recall. The buffer of 79 holds the 78 columns and the NUL.
  Edited run(const char* previous, const Script& keys) {
    for (uint16_t c : keys.codes) feed->keys.push_back(c);
    char destination[79] = {};
    std::strncpy(destination, previous, sizeof destination - 1);
    const EditEnd end = dialogs.edit_line(destination, 4, 3, 78, kCommandLine);
    return {destination, end};
  }
};

uint16_t fkey(uint8_t scan_code) {
  return extended_key(scan_code);
}

// F2 types the name, F4 the dot and extension, F6 both, each followed by a blank. Padding is
// dropped but the dot stays, so "MAKEFILE   " gives "MAKEFILE. " with F6. The Shift, Ctrl and Alt
// forms of a key do the same as the key itself.
TEST(FileNameMode, FunctionKeysTypePartsOfTheHighlightedName) {
  struct Case {
    const char* what;
    // A reference to the array, not a pointer, because add needs the length of 12 in the type.
    const char (&entry)[12];
    Script keys;
    // In the insert case the cursor stands behind "copy " when F6 types "X.Y ", and the old " c:"
    // moves right: "copy X.Y  c:". A quote inside a name closes the quoted part, stands escaped
    // and opens it again.
    const char* typed;
  } cases[] = {
      {"F2 the name and a blank",
       "REPORT  TXT",
       {"type ", fkey(scan::kF2), kEnter},
       "type REPORT "},
      {"F4 the extension", "REPORT  TXT", {fkey(scan::kF4), kEnter}, ".TXT "},
      {"F6 name and extension", "REPORT  TXT", {fkey(scan::kF6), kEnter}, "REPORT.TXT "},
      {"F4 without extension", "MAKEFILE   ", {fkey(scan::kF4), kEnter}, ". "},
      {"F6 without extension", "MAKEFILE   ", {fkey(scan::kF6), kEnter}, "MAKEFILE. "},
      {"F2 of a full name", "ABCDEFGHIJK", {fkey(scan::kF2), kEnter}, "ABCDEFGH "},
      {"Shift-F2", "A       B  ", {fkey(0x55), kEnter}, "A "},
      {"Ctrl-F4", "A       B  ", {fkey(0x61), kEnter}, ".B "},
      {"Alt-F6", "A       B  ", {fkey(0x6D), kEnter}, "A.B "},
      {"queued characters go through insert mode",
       "X       Y  ",
       {"copy  c:", kHome, kRight, kRight, kRight, kRight, kRight, kIns, fkey(scan::kF6), kEnter},
       "copy X.Y  c:"},
      {"a name the interpreter would read is quoted",
       "A&B     TXT",
       {fkey(scan::kF6), kEnter},
       "'A&B.TXT' "},
      {"a quote inside a name", "IT'S       ", {fkey(scan::kF2), kEnter}, "'IT'\\''S' "},
      {"a leading tilde is quoted", "~TMP       ", {fkey(scan::kF2), kEnter}, "'~TMP' "},
      {"a tilde inside is not", "NAME~1  TXT", {fkey(scan::kF6), kEnter}, "NAME~1.TXT "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLine b;
    b.add(c.entry);
    const Edited e = b.run("", c.keys);
    EXPECT_EQ(e.destination, c.typed);
    EXPECT_EQ(e.end, EditEnd::kReturn);
    EXPECT_FALSE(b.dialogs.go_to_dos);
  }
}

// Recalling replaces what was typed, so the x is lost, and the cursor ends behind the recalled
// text: "dir" and then "/p" give "dir/p". The list needs an entry, since F3 does nothing with an
// empty one.
TEST(FileNameMode, F3RecallsThePreviousCommand) {
  CommandLine b;
  b.add("REPORT  TXT");
  EXPECT_EQ(b.run("dir /w", {"x", fkey(scan::kF3), kEnter}).destination, "dir /w");
  CommandLine shifted;
  shifted.add("REPORT  TXT");
  EXPECT_EQ(shifted.run("dir", {fkey(0x56), "/p", kEnter}).destination, "dir/p");
}

// F8 and its Shift, Ctrl and Alt forms store the text as Return does, but end with kGoToDos and
// set go_to_dos. Keys after it are not read into the field.
TEST(FileNameMode, F8GoesToDosAsReturnDoes) {
  for (uint8_t f8 : {scan::kF8, uint8_t(0x5B), uint8_t(0x65), uint8_t(0x6F)}) {
    SCOPED_TRACE(int(f8));
    CommandLine b;
    b.add("REPORT  TXT");
    const Edited e = b.run("", {"ver", fkey(f8), "ignored"});
    EXPECT_EQ(e.destination, "ver");
    EXPECT_EQ(e.end, EditEnd::kGoToDos);
    EXPECT_TRUE(b.dialogs.go_to_dos);
  }
}

// With no entry, the name keys, F3, Shift-F8 and Down are swallowed. If F3 had recalled, "prev"
// would show in the result; if Shift-F8 had worked, the edit would have ended before the x.
TEST(FileNameMode, WithAnEmptyListOnlyF8ItselfStillWorks) {
  CommandLine b;
  const Edited e =
      b.run("prev", {fkey(scan::kF2), fkey(scan::kF4), fkey(scan::kF6), fkey(scan::kF3), fkey(0x5B),
                     fkey(scan::kDown), "x", fkey(scan::kF8)});
  EXPECT_EQ(e.destination, "x");
  EXPECT_EQ(e.end, EditEnd::kGoToDos);
  EXPECT_TRUE(b.dialogs.go_to_dos);
  EXPECT_TRUE(b.moves.empty());
}

// The first F2 types "FIRST ", Down moves the highlight, and the second F2 asks the hook again and
// types "SECOND ". Home belongs to the editor, so the x overtypes the F and Home is missing from
// moves.
TEST(FileNameMode, OtherExtendedKeysMoveTheListAndTheNameIsLookedUpAfresh) {
  CommandLine b;
  b.add("FIRST   TXT");
  b.add("SECOND  DOC");
  const Edited e = b.run("", {fkey(scan::kF2), fkey(scan::kDown), fkey(scan::kF5), fkey(scan::kF2),
                              fkey(scan::kHome), "x", kEnter});
  EXPECT_EQ(e.destination, "xIRST SECOND ");
  EXPECT_EQ(b.moves, (std::vector<uint8_t>{scan::kDown, scan::kF5}));
}

// A tilde needs quotes only in front: "~1" gets them and "NAME~1" does not. Dot, hyphen and
// underscore pass bare, while a byte above ASCII such as 82h is quoted.
TEST(FileNameMode, QuotingLeavesOrdinaryNamesAlone) {
  const struct {
    const char* part;
    const char* typed;
  } cases[] = {
      {"REPORT", "REPORT"}, {".TXT", ".TXT"},     {"A_B-C.1", "A_B-C.1"}, {"NAME~1", "NAME~1"},
      {"~1", "'~1'"},       {"$HOME", "'$HOME'"}, {"A;B", "'A;B'"},       {"(X)", "'(X)'"},
      {"A`B", "'A`B'"},     {"#X", "'#X'"},       {"A=B", "'A=B'"},       {"A'B", "'A'\\''B'"},
      {"!X", "'!X'"},       {"A{B}", "'A{B}'"},   {"\x82X", "'\x82X'"},
  };
  for (const auto& c : cases) EXPECT_EQ(screen::quote_for_command_line(c.part), c.typed);
}

}  // namespace

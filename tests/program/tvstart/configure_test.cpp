// TVSTART's configurator run headless on TVN.EXE: its screen with the defaults, the help lines
// and information boxes of every field, each field changed and read back from the file, the
// line editor's edges, ESC leaving the file untouched, and TVN itself started with a changed
// configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "config/config_file.h"
#include "program/tvstart/tvstart_support.h"

namespace {

using namespace tvstart_test;
using testing_support::join;
using testing_support::make_temp_dir;

// Opens the configurator from TVSTART's main menu: Down moves the bar from the first entry to the
// second and Enter chooses it. The tests append their own keys, which start with the bar on Search
// Attributes.
constexpr char kConfigure[] = "Down\nEnter\n";
constexpr char kSave[] = "Enter\nEnter\n";  // save, and the key after the saved message

// What small_tvn writes into the block. A test changes the members it needs and leaves the others
// at these defaults, which the first test expects to find on the screen.
struct Fields {
  // 80h is NORM and 10h is DIR, so 90h shows as Yes, Yes and four times No. The other columns are
  // 02h HID, 04h SYS, 01h R/O and 20h ARC.
  uint8_t attributes = 0x90;
  std::string spec = "*.*";
  // Method 0 is Name, 2 is Size and 4 is Unsorted; direction 0 is Ascending and 1 Descending; log
  // 0 is No.
  uint8_t method = 0, direction = 0, log = 1;
  char drive = 'C';
  std::string editor = "C:\\TARVO\\TVE.EXE", help = "C:\\TARVO\\TVN.HLP";
};

// A small TVN.EXE: some code, the block with these fields, some more data.
std::string small_tvn(const Fields& f = {}) {
  // The filler puts the signature at offset 3000, so the configurator has to find the block inside
  // the file, and a write outside the fields shows up as a changed byte.
  std::string s(3000, '\x90');
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  s.append(reinterpret_cast<const char*>(sig), sizeof sig);
  // Zeroed first, because the texts are copied below without a NUL: the terminator of a short text
  // is a byte left over from here.
  std::string area(config::kFieldAreaSize, '\0');
  area[config::field::kSearchAttributes] = char(f.attributes);
  // Copies the characters alone. "*.*" ends at the zero after it, but a text as long as its field
  // leaves no terminator, which the test of unterminated fields relies on.
  std::memcpy(&area[config::field::kSearchSpec], f.spec.c_str(), f.spec.size());
  area[config::field::kSortMethod] = char(f.method);
  area[config::field::kSortDirection] = char(f.direction);
  area[config::field::kLogFiles] = char(f.log);
  area[config::field::kFirstLoggedDrive] = f.drive;
  std::memcpy(&area[config::field::kEditorPath], f.editor.c_str(), f.editor.size());
  std::memcpy(&area[config::field::kHelpPath], f.help.c_str(), f.help.size());
  return s + area + std::string(2000, '\x55');
}

// The field area of a TVN.EXE file.
std::string field_area(const std::string& file) {
  // Searches for the signature instead of using offset 3000, so the same helper also reads an
  // installed TVN.EXE. Without a signature the result is an empty string.
  const std::string bytes = read_file(file);
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(sig), sizeof sig));
  if (at == std::string::npos) return "";
  return bytes.substr(at + config::kFieldAreaOffset, config::kFieldAreaSize);
}
// Reads from the offset to the first NUL, as a C string. An offset just past a terminator
// therefore gives what an earlier, longer text left there.
std::string text_field(const std::string& area, size_t offset) {
  return std::string(area.c_str() + offset);
}

// A fresh directory holding one TVN.EXE. Each run starts TVSTART anew on that directory, so what
// one run saves is what the next one reads; tests that need the original file take another Dir.
struct Dir {
  std::string path = make_temp_dir("configure");
  explicit Dir(const std::string& tvn = small_tvn()) { write_file(path + "/TVN.EXE", tvn); }
  RunResult run(const std::string& keys, std::vector<Tone>* tones = nullptr) const {
    // C and D both lead to the same directory: D is there so that a test can choose a second valid
    // drive, while a letter such as Q names none.
    return run_tvstart({"--drive", "C=" + path, "--drive", "D=" + path}, keys, path, tones);
  }
  // Reads the file again at each call, so it gives what is on the disk after the latest run.
  std::string area() const { return field_area(path + "/TVN.EXE"); }
};

// The first run checks the whole screen; then one run for each field moves the bar there with i
// times Down and checks the lines that depend on it.
TEST(TvstartConfigure, ScreenShowsTheDefaultsAndEachFieldsHelpLines) {
  const Dir d;
  const RunResult r = d.run(kConfigure);
  EXPECT_TRUE(shows(r, 1, 23, "TARVO II Configuration Subprogram")) << join(r.screen);
  EXPECT_TRUE(shows(r, 3, 35, "NORM   DIR    HID    SYS    R/O    ARC"));
  // The trailing blanks are part of the check: nothing may stand behind the value. The direction
  // and the drive are padded to 14 cells, the width of "Not Applicable", which can stand in the
  // same place.
  const char* values[] = {"Yes    Yes    No     No     No     No     ",
                          "*.*  ",
                          "Name      ",
                          "Ascending     ",
                          "Yes ",
                          "C:            ",
                          "C:\\TARVO\\TVE.EXE ",
                          "C:\\TARVO\\TVN.HLP "};
  const char* labels[] = {"Search Attributes ========>", "Search Specification =====>",
                          "Sort Method ==============>", "Sort Direction ===========>",
                          "TARVO II Log File ========>", "First Logged Drive =======>",
                          "On-Line Editor Path ======>", "On-Line Help File Path ===>"};
  // The fields take every second row: field i is on row 4 + 2 * i, from row 4 for the attributes
  // to row 18 for the help path.
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(shows(r, 4 + 2 * i, 6, labels[i])) << i;
    EXPECT_TRUE(shows(r, 4 + 2 * i, 35, values[i])) << i;
  }
  EXPECT_TRUE(shows(r, 19, 1, "─────"));
  // The bar covers the 28 cells of the label from column 5; the value to its right keeps the
  // normal attribute 07.
  EXPECT_TRUE(attributes_are(r, 4, 5, 28, "70"));
  EXPECT_EQ(attribute_at(r, 4, 33), "07");
  const char* change[] = {"To change the search attribute settings, press the space bar.",
                          "To change the search specification, press the space bar.",
                          "To change the sort method, press the space bar.",
                          "To change the sort direction, press the space bar.",
                          "To change the TARVO II log file setting, press the space bar.",
                          "To change the first logged drive specification, press the space bar.",
                          "To change the on-line editor path, press the space bar.",
                          "To change the on-line help file path, press the space bar."};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    std::string keys = kConfigure;
    for (int k = 0; k < i; ++k) keys += "Down\n";
    const RunResult f = d.run(keys);
    EXPECT_EQ(body_row(f, 20), std::string("    ") + change[i]);
    EXPECT_TRUE(shows(f, 21, 5, "For information about the "));
    EXPECT_TRUE(
        shows(f, 22, 5, "To save the current configuration and exit, press the ENTER key."));
    EXPECT_TRUE(
        shows(f, 23, 5, "To exit without saving the current configuration, press the ESC key."));
    EXPECT_TRUE(attributes_are(f, 4 + 2 * i, 5, 28, "70"));
  }
  // Up from the first field wraps to the last.
  const RunResult up = d.run(std::string(kConfigure) + "Up\n");
  // Row 18 is 4 + 2 * 7, the eighth field.
  EXPECT_TRUE(attributes_are(up, 18, 5, 28, "70"));
}

// For each field the screen is taken without the box, with it, and after a key has closed it; the
// first and the last must agree.
TEST(TvstartConfigure, InformationBoxesCoverTheirHalfAndGoAway) {
  const Dir d;
  const char* titles[] = {"S E A R C H   A T T R I B U T E S",
                          "S E A R C H   S P E C I F I C A T I O N",
                          "S O R T   M E T H O D",
                          "S O R T   D I R E C T I O N",
                          "T A R V O   I I   L O G   F I L E",
                          "F I R S T   L O G G E D   D R I V E",
                          "O N - L I N E   E D I T O R   P A T H",
                          "O N - L I N E   H E L P   F I L E   P A T H"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    std::string keys = kConfigure;
    for (int k = 0; k < i; ++k) keys += "Down\n";
    const RunResult before = d.run(keys);
    const RunResult box = d.run(keys + "F1\n");
    // The box goes into the half away from its field: fields 0 to 4 are on rows 4 to 12 and get
    // rows 14 to 23, fields 5 to 7 are on rows 14 to 18 and get rows 3 to 12.
    const int top = i <= 4 ? 14 : 3;
    EXPECT_TRUE(shows(box, top, 0, "║╔═════")) << join(box.screen);
    EXPECT_TRUE(shows(box, top, 77, "╗║"));
    const std::string title = titles[i];
    // The inside of the box is 75 cells, columns 2 to 76, and the title is centred in it, rounded
    // to the left: the 21 characters of "S O R T   M E T H O D" get (75 - 21) / 2 = 27 blanks.
    const size_t pad = (75 - title.size()) / 2;
    EXPECT_TRUE(shows(box, top + 1, 0, "║║" + std::string(pad, ' ') + title)) << join(box.screen);
    EXPECT_TRUE(shows(box, top + 2, 0, "║║───"));
    EXPECT_TRUE(shows(box, top + 2, 76, "─║║"));
    EXPECT_TRUE(shows(box, top + 3, 0, "║║   "));
    // Together with the line above, this pins the text to column 5: three blanks inside the frame,
    // then a character.
    EXPECT_NE(text_at(box, top + 3, 5, 1), " ");
    EXPECT_TRUE(
        shows(box, top + 8, 0, "║║" + std::string(24, ' ') + "Press any key to continue..."));
    EXPECT_TRUE(shows(box, top + 9, 0, "║╚"));
    EXPECT_TRUE(shows(box, top + 9, 77, "╝║"));
    const RunResult gone = d.run(keys + "F1\n\"x\"\n");
    // The text and the attributes must both come back, and the "x" must do no more than close the
    // box.
    EXPECT_EQ(join(gone.screen), join(before.screen));
    EXPECT_EQ(join(gone.attrs), join(before.attrs));
  }
}

// In each case the first Space opens the field's editor, and further ones toggle an attribute or
// step to the next value. HID and ARC, for example: two Rights reach HID, 90h becomes 92h; three
// Lefts pass DIR and NORM and wrap to ARC, giving B2h.
TEST(TvstartConfigure, EachFieldChangedIsWrittenIntoTvnExe) {
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(const std::string& area)> check;
  } cases[] = {
      {"attributes: HID, and ARC through the wrap from NORM",
       "Space\nRight\nRight\nSpace\nLeft\nLeft\nLeft\nSpace\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(uint8_t(a[0]), 0xB2); }},
      {"attributes: all six",
       "Space\nRight\nRight\nSpace\nRight\nSpace\nRight\nSpace\nRight\nSpace\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(uint8_t(a[0]), 0xB7); }},
      {"attributes: none, ARC to NORM with Right",
       "Space\nSpace\nRight\nSpace\nRight*4\nRight\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(uint8_t(a[0]), 0x00); }},
      {"specification in upper case", "Down\nSpace\nBackspace*3\n\"*.exe\"\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(text_field(a, 1), "*.EXE"); }},
      {"sort method Size", "Down*2\nSpace\nSpace\nSpace\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(a[config::field::kSortMethod], 2); }},
      {"sort direction Descending", "Down*3\nSpace\nSpace\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(a[config::field::kSortDirection], 1); }},
      {"log files No keeps the drive", "Down*4\nSpace\nSpace\nEnter\n",
       [](const std::string& a) {
         // Switching the log off changes its own byte alone. The drive letter stays in the file,
         // although the screen shows "Not Applicable" for it while the log is off.
         EXPECT_EQ(a[config::field::kLogFiles], 0);
         EXPECT_EQ(a[config::field::kFirstLoggedDrive], 'C');
       }},
      {"first logged drive D", "Down*5\nSpace\n\"d\"\nEnter\n",
       [](const std::string& a) { EXPECT_EQ(a[config::field::kFirstLoggedDrive], 'D'); }},
      {"editor path, shorter: the old tail stays",
       "Down*6\nSpace\nBackspace*13\n\"e.exe\"\nEnter\n",
       [](const std::string& a) {
         // Thirteen Backspaces take the 16 characters of the default path down to "C:\", and the
         // typed name follows in upper case.
         EXPECT_EQ(text_field(a, config::field::kEditorPath), "C:\\E.EXE");
         // The new text takes bytes 0 to 7 and its NUL byte 8. From byte 9 on the end of the old
         // path is still there, so the write stops at the terminator and does not clear the rest
         // of the field.
         EXPECT_EQ(text_field(a, config::field::kEditorPath + 9), "TVE.EXE");
       }},
      {"help path", "Down*7\nSpace\nEnd\nBackspace*7\n\"help\\\\tvn.hlp\"\nEnter\n",
       [](const std::string& a) {
         // The key script needs its backslash doubled, and so does C++: the four in the source are
         // one typed character.
         EXPECT_EQ(text_field(a, config::field::kHelpPath), "C:\\TARVO\\HELP\\TVN.HLP");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for every case, so that no case starts from the values another one saved.
    const Dir d;
    const std::string before = read_file(d.path + "/TVN.EXE");
    const RunResult r = d.run(kConfigure + c.keys + kSave);
    // After the key that follows the saved message the main menu is back, with the bar on row 13,
    // the entry that kConfigure chose.
    EXPECT_TRUE(shows(r, 11, 31, " Install TARVO II")) << join(r.screen);
    EXPECT_TRUE(attributes_are(r, 13, 30, 20, "70"));
    c.check(d.area());
    const std::string after = read_file(d.path + "/TVN.EXE");
    // Equal sizes show that the block was written in place. It is an ASSERT because substr(3150)
    // below would throw on a file cut shorter than that.
    ASSERT_EQ(after.size(), before.size());
    // Only the 140 bytes from offset 3010 up to 3150 may differ; the filler, the start of the
    // signature and the data behind the block must be as before.
    EXPECT_EQ(after.substr(0, 3010), before.substr(0, 3010));
    EXPECT_EQ(after.substr(3150), before.substr(3150));
  }
  // The saved message.
  const Dir d;
  // One Enter instead of kSave: the second would answer the message and take it off the screen.
  const RunResult saved = d.run(std::string(kConfigure) + "Enter\n");
  EXPECT_TRUE(shows(saved, 21, 15, "The current TARVO II configuration has been saved."));
  EXPECT_TRUE(shows(saved, 23, 26, "Press any key to continue..."));
}

TEST(TvstartConfigure, EscLeavesTheFileUntouchedAndConfigureShowsItAgain) {
  const Dir d;
  const std::string before = read_file(d.path + "/TVN.EXE");
  // Changes the sort method and accepts it, opens the direction, then leaves with ESC. The last
  // Enter opens the configurator again from the menu, where the bar has stayed on its entry.
  const RunResult r = d.run(std::string(kConfigure) +
                            "Down*2\nSpace\nSpace\nEnter\nDown\nSpace\n\"x\"\nEnter\nEsc\nEnter\n");
  EXPECT_EQ(read_file(d.path + "/TVN.EXE"), before);
  // Row 8 shows the method from the file again: the change accepted before ESC is not carried over
  // into the second visit.
  EXPECT_TRUE(shows(r, 8, 35, "Name     ")) << join(r.screen);
  EXPECT_TRUE(shows(r, 6, 35, "*.*  "));
}

// The specification holds 12 characters. When 13 letters are typed, the cursor stays on the last
// place and "m" replaces "l"; with insert on, a "z" at the front pushes the "l" out. The editor
// opens in overwrite mode with the cursor at the end, which is why Backspace*3 empties "*.*"
// without End.
TEST(TvstartConfigure, LineEditorEdges) {
  struct Case {
    const char* name;
    std::string keys;
    std::string spec;
  } cases[] = {
      {"overwrite at the last position", "Backspace*3\n\"abcdefghijklm\"\n", "ABCDEFGHIJKM"},
      {"insert into a full field drops the last",
       "Backspace*3\n\"abcdefghijkl\"\nHome\nIns\n\"z\"\n", "ZABCDEFGHIJK"},
      {"Left at the first character stays there", "Home\nLeft\nLeft\n\"q\"\n", "Q.*"},
      {"Right stops at the end", "Home\nRight*5\n\"x\"\n", "*.*X"},
      {"Del and Backspace", "Home\nDel\nEnd\nBackspace\n", "."},
      {"ESC keeps the old text", "\"abc\"\nEsc\n", "*.*"},
      // Where this editor is not TVN's: Ctrl-Backspace is a character like any from 20h up,
      // only a to z are upper-cased, and Alt-F7 is an extended key like any other.
      {"Ctrl-Backspace is typed", "Ctrl-Backspace\n", "*.*\x7F"},
      {"letters of the code page stay as typed", "\"\u00e9\"\n", "*.*\x82"},
      {"Alt-F7 is no ESC", "\"a\"\nAlt-F7\n", "*.*A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dir d;
    // ESC has already closed the editor, so that case gets no Enter to accept the text; the others
    // need one before kSave can save.
    const bool esc = c.keys.find("Esc") != std::string::npos;
    const RunResult r =
        d.run(std::string(kConfigure) + "Down\nSpace\n" + c.keys + (esc ? "" : "Enter\n") + kSave);
    EXPECT_EQ(text_field(d.area(), 1), c.spec) << join(r.screen);
  }
  // The removed character disappears from the screen, and the field keeps its highlight while
  // it is edited.
  const Dir d;
  // No Enter at the end, so the screen is taken with the editor still open.
  const RunResult r = d.run(std::string(kConfigure) + "Down\nSpace\nBackspace\n");
  EXPECT_TRUE(shows(r, 6, 35, "*.  ")) << join(r.screen);
  // All 12 cells of the field are highlighted, not just the two characters left in it.
  EXPECT_TRUE(attributes_are(r, 6, 35, 12, "70"));
  EXPECT_TRUE(
      shows(r, 20, 5, "Use the HOME, END, INS, DEL, backspace, and left and right arrow keys"));
}

// Starts from a block with Unsorted and no log, which makes the direction and the first logged
// drive inapplicable, and with an editor path too long for its place on the screen.
TEST(TvstartConfigure, LongPathsNotApplicableRowsAndRefusals) {
  Fields f;
  f.editor = "C:\\A\\VERY\\LONG\\PATH\\TO\\AN\\EDITOR\\OF\\OURS\\EDIT.EXE";  // 46 characters
  f.method = 4;
  f.direction = 1;
  f.log = 0;
  const Dir d(small_tvn(f));
  std::vector<Tone> tones;
  // Tries to open the direction on row 10 and then the drive on row 14. Both are refused with a
  // tone, and as nothing is saved the file still has these fields for the run below.
  const RunResult r = d.run(std::string(kConfigure) + "Down*3\nSpace\nDown*2\nSpace\n", &tones);
  // The path gets 40 cells: its first 39 characters and a "*" in the last one as the sign that it
  // goes on.
  EXPECT_TRUE(shows(r, 16, 35, f.editor.substr(0, 39) + "*")) << join(r.screen);
  EXPECT_TRUE(shows(r, 10, 35, "Not Applicable"));
  EXPECT_TRUE(shows(r, 14, 35, "Not Applicable"));
  ASSERT_EQ(tones.size(), 2u);
  // The pitch is that of the PC's timer, 1193182 Hz, with a divisor of 500: 2386 Hz after the
  // integer division.
  for (const Tone& t : tones) EXPECT_EQ(t.hz, 1193182u / 500);
  // A method other than Unsorted brings the stored direction back.
  const RunResult back = d.run(std::string(kConfigure) + "Down*2\nSpace\nSpace\nEnter\n");
  // Direction 1 was kept in the file while the row said "Not Applicable". The four blanks after
  // "Descending" make 14 cells, so nothing of the longer text may be left.
  EXPECT_TRUE(shows(back, 10, 35, "Descending    ")) << join(back.screen);
  // Unsorted chosen turns the direction row into "Not Applicable" at once.
  const Dir plain;
  // The first Space opens the editor, the next four step from method 0 to 4.
  const RunResult unsorted = plain.run(std::string(kConfigure) + "Down*2\nSpace\nSpace*4\nEnter\n");
  EXPECT_TRUE(shows(unsorted, 8, 35, "Unsorted "));
  EXPECT_TRUE(shows(unsorted, 10, 35, "Not Applicable"));
}

// Text fields that fill their room without a NUL (a block edited by hand or damaged): shown cut
// to the field's length, and written back terminated there, the rest of the file as it was.
TEST(TvstartConfigure, FieldsWithoutATerminatorAreShownCutAndWrittenBackTerminated) {
  // Each text is exactly as long as its field, so small_tvn leaves no NUL between it and what
  // follows.
  Fields f;
  f.spec = "*.TXT" + std::string(8, 'S');         // 13 bytes
  f.editor = "C:\\" + std::string(58, 'E');       // 61 bytes
  f.help = "C:\\TARVO\\" + std::string(52, 'H');  // 61 bytes
  const Dir d(small_tvn(f));
  const RunResult shown = d.run(kConfigure);
  // 12 of the 13 bytes are shown: the last one is the terminator's place.
  EXPECT_TRUE(shows(shown, 6, 35, f.spec.substr(0, 12) + " ")) << join(shown.screen);
  EXPECT_TRUE(shows(shown, 16, 35, f.editor.substr(0, 39) + "*"));
  const std::string before = read_file(d.path + "/TVN.EXE");
  // Saving without any edit is enough to put the terminators in.
  d.run(std::string(kConfigure) + kSave);
  const std::string area = d.area();
  // text_field stops at the first NUL, so an equal text proves that the thirteenth byte is now
  // zero; for the paths it is the sixty-first.
  EXPECT_EQ(text_field(area, config::field::kSearchSpec), f.spec.substr(0, 12));
  EXPECT_EQ(text_field(area, config::field::kEditorPath), f.editor.substr(0, 60));
  EXPECT_EQ(text_field(area, config::field::kHelpPath), f.help.substr(0, 60));
  const std::string after = read_file(d.path + "/TVN.EXE");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 3010), before.substr(0, 3010));
  EXPECT_EQ(after.substr(3150), before.substr(3150));
}

// A stored or typed letter has to name a drive before the editor closes. Dir provides C and D, so
// Q stands for a drive that is not there.
TEST(TvstartConfigure, DriveEditorRefusesLettersOfNoDrive) {
  Fields f;
  f.drive = 'Q';
  const Dir d(small_tvn(f));
  std::vector<Tone> tones;
  // ESC brings back the stored Q, which names no drive: the editor stays open until C.
  const RunResult r =
      d.run(std::string(kConfigure) + "Down*5\nSpace\n\"1\"\nEsc\n\"c\"\nEnter\n" + kSave, &tones);
  EXPECT_EQ(d.area()[config::field::kFirstLoggedDrive], 'C') << join(r.screen);
  // The order matters below: the refused digit sounds first, the refused drive second, with
  // another pitch (1193182 / 1600 gives 745 Hz).
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 1193182u / 500);   // the digit
  EXPECT_EQ(tones[1].hz, 1193182u / 1600);  // the invalid drive
  // The file now holds C, saved by the run above. Here Q is typed and Enter refused, and the
  // screen is taken with the editor still open on it.
  const RunResult open = d.run(std::string(kConfigure) + "Down*5\nSpace\n\"q\"\nEnter\n");
  EXPECT_TRUE(shows(open, 14, 35, "Q:")) << join(open.screen);
  EXPECT_EQ(text_at(open, 14, 40, 26), std::string(26, ' '));
  EXPECT_TRUE(attributes_are(open, 14, 35, 2, "70"));
}

// The names of TVN's file list, top to bottom.
std::vector<std::string> listed(const RunResult& r) {
  // Reads rows 7 to 23, the name from 8 cells and the extension from 3, leaving out the cell
  // between them. The padding is trimmed, and a file without an extension gets no dot.
  std::vector<std::string> names;
  for (int row = 7; row < 24; ++row) {
    std::string name = text_at(r, row, 32, 8), ext = text_at(r, row, 41, 3);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    // The first row with a blank name is taken as the end of the list.
    if (name.empty()) break;
    names.push_back(ext.empty() ? name : name + "." + ext);
  }
  return names;
}

// Installs and configures in one run of TVSTART, then starts the installed TVN.EXE to see that it
// reads the block as the configurator wrote it.
TEST(TvstartConfigure, AfterAnInstallationConfigureWorksOnTheInstalledTvn) {
  const std::string root = make_temp_dir("installed");
  make_products(root + "/src", true);
  std::filesystem::create_directories(root + "/dst");
  const std::string source_tvn = read_file(root + "/src/TVN.EXE");
  // Install onto D:, then Configure: sort by size, descending; only *.TXT files.
  const std::string keys =
      std::string("Enter\n\"d\"\nEnter\nEnter\n\"n\"\n") + kConfigure +
      "Down\nSpace\nBackspace*3\n\"*.txt\"\nEnter\nDown\nSpace\nSpace\nSpace\nEnter\n"
      "Down\nSpace\nSpace\nEnter\n" +
      kSave + "Esc\nEnter\n";
  // The final Esc and Enter, after kSave, leave TVSTART itself, so that the status can be checked.
  const RunResult r = run_tvstart(
      {"--drive", "C=" + root + "/src", "--drive", "D=" + root + "/dst"}, keys, root + "/src");
  ASSERT_EQ(r.status, 0) << join(r.screen);
  // The source copy must stay as it was: after an installation the configurator writes to the
  // TVN.EXE on the target drive.
  EXPECT_EQ(read_file(root + "/src/TVN.EXE"), source_tvn);
  const std::string installed = root + "/dst/tarvo/TVN.EXE";
  const std::string area = field_area(installed);
  EXPECT_EQ(text_field(area, config::field::kSearchSpec), "*.TXT");
  EXPECT_EQ(area[config::field::kSortMethod], config::kSortSize);
  EXPECT_EQ(area[config::field::kSortDirection], config::kDescending);

  // TVN started from the installed file lists by its new settings.
  chmod(installed.c_str(), 0755);
  const std::string files = root + "/files";
  std::filesystem::create_directories(files);
  write_file(files + "/SMALL.TXT", std::string(10, 's'));
  write_file(files + "/LARGE.TXT", std::string(3000, 'l'));
  write_file(files + "/MIDDLE.TXT", std::string(200, 'm'));
  // Larger than the others, so it would head a list sorted by descending size if the *.TXT
  // specification did not keep it out.
  write_file(files + "/OTHER.DAT", std::string(5000, 'o'));
  const RunResult tvn = testing_support::run_headless(installed, {"--drive", "C=" + files}, "");
  // Sizes 3000, 200 and 10, from the largest down.
  EXPECT_EQ(listed(tvn), (std::vector<std::string>{"LARGE.TXT", "MIDDLE.TXT", "SMALL.TXT"}))
      << join(tvn.screen);
}

}  // namespace

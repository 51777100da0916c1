// The main and status screen templates, the save areas, boxes, titles and centred text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "support/screen_test_support.h"

namespace {

using screen::ColourClass;
using screen_test::Display;

// Checks the painted screens cell by cell, comparing runs of characters and runs of attribute
// classes with expected strings. Main screen tests paint first and then read video memory back by
// row and column, both counted from 1. The status screen is prepared in a buffer of its own with
// the same cell layout, so its tests read that buffer through the offset functions until the
// screen is shown. The save and box tests change a painted display and check which cells come back
// or stay as they were. Each test builds its own display, so none depends on another having run.
std::string rep(int n, char c) {
  return std::string(size_t(n), c);
}
// Code page 437 double lines, vertical and horizontal. Both are plain char, so one operand of the
// first + in an expression must be a std::string; B + H alone would add two integers.
const char B = '\xBA', H = '\xCD';

// A colour table whose five attributes tell the classes apart.
constexpr screen::ColourTable kDistinct = {0x70, 0x01, 0x02, 0x03, 0x04};

// A display whose main screen is already painted with kDistinct, so that an attribute read back
// identifies its class.
struct Painted : Display {
  Painted() {
    // The same table goes in for both adapters, so the class digits do not depend on the video
    // mode. It must be set before painting, because the painted cells take their attributes from
    // it.
    screen.set_up_display(kDistinct, kDistinct);
    screen.paint_main_screen();
  }
  // The class digits of columns first to last of a row.
  std::string classes_at(int row, int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) {
      const uint8_t a = attr_at(row, c);
      // 0x70 becomes '0' and 0x01 to 0x04 become '1' to '4'. An attribute from outside the table
      // gives some other character, for example 0x07 gives '7', so a cell painted without the
      // table fails the comparison.
      s += a == 0x70 ? '0' : char('0' + a);
    }
    return s;
  }
};

TEST(ScreenMainTemplate, MenuBarDescriptionAndPath) {
  Painted p;
  EXPECT_EQ(p.text_at(1, 1, 80),
            "Directory  Tag  View  Copy  Move  Find  Erase  Rename  Space  Attribute  Print  ");
  EXPECT_EQ(p.classes_at(1, 1, 80), rep(80, '3'));
  EXPECT_EQ(p.text_at(2, 1, 80), rep(80, ' '));
  EXPECT_EQ(p.classes_at(2, 1, 80), rep(80, '4'));
  EXPECT_EQ(p.text_at(3, 1, 80), rep(80, H));
  EXPECT_EQ(p.classes_at(3, 1, 80), rep(80, '1'));
  // The label takes 13 columns, so the space for the path starts at column 14 and is 67 wide, in
  // the highlight class.
  EXPECT_EQ(p.text_at(4, 1, 80), "   PATH   >> " + rep(67, ' '));
  EXPECT_EQ(p.classes_at(4, 1, 80), rep(13, '3') + rep(67, '0'));
}

TEST(ScreenMainTemplate, ListFrameJointsAndHeadings) {
  Painted p;
  // The widths add up to 80: 30 for the left panel, then 14, 13, 10 and 8 for the list columns,
  // plus five joints. That puts the vertical lines at columns 31, 46, 60, 71 and 80, which the
  // rows below rely on.
  EXPECT_EQ(p.text_at(5, 1, 80), rep(30, H) + "\xCB" + rep(14, H) + "\xCB" + rep(13, H) + "\xCB" +
                                     rep(10, H) + "\xCB" + rep(8, H) + "\xBB");
  EXPECT_EQ(p.classes_at(5, 1, 80), rep(80, '1'));
  // The first literal is wrapped in std::string because a bare literal plus the char B would be
  // pointer arithmetic.
  EXPECT_EQ(p.text_at(6, 1, 80), std::string(" Count          Total Size    ") + B +
                                     "  File Name   " + B + "    Size     " + B + "   Date   " + B +
                                     "  Time  " + B);
  EXPECT_EQ(p.classes_at(6, 1, 80), rep(30, '2') + "1" + rep(14, '2') + "1" + rep(13, '2') + "1" +
                                        rep(10, '2') + "1" + rep(8, '2') + "1");
  // Read from column 31, since the first 30 columns of this row hold the top of the counts panel.
  EXPECT_EQ(p.text_at(7, 31, 80), "\xCC" + rep(14, H) + "\xCE" + rep(13, H) + "\xCE" + rep(10, H) +
                                      "\xCE" + rep(8, H) + "\xB9");
  EXPECT_EQ(p.text_at(25, 31, 80), "\xC8" + rep(14, H) + "\xCA" + rep(13, H) + "\xCA" + rep(10, H) +
                                       "\xCA" + rep(8, H) + "\xBC");
  EXPECT_EQ(p.classes_at(25, 31, 80), rep(50, '1'));
}

TEST(ScreenMainTemplate, ListRowsWithTheHighlightOnTheFirst) {
  Painted p;
  const std::string plain_row =
      B + rep(14, ' ') + B + rep(13, ' ') + B + rep(10, ' ') + B + rep(8, ' ') + B;
  const std::string plain_classes =
      "1" + rep(14, '3') + "1" + rep(13, '3') + "1" + rep(10, '3') + "1" + rep(8, '3') + "1";
  // The highlight covers columns 32 to 79 without a break, so the inner lines at columns 46, 60
  // and 71 are blanked on this row. The two outer lines stay.
  EXPECT_EQ(p.text_at(8, 31, 80), B + rep(48, ' ') + B);
  EXPECT_EQ(p.classes_at(8, 31, 80), "1" + rep(48, '0') + "1");
  for (int row = 9; row <= 24; ++row) {
    EXPECT_EQ(p.text_at(row, 31, 80), plain_row) << row;
    EXPECT_EQ(p.classes_at(row, 31, 80), plain_classes) << row;
  }
  // Bars are numbered from 0 at row 8. Taking one away has to put the three inner lines back as
  // well as the normal class.
  p.screen.remove_list_bar(0);
  EXPECT_EQ(p.text_at(8, 31, 80), plain_row);
  EXPECT_EQ(p.classes_at(8, 31, 80), plain_classes);
  // Bar 16 is row 8 + 16 = 24, the last list row. Bar 17 would fall on row 25, the bottom line of
  // the frame, which must keep its frame class.
  p.screen.draw_list_bar(16);
  EXPECT_EQ(p.classes_at(24, 32, 79), rep(48, '0'));
  p.screen.draw_list_bar(17);  // not a list row
  EXPECT_EQ(p.classes_at(25, 31, 80), rep(50, '1'));
}

TEST(ScreenMainTemplate, HighlightHookReplacesTheFirstRowsBar) {
  Display d;
  bool called = false;
  // With a hook given, the first row is left without the built-in bar: the inner line at column 46
  // survives and the cell at column 32 has the normal attribute, here 0x0F from the default table.
  d.screen.paint_main_screen([&called] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_EQ(d.char_at(8, 46), 0xBA);
  EXPECT_EQ(d.attr_at(8, 32), 0x0F);
}

TEST(ScreenMainTemplate, CountsPanel) {
  Painted p;
  const std::string count_top = "\xC9" + rep(4, H) + "\xBB";
  const std::string count_side = B + rep(4, ' ') + B;
  const std::string count_join = "\xCC" + rep(4, H) + "\xB9";
  const std::string count_bottom = "\xC8" + rep(4, H) + "\xBC";
  const std::string size_top = "\xC9" + rep(11, H) + "\xBB";
  const std::string size_side = B + rep(11, ' ') + B;
  const std::string size_bottom = "\xC8" + rep(11, H) + "\xBC";
  // Rows 7 to 13. The six-column count box runs through all seven rows with joints, while the size
  // box closes on row 9 and a second one opens on row 11, leaving row 10 free for the longer
  // label. A full row is 6 + 8 + 13 + 3 = 30 columns.
  const std::vector<std::string> panel = {
      count_top + rep(8, ' ') + size_top + "   ",       count_side + " Files  " + size_side + "   ",
      count_join + rep(8, ' ') + size_bottom + "   ",   count_side + " Directories" + rep(12, ' '),
      count_join + rep(8, ' ') + size_top + "   ",      count_side + " Tagged " + size_side + "   ",
      count_bottom + rep(8, ' ') + size_bottom + "   ",
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(p.text_at(7 + i, 1, 30), panel[size_t(i)]) << 7 + i;
  // The letters of a label are in class 2 but the blanks around them are in class 3. The
  // std::string in the middle is needed because two literals cannot be added.
  EXPECT_EQ(p.classes_at(8, 1, 30),
            "133331" + std::string("3") + "22222" + "33" + "1" + rep(11, '3') + "1" + "333");
  EXPECT_EQ(p.classes_at(10, 1, 30), "133331" + std::string("3") + rep(11, '2') + rep(12, '3'));
  EXPECT_EQ(p.classes_at(11, 1, 30), "111111" + rep(8, '3') + rep(13, '1') + "333");
}

TEST(ScreenMainTemplate, LegendLinesAndBanner) {
  Painted p;
  EXPECT_EQ(p.text_at(14, 1, 30), rep(29, '\xC4') + " ");
  EXPECT_EQ(p.classes_at(14, 1, 30), rep(29, '1') + "3");
  const char* legend[] = {
      " F1- Help       F2- Status    ", " F3- Chg Drive  F4- Prev Dir  ",
      " F5- Chg Dir    F6- DOS Cmd   ", " F7- Srch Spec  F8- Sort      ",
      " F9- Edit      F10- Quit      ", "   SPACE BAR- Tag file        ",
      "   ESC- Abort Command         ",
  };
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(p.text_at(15 + i, 1, 30), legend[i]);
    EXPECT_EQ(p.classes_at(15 + i, 1, 30), rep(30, '3'));
  }
  EXPECT_EQ(p.text_at(22, 1, 30), rep(29, '\xC4') + " ");
  EXPECT_EQ(p.text_at(23, 1, 30), "   TARVO II Network Manager   ");
  // The notice rows are searched and not compared whole, so their spacing may change without
  // failing the test.
  EXPECT_NE(p.text_at(24, 1, 30).find("1988"), std::string::npos);
  EXPECT_NE(p.text_at(25, 1, 30).find("Branmor Systems"), std::string::npos);
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(p.classes_at(row, 1, 30), rep(30, '2'));
}

TEST(ScreenMainTemplate, DefaultTablesLookTheSameOnMonoAndColour) {
  Display colour;
  Display mono({true, -1});
  colour.screen.paint_main_screen();
  mono.screen.paint_main_screen();
  // Stops here if the second machine is not monochrome, since the comparison below would then
  // prove nothing about the two adapters.
  ASSERT_EQ(mono.screen.state().video_segment, 0xB000);
  EXPECT_EQ(
      std::memcmp(colour.screen.video_memory(), mono.screen.video_memory(), screen::kScreenBytes),
      0);
  colour.screen.prepare_status_screen();
  mono.screen.prepare_status_screen();
  EXPECT_EQ(std::memcmp(colour.screen.status_screen_cells(), mono.screen.status_screen_cells(),
                        screen::kScreenBytes),
            0);
}

TEST(ScreenMainTemplate, TablesPickedByEntryMode) {
  const screen::ColourTable mono = {0x70, 0x07, 0x07, 0x0F, 0x07};
  const screen::ColourTable colour = {0x4E, 0x1B, 0x1A, 0x1F, 0x30};
  Display d;
  d.screen.set_up_display(mono, colour);
  d.screen.paint_main_screen();
  // The default display starts in a colour mode, so the second table applies. The five cells
  // checked are one of each class, in the order 3, 4, 1, 2, 0; with the first table this cell
  // would hold 0x0F.
  EXPECT_EQ(d.attr_at(1, 1), 0x1F);
  EXPECT_EQ(d.attr_at(2, 1), 0x30);
  EXPECT_EQ(d.attr_at(3, 1), 0x1B);
  EXPECT_EQ(d.attr_at(6, 2), 0x1A);
  EXPECT_EQ(d.attr_at(4, 14), 0x4E);
}

TEST(ScreenStatusTemplate, LayoutOfThePreparedScreen) {
  Display d;
  d.screen.set_up_display(kDistinct, kDistinct);
  d.screen.prepare_status_screen();
  // Character and attribute bytes alternate here as in video memory, so cell_offset and
  // attribute_offset serve for both.
  const uint8_t* cells = d.screen.status_screen_cells();
  auto text = [cells](int row, int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += char(cells[screen::cell_offset(row, c)]);
    return s;
  };
  auto cls = [cells](int row, int column) {
    const uint8_t a = cells[screen::attribute_offset(row, column)];
    return a == 0x70 ? 0 : int(a);
  };
  EXPECT_EQ(text(1, 1, 80), "\xC9" + rep(78, H) + "\xBB");
  EXPECT_EQ(text(22, 1, 80), "\xC8" + rep(78, H) + "\xBC");
  EXPECT_EQ(text(12, 1, 1), std::string(1, B));
  EXPECT_EQ(text(12, 80, 80), std::string(1, B));
  EXPECT_EQ(text(25, 1, 80), rep(80, ' '));
  // Fields in the highlight class, frames and labels around them.
  for (int c = 19; c <= 44; ++c) EXPECT_EQ(cls(3, c), 0) << c;
  for (int c = 54; c <= 63; ++c) EXPECT_EQ(cls(3, c), 0) << c;
  for (int c = 4; c <= 15; ++c) EXPECT_EQ(cls(8, c), 0) << c;
  // Six fields of four columns start five columns apart, which leaves one column in the normal
  // class between neighbours. Column 17, before the first field, is not checked.
  for (int first : {18, 23, 28, 33, 38, 43}) {
    for (int c = first; c < first + 4; ++c) EXPECT_EQ(cls(8, c), 0) << c;
    if (first > 18) {
      EXPECT_EQ(cls(8, first - 1), 3) << first;
    }
  }
  // The startup drive field. The letter goes into its middle column, 62.
  for (int c = 61; c <= 63; ++c) EXPECT_EQ(cls(8, c), 0);
  for (int c = 16; c <= 26; ++c) EXPECT_EQ(cls(16, c), 0);
  for (int c = 40; c <= 65; ++c) EXPECT_EQ(cls(16, c), 0);
  for (int c : {10, 11, 12, 21, 22, 23, 34, 35, 36}) EXPECT_EQ(cls(20, c), 0) << c;
  EXPECT_EQ(cls(1, 1), 1);
  EXPECT_EQ(text(7, 13, 38), "Files Selected for Display");
  EXPECT_EQ(cls(7, 13), 2);
  EXPECT_EQ(text(7, 52, 72), "Current Startup Drive");
  // 6 + 32 + 6 = 44 columns, from 19 to 62, which leaves 18 free on either side.
  EXPECT_EQ(text(11, 19, 62), rep(6, '\x10') + "    TARVO II NETWORK MANAGER    " + rep(6, '\x11'));
  EXPECT_EQ(cls(11, 19), 2);
  EXPECT_NE(text(12, 2, 79).find("1988"), std::string::npos);
  EXPECT_NE(text(12, 2, 79).find("Branmor Systems"), std::string::npos);
  EXPECT_NE(text(15, 2, 79).find("Sort Sequence"), std::string::npos);
  EXPECT_NE(text(15, 2, 79).find("Drives Available"), std::string::npos);
  const std::string locks = text(19, 2, 79);
  for (const char* label : {"Caps Lock", "Num Lock", "Scroll Lock", "Ram Memory"}) {
    EXPECT_NE(locks.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(text(20, 45, 73), "Installed:     K  Free:     K");
  // Each value has four columns directly before its K, with one blank left after the colon: 56 to
  // 59 and 69 to 72.
  EXPECT_EQ(text(20, 56, 59), "    ");  // the memory values go here
  EXPECT_EQ(text(20, 69, 72), "    ");
  for (int c = 45; c <= 73; ++c) EXPECT_EQ(cls(20, c), 0) << c;
  EXPECT_EQ(text(23, 31, 50), "System Status Screen");
  EXPECT_EQ(text(24, 21, 60), "(press any key to return to main screen)");
  EXPECT_EQ(cls(24, 21), 2);
  EXPECT_EQ(text(24, 61, 61), " ");
}

TEST(ScreenStatusTemplate, StartupDriveAndShowingTheScreen) {
  Display d;
  d.screen.set_up_display(kDistinct, kDistinct);
  d.screen.paint_main_screen();
  d.screen.prepare_status_screen();
  d.screen.prepare_status_screen();  // converted once only
  d.screen.set_status_startup_drive('C');
  const uint8_t* cells = d.screen.status_screen_cells();
  EXPECT_EQ(cells[screen::cell_offset(8, 62)], 'C');
  // After two prepare calls the attribute bytes must still be values from the table, 0x70 for
  // class 0 here and 0x02 for the class 2 label below.
  EXPECT_EQ(cells[screen::attribute_offset(8, 62)], 0x70);
  EXPECT_EQ(cells[screen::attribute_offset(7, 52)], 0x02);

  std::vector<uint8_t> main(d.screen.video_memory(), d.screen.video_memory() + 4000);
  // The test makes no save_screen call of its own, so showing the status screen must itself keep
  // the main screen for restore_screen to bring back.
  d.screen.show_status_screen();
  EXPECT_EQ(std::memcmp(d.screen.video_memory(), cells, 4000), 0);
  EXPECT_TRUE(d.machine->video().view().enabled);
  d.screen.restore_screen();
  EXPECT_EQ(std::memcmp(d.screen.video_memory(), main.data(), 4000), 0);
}

TEST(ScreenSaveAreas, WholeScreenAndListPictures) {
  Painted p;
  std::vector<uint8_t> painted(p.screen.video_memory(), p.screen.video_memory() + 4000);
  p.screen.save_list_area(0);
  p.screen.save_list_area(1);
  p.screen.save_screen();
  EXPECT_EQ(std::memcmp(p.screen.screen_save_area(), painted.data(), 4000), 0);

  // Fourteen characters from column 33 reach column 46, so the text also overwrites an inner frame
  // line. Restoring picture 0 must bring back 13 blanks and that line.
  p.screen.write_text("SOMETHING ELSE", screen::cell_offset(10, 33));
  p.screen.write_text("MENU", screen::cell_offset(1, 1));
  // Picture 1 now holds the changed rows while picture 0 still holds the painted ones, which shows
  // that the two do not share storage.
  p.screen.save_list_area(1);
  p.screen.restore_list_area(0);
  EXPECT_EQ(p.text_at(10, 33, 46), rep(13, ' ') + B);
  EXPECT_EQ(p.text_at(1, 1, 4), "MENU");  // rows 1 to 3 are not part of the picture
  p.screen.restore_list_area(1);
  EXPECT_EQ(p.text_at(10, 33, 46), "SOMETHING ELSE");
  // A picture starts at row 4, so the 3 * 160 = 480 bytes of rows 1 to 3 come off a screen offset:
  // 1504 - 480 = 1024 for this cell.
  EXPECT_EQ(p.screen.saved_picture(1)[screen::cell_offset(10, 33) - 480], 'S');
  p.screen.restore_screen();
  EXPECT_EQ(std::memcmp(p.screen.video_memory(), painted.data(), 4000), 0);
  EXPECT_TRUE(p.machine->video().view().enabled);
  p.screen.blank_display();
  p.screen.save_list_area(0, false);
  EXPECT_FALSE(p.machine->video().view().enabled);  // left to the caller to switch on
  p.screen.unblank_display();

  // Painting again after the template's storage became the save area paints the template.
  p.screen.write_text("XYZ", screen::cell_offset(1, 1));
  p.screen.save_screen();
  p.screen.paint_main_screen();
  EXPECT_EQ(std::memcmp(p.screen.video_memory(), painted.data(), 4000), 0);
}

TEST(ScreenSaveAreas, RestoreBeforeAnySaveGivesACleanScreen) {
  Display d;
  d.screen.write_text("junk", screen::cell_offset(12, 40));
  d.screen.restore_screen();
  // With nothing saved, the restored screen is blank in the normal class of the default table, and
  // not whatever was displayed before.
  EXPECT_EQ(d.text_at(12, 40, 43), "    ");
  EXPECT_EQ(d.attr_at(12, 40), 0x0F);
}

TEST(ScreenBoxes, DrawBoxSizes) {
  struct Case {
    int top, left, bottom, right;
    bool drawn;
  } cases[] = {
      {7, 12, 9, 20, true},     // one inner row
      {7, 12, 8, 20, false},    // rows 1 apart
      {7, 12, 19, 14, true},    // one inner column
      {7, 12, 19, 13, false},   // columns 1 apart
      {1, 1, 25, 80, true},     // the whole screen
      {20, 70, 26, 81, false},  // off the screen
  };
  for (const auto& c : cases) {
    Display d;
    // A value that no class of the default table has, so the check after draw_box shows that class
    // 1 is selected even when the box is refused.
    d.screen.set_attribute(0x5A);
    d.screen.draw_box(c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(d.screen.state().attribute, 0x07);  // class 1
    if (!c.drawn) {
      EXPECT_EQ(d.char_at(c.top, c.left), ' ');
      continue;
    }
    // Columns 12 to 20 leave 20 - 12 - 1 = 7 inner columns. A box needs at least one inner row and
    // one inner column, so its edges must be 2 or more apart.
    const int inner = c.right - c.left - 1;
    EXPECT_EQ(d.text_at(c.top, c.left, c.right), "\xC9" + rep(inner, H) + "\xBB");
    for (int row = c.top + 1; row < c.bottom; ++row) {
      EXPECT_EQ(d.text_at(row, c.left, c.right), B + rep(inner, ' ') + B);
    }
    EXPECT_EQ(d.text_at(c.bottom, c.left, c.right), "\xC8" + rep(inner, H) + "\xBC");
  }
}

TEST(ScreenBoxes, TitleAndCentredText) {
  Painted p;
  p.screen.set_text_window(7, 12, 19, 69);
  p.screen.clear_text_window();
  p.screen.draw_box(7, 12, 19, 69);
  // The window moves one cell inside the box, to 11 rows of 56 columns. draw_title draws its
  // dividing line one column beyond the window on each side, so the box lines must lie exactly
  // there for the joints to meet them.
  p.screen.set_text_window(8, 13, 18, 68);
  p.screen.draw_title("F3 - Change Disk Drive");
  // The title starts at window column 28 - 22 / 2 = 17, half the window width less half the text
  // length, so 16 blanks come before it and 18 after.
  EXPECT_EQ(p.text_at(8, 13, 68), rep(16, ' ') + "F3 - Change Disk Drive" + rep(18, ' '));
  EXPECT_EQ(p.classes_at(8, 13, 68), rep(56, '3'));
  EXPECT_EQ(p.text_at(9, 12, 69), "\xCC" + rep(56, H) + "\xB9");
  EXPECT_EQ(p.classes_at(9, 12, 69), rep(58, '1'));

  // A 21-character text in the 56-column window starts at window column 18.
  p.screen.centre_text(4, "No Files In Directory");
  // Window row 4 is screen row 8 + 4 - 1 = 11. The odd length is halved downwards: 28 - 21 / 2 =
  // 18.
  EXPECT_EQ(p.text_at(11, 13 + 17, 13 + 17 + 20), "No Files In Directory");
  EXPECT_EQ(p.char_at(11, 13 + 16), ' ');
  p.screen.centre_text(5, "Press F10 again to quit, or RETURN for options");
  EXPECT_EQ(p.text_at(12, 13 + 4, 13 + 4 + 45), "Press F10 again to quit, or RETURN for options");
  // Wider than the window: cut at its edges.
  p.screen.centre_text(6, std::string(60, 'W').c_str());
  // All the letters are the same, so this shows that the window is filled edge to edge but not
  // which characters were cut. The box line at column 69 must survive.
  EXPECT_EQ(p.text_at(13, 13, 68), rep(56, 'W'));
  EXPECT_EQ(p.char_at(13, 69), 0xBA);
}

}  // namespace

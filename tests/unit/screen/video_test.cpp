// Direct video access, the text window and the keyboard routines of the screen layer.
#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/keys.h"
#include "support/screen_test_support.h"

namespace {

using screen::cell_offset;
using screen::ColourClass;
using screen_test::Display;
using screen_test::MachineSpec;

// Every read of the status port flips its retrace bit, and a synchronised store ends its wait
// on a read that saw the bit set. So after a read that saw the bit clear, the next read sees it
// clear again only if synchronised stores happened in between.
struct RetraceProbe {
  // Leaves the port just after a read that saw the bit clear, the starting point that waited()
  // relies on. The port comes from the screen's state, so the probe fits either adapter.
  explicit RetraceProbe(Display& d) : d(d), port(d.screen.state().status_port) {
    // Since each read flips the bit, this ends after two reads at the latest.
    while (d.machine->in8(port) & 1) {
    }
  }
  // Without a wait in between, this read finds the bit set and the answer is false. After a
  // synchronised store, whose last read saw it set, this one finds it clear. The read flips the
  // bit too, so ask only once per probe.
  bool waited() { return (d.machine->in8(port) & 1) == 0; }
  Display& d;
  uint16_t port;
};

// Set-up takes both colour tables and keeps the one that fits the adapter. The 40-column modes 0
// and 1 are switched to 3, while the 80-column modes 2, 3 and 7 are left as they are.
TEST(ScreenSetUp, ColourAndMonochromeAdapters) {
  const screen::ColourTable mono = {0x70, 0x01, 0x02, 0x0F, 0x04};
  const screen::ColourTable colour = {0x1E, 0x13, 0x1B, 0x1F, 0x30};
  struct Case {
    MachineSpec spec;
    // The mode found at the start is kept apart from the mode then set, because reset_at_exit has
    // to go back to it: a machine found in mode 1 runs in 3 and still remembers 1.
    uint8_t entry_mode, mode_after;
    // The other two ports follow from the mode control port: 3D8h gives 3D9h for colour select and
    // 3DAh for status, 3B8h gives 3B9h and 3BAh.
    uint16_t segment, mode_control;
    screen::ColourTable table;
  } cases[] = {
      {{false, -1}, 3, 3, 0xB800, 0x3D8, colour}, {{true, -1}, 7, 7, 0xB000, 0x3B8, mono},
      {{false, 1}, 1, 3, 0xB800, 0x3D8, colour},  {{false, 0}, 0, 3, 0xB800, 0x3D8, colour},
      {{false, 2}, 2, 2, 0xB800, 0x3D8, colour},
  };
  for (const auto& c : cases) {
    auto machine = screen_test::make_machine(c.spec);
    screen::Screen s(*machine);
    s.set_up_display(mono, colour);
    const auto& st = s.state();
    EXPECT_EQ(st.entry_mode, c.entry_mode);
    EXPECT_EQ(machine->video().mode(), c.mode_after);
    EXPECT_EQ(st.video_segment, c.segment);
    EXPECT_EQ(st.mode_control_port, c.mode_control);
    EXPECT_EQ(st.colour_select_port, c.mode_control + 1);
    EXPECT_EQ(st.status_port, c.mode_control + 2);
    EXPECT_EQ(st.colour_class, c.table);
    EXPECT_EQ(st.columns, 80);
    EXPECT_EQ(st.window, screen::kFullScreen);
  }
}

// The exit reset returns to the entry mode and clears the entire screen to 07h, whatever was
// written before. Checking both row 1, column 1 and row 25, column 80 shows that the clearing
// reaches from corner to corner.
TEST(ScreenSetUp, ExitResetGivesBackFortyColumnMode) {
  Display d({false, 1});
  d.screen.fill_cells(cell_offset(5, 5), 'X', 3);
  d.screen.set_text_window(7, 12, 15, 69);
  d.screen.reset_at_exit();
  EXPECT_EQ(d.machine->video().mode(), 1);
  Display colour;
  colour.screen.use_class(ColourClass::kHighlight);
  colour.screen.write_string("text");
  colour.screen.reset_at_exit();
  EXPECT_EQ(colour.machine->video().mode(), 3);
  EXPECT_EQ(colour.char_at(1, 1), ' ');
  EXPECT_EQ(colour.attr_at(1, 1), 0x07);
  EXPECT_EQ(colour.attr_at(25, 80), 0x07);
  EXPECT_EQ(colour.screen.state().attribute, 0x07);
  EXPECT_TRUE(colour.machine->video().view().cursor_visible);
}

// Reading the mode also sets the current attribute: 07h in the text modes 2, 3 and 7, and 0 in the
// graphics modes 4 and 6.
TEST(ScreenVideo, ReadVideoModeSetsTheTextAttribute) {
  struct Case {
    int mode;
    uint8_t attribute;
  } cases[] = {{3, 0x07}, {7, 0x07}, {2, 0x07}, {4, 0x00}, {6, 0x00}};
  for (const auto& c : cases) {
    auto machine = screen_test::make_machine({c.mode == 7, c.mode});
    screen::Screen s(*machine);
    // A value that no case expects, so an attribute left unset by read_video_mode would show.
    s.set_attribute(0x5A);
    EXPECT_EQ(s.read_video_mode(), c.mode);
    EXPECT_EQ(s.state().attribute, c.attribute) << c.mode;
  }
}

// A count of 0 writes up to the NUL; any other count here is taken literally, NULs included.
TEST(ScreenVideo, WriteTextCountsStopAtNulOrCopyExactly) {
  Display d;
  const uint16_t at = cell_offset(10, 1);
  // Cells are two bytes, character first, so a fill that starts one byte later runs over
  // attributes instead of characters.
  d.screen.fill_cells(uint16_t(at + 1), 0x1E, 10);
  d.screen.fill_cells(at, '.', 10);
  const char text[] = "ABC\0XY";
  d.screen.write_text(text, at, 0);
  EXPECT_EQ(d.text_at(10, 1, 6), "ABC...");
  // Six cells take A, B, C, the NUL, X and Y. The seventh keeps its dot, which shows that the
  // count is not exceeded.
  d.screen.write_text(text, at, 6);
  EXPECT_EQ(d.char_at(10, 4), 0);  // the NUL is an empty cell
  EXPECT_EQ(d.text_at(10, 5, 7), "XY.");
  EXPECT_EQ(d.attr_at(10, 4), 0x1E);  // attributes are not touched
}

// The same routine fills either half of a cell, depending on the parity of the offset. Four
// characters go to columns 10 to 13 and two attributes to 11 and 12, so the outer two keep 07h.
TEST(ScreenVideo, FillCellsFillsCharactersOrAttributes) {
  Display d;
  d.screen.fill_cells(cell_offset(3, 10), 'Z', 4);
  d.screen.fill_cells(screen::attribute_offset(3, 11), 0x4F, 2);
  EXPECT_EQ(d.text_at(3, 9, 14), " ZZZZ ");
  EXPECT_EQ(d.attr_at(3, 10), 0x07);
  EXPECT_EQ(d.attr_at(3, 11), 0x4F);
  EXPECT_EQ(d.attr_at(3, 12), 0x4F);
  EXPECT_EQ(d.attr_at(3, 13), 0x07);
}

// Rows and columns count from 1 inside the window, and the two directions overflow differently: a
// row below the window goes back to its first row, a column beyond it stops at the last one. In
// this window of 11 rows by 56 columns, (12, 99) lands on row 8, column 68.
TEST(ScreenVideo, GoToClampsToTheTextWindow) {
  Display d;
  d.screen.set_text_window(8, 13, 18, 68);
  struct Case {
    int row, column, abs_row, abs_column;
  } cases[] = {
      {1, 1, 8, 13},  {5, 5, 12, 17},  {11, 56, 18, 68}, {12, 1, 8, 13},
      {40, 3, 8, 15}, {3, 57, 10, 68}, {3, 200, 10, 68}, {12, 99, 8, 68},
  };
  for (const auto& c : cases) {
    d.screen.go_to(c.row, c.column);
    // output_position is a byte offset into video memory and is checked along with the BIOS
    // cursor, because go_to has to move both together.
    EXPECT_EQ(d.screen.state().output_position, cell_offset(c.abs_row, c.abs_column))
        << c.row << "," << c.column;
    const auto view = d.machine->video().view();
    EXPECT_EQ(view.cursor_row, c.abs_row - 1);
    EXPECT_EQ(view.cursor_col, c.abs_column - 1);
  }
}

// While initialising is set, go_to moves only the output position. The cursor stays where the
// first call put it, row 3 and column 4, which the view counts from 0 as 2 and 3.
TEST(ScreenVideo, GoToLeavesTheCursorAloneWhileInitialising) {
  Display d;
  d.screen.go_to(3, 4);
  d.screen.state().initialising = true;
  d.screen.go_to(20, 70);
  EXPECT_EQ(d.screen.state().output_position, cell_offset(20, 70));
  EXPECT_EQ(d.machine->video().view().cursor_row, 2);
  EXPECT_EQ(d.machine->video().view().cursor_col, 3);
}

TEST(ScreenVideo, PutCharacterControlCodes) {
  Display d;
  d.screen.set_attribute(0x1F);
  // A marker under the output position, to show that an ignored code stores nothing. The last
  // column also makes an unwanted step forward visible as a change of row.
  d.screen.fill_cells(cell_offset(5, 80), 0xBB, 1);
  d.screen.go_to(5, 80);
  const uint16_t last_column = d.screen.state().output_position;
  for (uint8_t ignored : {0x00, 0x01, 0x07, 0x09}) {
    d.screen.put_character(ignored);
    EXPECT_EQ(d.screen.state().output_position, last_column) << int(ignored);
  }
  EXPECT_EQ(d.char_at(5, 80), 0xBB);  // nothing was stored
  // A line feed also returns to column 1, so no carriage return is needed.
  d.screen.put_character(0x0A);
  EXPECT_EQ(d.screen.state().output_position, cell_offset(6, 1));
  d.screen.put_character('Q');
  EXPECT_EQ(d.char_at(6, 1), 'Q');
  EXPECT_EQ(d.attr_at(6, 1), 0x1F);
  // Q moved the position to column 2, and the backspace takes it back by one cell.
  d.screen.put_character(0x08);
  EXPECT_EQ(d.screen.state().output_position, cell_offset(6, 1));
  d.screen.put_character(0x0D);  // above 0Ah: shown like any character
  EXPECT_EQ(d.char_at(6, 1), 0x0D);
  d.screen.go_to(6, 10);
  // The text after the line feed begins in column 1 of row 7, not under the a in column 10.
  d.screen.write_string("ab\ncd");
  EXPECT_EQ(d.text_at(6, 10, 11), "ab");
  EXPECT_EQ(d.text_at(7, 1, 2), "cd");
}

// Both routines write in the table's normal colour, here 1Eh, and put the caller's attribute back
// afterwards. If they did not, the 4Ch set before would be lost for later output.
TEST(ScreenVideo, NormalStringAndEchoKeepTheCurrentAttribute) {
  screen::ColourTable colours = {0x70, 0x01, 0x02, 0x1E, 0x04};
  auto machine = screen_test::make_machine();
  screen::Screen s(*machine);
  s.set_up_display(colours, colours);
  s.set_attribute(0x4C);
  s.go_to(1, 1);
  s.write_normal_string("hi");
  s.echo_character('!');
  EXPECT_EQ(s.state().attribute, 0x4C);
  EXPECT_EQ(*s.video_memory(screen::attribute_offset(1, 1)), 0x1E);
  EXPECT_EQ(*s.video_memory(screen::attribute_offset(1, 3)), 0x1E);
  EXPECT_EQ(*s.video_memory(screen::cell_offset(1, 3)), '!');
}

// Clearing fills just the window with blanks in the normal colour, makes that colour current and
// moves the output position to the window's first cell.
TEST(ScreenVideo, ClearAndBlankTextWindow) {
  screen::ColourTable colours = {0x70, 0x01, 0x02, 0x1E, 0x04};
  auto machine = screen_test::make_machine();
  screen::Screen s(*machine);
  s.set_up_display(colours, colours);
  // Three full rows of x, one more than the window has, so that the cells to its left and below it
  // can show whether the clearing stayed inside.
  s.fill_cells(cell_offset(8, 1), 'x', 80 * 3);
  s.set_text_window(8, 13, 9, 68);
  s.clear_text_window();
  EXPECT_EQ(s.state().attribute, 0x1E);
  EXPECT_EQ(s.state().output_position, cell_offset(8, 13));
  EXPECT_EQ(*s.video_memory(cell_offset(8, 13)), ' ');
  EXPECT_EQ(*s.video_memory(screen::attribute_offset(9, 68)), 0x1E);
  EXPECT_EQ(*s.video_memory(cell_offset(8, 12)), 'x');
  EXPECT_EQ(*s.video_memory(cell_offset(10, 13)), 'x');
  // Blanking uses the normal background for the foreground as well: 1Eh has background 1, which
  // gives 11h, so anything written with it cannot be seen.
  s.blank_text_window();
  EXPECT_EQ(s.state().attribute, 0x11);  // blue on blue
  EXPECT_EQ(*s.video_memory(screen::attribute_offset(8, 40)), 0x11);
}

TEST(ScreenVideo, ScrollWindowFillsWithTheCurrentAttribute) {
  Display d;
  // A marker in the column just left of the window, which the scroll must not move.
  d.screen.fill_cells(cell_offset(8, 31), 0xBA, 1);
  d.screen.fill_cells(cell_offset(8, 32), 'A', 14);
  d.screen.fill_cells(cell_offset(9, 32), 'B', 14);
  d.screen.set_text_window(8, 32, 24, 45);
  d.screen.set_attribute(0x2A);
  // Row 9 moves to row 8, and the freed row 24 is filled with blanks in the attribute 2Ah set just
  // before.
  d.screen.scroll_window_up(1);
  EXPECT_EQ(d.char_at(8, 32), 'B');
  EXPECT_EQ(d.char_at(24, 45), ' ');
  EXPECT_EQ(d.attr_at(24, 45), 0x2A);
  EXPECT_EQ(d.char_at(8, 31), 0xBA);
}

// Each probe lives in a block of its own, so that it starts from a known state of the retrace bit
// after the store before it.
TEST(ScreenVideo, ColourAdapterWaitsForRetraceAndBlanks) {
  Display d;
  {
    RetraceProbe probe(d);
    d.screen.fill_cells(cell_offset(1, 1), 'a', 1);
    EXPECT_TRUE(probe.waited());
  }
  {
    RetraceProbe probe(d);
    d.screen.write_text("b", cell_offset(1, 1));
    EXPECT_TRUE(probe.waited());
  }
  {
    RetraceProbe probe(d);
    uint8_t row[160];
    d.screen.copy_cells(d.screen.video_memory(), row, 80);
    EXPECT_TRUE(probe.waited());
  }
  d.screen.blank_display();
  EXPECT_FALSE(d.machine->video().view().enabled);
  d.screen.unblank_display();
  EXPECT_TRUE(d.machine->video().view().enabled);
}

// Each byte stored on the colour adapter waits for a retrace of its own: after the first wait,
// every further one reads the status port twice (the bit clear, then set). Monochrome fills and
// text wait for none; copies of whole cells wait on either adapter.
TEST(ScreenVideo, EveryStoredByteWaitsForItsOwnRetrace) {
  struct Case {
    bool mono;
    const char* what;
    // A plain function pointer is enough, as none of the lambdas captures anything.
    void (*store)(screen::Screen&);
    // Waits expected for the whole store: one for each byte of text or fill, but one for each
    // two-byte cell when copying, so ten cells make 10 and not 20.
    uint32_t waits;
  } cases[] = {
      {false, "fill", [](screen::Screen& s) { s.fill_cells(cell_offset(3, 5), 'x', 14); }, 14},
      {false, "text", [](screen::Screen& s) { s.write_text("NAME.EXT", cell_offset(3, 5)); }, 8},
      {false, "counted text",
       [](screen::Screen& s) { s.write_text("NAME    .EXT  ", cell_offset(3, 5), 14); }, 14},
      {false, "attributes",
       [](screen::Screen& s) { s.fill_cells(screen::attribute_offset(3, 5), 0x1E, 14); }, 14},
      {false, "cells",
       [](screen::Screen& s) {
         uint8_t row[20] = {};
         s.copy_cells(row, s.video_memory(cell_offset(3, 5)), 10);
       },
       10},
      {true, "fill", [](screen::Screen& s) { s.fill_cells(cell_offset(3, 5), 'x', 14); }, 0},
      {true, "text", [](screen::Screen& s) { s.write_text("NAME.EXT", cell_offset(3, 5)); }, 0},
      {true, "cells",
       [](screen::Screen& s) {
         uint8_t row[20] = {};
         s.copy_cells(row, s.video_memory(cell_offset(3, 5)), 10);
       },
       10},
  };
  for (const Case& c : cases) {
    Display d({c.mono, -1});
    d.screen.fill_cells(cell_offset(1, 1), 'a', 1);
    // These two stores bring the retrace bit to the state that a finished wait leaves, so the
    // counted store costs exactly two reads for each wait. On monochrome the fill waits for
    // nothing, and it is the copy of one cell that does this.
    d.screen.copy_cells(d.screen.video_memory(), d.screen.video_memory(2), 1);
    const pc::Video& video = d.machine->video();
    const uint32_t before = video.status_reads();
    c.store(d.screen);
    // Fourteen waits on the colour adapter must show as 28 reads. A wait shared by several bytes
    // would give fewer.
    EXPECT_EQ(video.status_reads() - before, 2 * c.waits) << (c.mono ? "mono " : "") << c.what;
  }
}

// A run of stores that passes the end of the video segment goes on at its start.
TEST(ScreenVideo, StoresWrapInsideTheVideoSegment) {
  // Both adapters are run because their stores differ: one waits for the retrace, the other does
  // not, and the wrap must hold for each.
  for (const bool mono : {false, true}) {
    Display d({mono, -1});
    const uint16_t segment = d.screen.state().video_segment;
    // Three cells from FFFCh lie at FFFCh, FFFEh and, past the end, 0000h. The text then starts at
    // FFFEh, so its x and y replace the last two and y lands at the start of the segment.
    d.screen.fill_cells(0xFFFC, 'w', 3);
    d.screen.write_text("xy", 0xFFFE);
    pc::Memory& memory = d.machine->memory();
    EXPECT_EQ(*memory.at(segment, 0xFFFC), 'w');
    EXPECT_EQ(*memory.at(segment, 0xFFFE), 'x');
    EXPECT_EQ(*memory.at(segment, 0x0000), 'y');
    EXPECT_EQ(*memory.at(segment, 0x0002), ' ');  // the cell after the run is untouched
  }
}

// Neither fills nor text touch the retrace bit on this adapter, and blank_display leaves the
// picture on. save_screen must not switch it off either.
TEST(ScreenVideo, MonochromeWritesAtFullSpeedAndNeverBlanks) {
  Display d({true, -1});
  ASSERT_EQ(d.screen.state().video_segment, 0xB000);
  {
    RetraceProbe probe(d);
    d.screen.fill_cells(cell_offset(1, 1), 'a', 5);
    d.screen.write_text("mono", cell_offset(2, 1));
    EXPECT_FALSE(probe.waited());
  }
  EXPECT_EQ(*d.machine->memory().at(0xB000, 0), 'a');
  EXPECT_EQ(*d.machine->memory().at(0xB000, cell_offset(2, 4)), 'o');
  {
    RetraceProbe probe(d);
    uint8_t row[160];
    d.screen.copy_cells(d.screen.video_memory(), row, 80);
    EXPECT_TRUE(probe.waited());  // copying cells always waits
  }
  d.screen.blank_display();
  EXPECT_TRUE(d.machine->video().view().enabled);
  d.screen.save_screen();
  EXPECT_TRUE(d.machine->video().view().enabled);
}

TEST(ScreenVideo, CopyCellsAndBlockCopy) {
  Display d;
  d.screen.write_text("ROW ONE", cell_offset(1, 1));
  // Eighty cells of two bytes, character and attribute, make one row of 160 bytes.
  uint8_t saved[160];
  d.screen.copy_cells(d.screen.video_memory(), saved, 80);
  // The row is emptied first; otherwise the check after copying back would succeed even if nothing
  // had been copied.
  d.screen.fill_cells(0, ' ', 80);
  d.screen.copy_cells(saved, d.screen.video_memory(), 80);
  EXPECT_EQ(d.text_at(1, 1, 7), "ROW ONE");

  // Far copies between video memory and another segment, and overlapping block copies.
  const pc::FarPtr work{0x2000, 0};
  d.screen.copy_cells(d.screen.video_address(), work, 80);
  EXPECT_EQ(*d.machine->memory().at(0x2000, 0), 'R');
  d.screen.block_copy(14, d.screen.video_address(0), d.screen.video_address(2));
  // The count is in bytes, so 14 moves seven cells one place to the right. The areas overlap, yet
  // each source byte arrives unchanged, and the first R stays in its old cell as well.
  EXPECT_EQ(d.text_at(1, 1, 8), "RROW ONE");
  d.screen.block_copy(14, d.screen.video_address(2), d.screen.video_address(0));
  EXPECT_EQ(d.text_at(1, 1, 7), "ROW ONE");
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  d.screen.block_copy(4, bytes, bytes + 2);
  // Copying bytes front to back would read places already overwritten and give 1 2 1 2 1 2. The
  // expected 1 2 1 2 3 4 shows that overlap is handled.
  EXPECT_EQ(std::string(bytes, bytes + 6), std::string("\1\2\1\2\3\4"));
}

TEST(ScreenVideo, CursorShapes) {
  struct Case {
    bool mono;
    screen::CursorShape shape;
    uint16_t type;
  } cases[] = {
      {false, screen::CursorShape::kHidden, 0x2C0C},
      {false, screen::CursorShape::kUnderline, 0x0607},
      {false, screen::CursorShape::kBlock, 0x0107},
      {true, screen::CursorShape::kUnderline, 0x0B0C},
      {true, screen::CursorShape::kBlock, 0x010C},
  };
  for (const auto& c : cases) {
    Display d({c.mono, -1});
    // Keeps go_to from moving the cursor, so that a cursor found at row 12, column 34 must have
    // been put there by cursor_shape.
    d.screen.state().initialising = true;
    d.screen.go_to(12, 34);
    d.screen.cursor_shape(c.shape);
    EXPECT_EQ(d.machine->memory().read16(pc::addr::kBiosDataSeg, pc::addr::kCursorType), c.type);
    if (c.shape == screen::CursorShape::kUnderline) {
      EXPECT_EQ(d.machine->video().view().cursor_row, 11);
      EXPECT_EQ(d.machine->video().view().cursor_col, 33);
    }
  }
}

// The border is taken from the background half of the normal attribute without its top bit: 9Eh
// has 9 there, and 1 is left.
TEST(ScreenVideo, BorderTakesTheNormalBackground) {
  screen::ColourTable colours = {0x70, 0x01, 0x02, 0x9E, 0x04};
  auto machine = screen_test::make_machine();
  screen::Screen s(*machine);
  s.set_up_display(colours, colours);
  s.set_border_colour();
  EXPECT_EQ(machine->video().border(), 0x01);
  s.set_border_black();
  EXPECT_EQ(machine->video().border(), 0x00);
}

TEST(ScreenKeyboard, PauseAndFlush) {
  Display d;
  // With an argument of 9 and no key waiting, pause reports false as well.
  EXPECT_FALSE(d.screen.pause(9));
  const uint64_t start = d.machine->timer().elapsed_ms();
  EXPECT_FALSE(d.screen.pause(1));
  // With no key, pause(1) goes through 899 passes of kPausePassMs each, measured on the machine's
  // own timer.
  EXPECT_EQ(d.machine->timer().elapsed_ms() - start, 899u * screen::kPausePassMs);

  // Set to 0 so that the FFh found afterwards must come from pause.
  d.screen.keys().last_key = 0;
  ASSERT_TRUE(d.machine->keyboard().push(0x1C0D));
  const uint64_t before = d.machine->timer().elapsed_ms();
  EXPECT_TRUE(d.screen.pause(1));
  // A key that is already waiting ends the pause within a single pass.
  EXPECT_LE(d.machine->timer().elapsed_ms() - before, uint64_t(screen::kPausePassMs));
  EXPECT_EQ(d.screen.keys().last_key, 0xFF);
  uint16_t code = 0;
  EXPECT_TRUE(d.machine->key_waiting(code));  // the key stays for the caller
  EXPECT_EQ(code, 0x1C0D);

  ASSERT_TRUE(d.machine->keyboard().push(0x011B));
  d.screen.flush_keyboard();
  // Unlike pause, which leaves the key in the buffer, the flush takes it out.
  EXPECT_FALSE(d.machine->key_waiting(code));
}

// A low byte other than 0 is an ordinary character, whatever the scan code. With a low byte of 0
// the scan code becomes the key and the second member is true: 3B00h gives 3Bh. Alt-F7, 6E00h, is
// the exception and turns into a plain 1Bh.
TEST(ScreenKeys, BiosKeysBecomeKeyCodes) {
  struct Case {
    // The BIOS form: scan code in the high byte, ASCII code in the low one.
    uint16_t bios;
    screen::Key key;
  } cases[] = {
      {0x6E00, {0x1B, false}},  // Alt-F7 reads as ESC
      {0x0000, {0x00, true}},   // Ctrl-Break
      {0x3B00, {0x3B, true}},   // F1
      {0x5100, {0x51, true}},   // PgDn
      {0x1E61, {'a', false}},   // the key reader upper-cases later
      {0x011B, {0x1B, false}},  // ESC
      {0x0E7F, {0x7F, false}},  // Ctrl-Backspace
      {0x1C0D, {0x0D, false}},
      {0x71E0, {0xE0, false}},  // an ASCII code with any scan code is ordinary
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screen::key_from_bios(c.bios), c.key) << std::hex << c.bios;
  }
}

TEST(ScreenKeys, AltKeyTableNamesLettersThenDigits) {
  EXPECT_EQ(screen::alt_key_character_of_scan(0x1E), 'A');
  EXPECT_EQ(screen::alt_key_character_of_scan(0x2C), 'Z');
  EXPECT_EQ(screen::alt_key_character_of_scan(0x32), 'M');
  EXPECT_EQ(screen::alt_key_character_of_scan(0x78), '1');
  EXPECT_EQ(screen::alt_key_character_of_scan(0x80), '9');
  EXPECT_EQ(screen::alt_key_character_of_scan(0x81), '0');
  // The answer 0 means that the scan code belongs to no Alt letter or digit; 3Bh is F1.
  EXPECT_EQ(screen::alt_key_character_of_scan(0x3B), 0);
  std::string all;
  // Walks the table by index. The digits run from 1 to 9 with 0 at the end, as on the keyboard,
  // and not in the order of their character codes.
  for (int i = 0; i < screen::kAltKeyCount; ++i) all += screen::alt_key_character(i);
  EXPECT_EQ(all, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
  // The whole table, as the keyboard gives Alt-A to Alt-Z, Alt-1 to Alt-9 and Alt-0.
  constexpr std::array<uint8_t, screen::kAltKeyCount> kTable = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
      0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
      0x15, 0x2C, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81,
  };
  // Compares every entry, since the scan code lookups above try only a few of them.
  EXPECT_EQ(screen::kAltKeyTable, kTable);
}

}  // namespace

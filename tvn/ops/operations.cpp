// The operation screen and its progress column, the current File entry of a run and
// `next tagged file`, shared by the commands that work through several files.
#include "tvn/ops/operations.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "screen/layout.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/ops/file_run_engine.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

using screen::attribute_offset;
using screen::cell_offset;
using screen::ColourClass;
namespace os = operation_screen;

// Characters and colours are written in two passes over the same n cells, from a 1-based row and
// column. Empty text writes nothing.
void put(screen::Screen& scr, int row, int column, const char* text, ColourClass c) {
  const uint16_t n = uint16_t(std::strlen(text));
  if (n == 0) return;
  scr.write_text(text, cell_offset(row, column), n);
  scr.fill_cells(attribute_offset(row, column), scr.attribute_of(c), n);
}

// Blanks cells in the normal class.
void blank(screen::Screen& scr, int row, int column, int count) {
  scr.fill_cells(cell_offset(row, column), screen::glyph::kBlank, uint16_t(count));
  scr.fill_cells(attribute_offset(row, column), scr.attribute_of(ColourClass::kNormal),
                 uint16_t(count));
}

// The display position of the next tagged entry of the list after `position`, or kNoIndex.
int next_tagged_after(DirectoryWindows& d, int position) {
  // The qualifier picks the three-argument function of the enclosing namespace, whose name this
  // helper hides.
  return tvn::next_tagged_after(d.pool, d.window(), position);
}

// The entry's name in the normal class, blanks after it to the column's width: each cell written
// once.
void put_name(screen::Screen& scr, int row, const FileEntry& e) {
  char name[os::kNameWidth + 1];
  static_assert(os::kNameWidth >= kDottedNameSize);
  dotted_name(e, name);
  const size_t length = std::strlen(name);
  // The blanks overwrite the terminating zero, so from here `name` is no string and must be
  // written by its width. "README.TXT" has 10 characters and gets 4 blanks. The assertion above
  // keeps this count from going below zero.
  std::memset(name + length, screen::glyph::kBlank, os::kNameWidth - length);
  scr.write_text(name, cell_offset(row, os::kNameColumn), os::kNameWidth);
  scr.fill_cells(attribute_offset(row, os::kNameColumn), scr.attribute_of(ColourClass::kNormal),
                 os::kNameWidth);
}

}  // namespace

// The pointer leads into the slot itself, so what a command writes through it is at once the
// destination for the screen and for the file steps.
char* destination_directory(DirectoryWindows& d) {
  return d.slots[kDestinationSlot].path;
}

// The whole line is coloured as label first, then only the attributes under each key are changed.
// In "Press ESC to stop Printing" at column 25, "ESC" is found at index 6, so columns 31 to 33
// change. A key that is not in the text is passed over.
void write_keyed_line(screen::Screen& scr, int row, int column, const char* text,
                      std::initializer_list<const char*> keys) {
  put(scr, row, column, text, ColourClass::kLabel);
  const std::string_view line(text);
  for (const char* key : keys) {
    const size_t at = line.find(key);
    if (at == std::string_view::npos) continue;
    scr.fill_cells(attribute_offset(row, column + int(at)), scr.attribute_of(ColourClass::kNormal),
                   uint16_t(std::strlen(key)));
  }
}

void show_cursor_on_last_blank(screen::Screen& scr) {
  // The backspace has to come first, since the cursor is computed from the output position it
  // leaves. That position is a byte offset: with 160-byte rows and 2-byte cells, 500 becomes row
  // 4, column 11.
  scr.put_character(screen::kBackspace);
  const uint16_t at = scr.state().output_position;
  scr.set_cursor_position(at / screen::kRowBytes + 1,
                          at % screen::kRowBytes / screen::kCellBytes + 1);
  scr.cursor_shape(screen::CursorShape::kUnderline);
}

FileEntry* operation_entry(DirectoryWindows& d, const OperationState& ops) {
  return entry_of_listing(d.pool, d.window(), ops.current);
}

void show_operation_screen(Program& p, const char* title, int count, OperationMode mode,
                           const char* first_line_title) {
  screen::Screen& scr = p.scr;
  OperationState& ops = p.ops;
  ops.mode = mode;
  scr.set_text_window(screen::kFullScreen);
  // From phase 2 on, the rules, the arrow line and the ESC line of the first directory are still
  // on the screen, so only the parts that change are blanked and drawn again.
  const bool later_directory = mode == OperationMode::kDirectory && ops.directory_copy_phase > 1;
  if (later_directory) {
    blank(scr, os::kFromRow, 1, screen::kColumns);
    blank(scr, os::kToRow, 1, screen::kColumns);
    for (int row = os::kFirstNameRow; row <= os::kLastNameRow; ++row) {
      blank(scr, row, os::kNameColumn, os::kNameWidth);
    }
  } else {
    scr.clear_text_window();
  }
  const char* line_one = first_line_title ? first_line_title : title;
  put(scr, os::kFromRow, os::kTitleColumn, line_one, ColourClass::kLabel);
  // For the title "Print", 5 characters long, " From: " starts at column 8 and the path at column
  // 15. "To: " then starts at column 11, which puts both colons in column 13 and the second path
  // in column 15 too. Directory mode has a fixed column for the first path instead.
  const int from_column = os::kTitleColumn + int(std::strlen(line_one));
  put(scr, os::kFromRow, from_column, os::kFrom, ColourClass::kLabel);
  const char* list_directory = p.windows.window().path;
  const int path_column = mode == OperationMode::kDirectory
                              ? os::kDirectoryModePathColumn
                              : from_column + int(std::strlen(os::kFrom));
  put(scr, os::kFromRow, path_column, list_directory, ColourClass::kNormal);
  // Under the colon of line 1's " From: ", whichever title that line shows.
  const int to_column = int(std::strlen(line_one)) + os::kToColumnAfterTitle;
  put(scr, os::kToRow, to_column, os::kTo, ColourClass::kLabel);
  put(scr, os::kToRow, to_column + int(std::strlen(os::kTo)), destination_directory(p.windows),
      ColourClass::kNormal);
  if (!later_directory) {
    for (int row : os::kRuleRows) {
      scr.fill_cells(cell_offset(row, 1), screen::glyph::kDoubleHorizontal, screen::kColumns);
      scr.fill_cells(attribute_offset(row, 1), scr.attribute_of(ColourClass::kFrame),
                     screen::kColumns);
    }
    put(scr, os::kArrowRow, os::kArrowColumn, title, ColourClass::kLabel);
    put(scr, os::kArrowRow, os::kArrowColumn + int(std::strlen(title)), os::kArrow,
        ColourClass::kLabel);
    char line[screen::kColumns + 1] = {};
    std::snprintf(line, sizeof line, "%s%s", os::kPressEscToStop, title);
    write_keyed_line(scr, os::kStopRow, os::kStopColumn, line, {os::kEsc});
  }
  // The names: the highlighted entry, or the tagged ones in list order.
  ops.current = ops.last_shown = kNoIndex;
  if (mode == OperationMode::kHighlighted) {
    if (current_entry(p.windows) == nullptr) return;
    ops.current = ops.last_shown = current_position(p.windows);
    put_name(scr, os::kFirstNameRow, p.windows.entry_at(ops.current));
    return;
  }
  int shown = 0;
  // The loop ends at 18 names, at `count` or when no tagged entry is left. With 25 tagged files,
  // `last_shown` stays on the 18th, and the first scroll of the column brings in the 19th.
  for (int k = next_tagged_after(p.windows, kNoIndex);
       k != kNoIndex && shown < os::kNameRows && shown < count;
       k = next_tagged_after(p.windows, k)) {
    if (ops.current == kNoIndex) ops.current = k;
    put_name(scr, os::kFirstNameRow + shown, p.windows.entry_at(k));
    ops.last_shown = k;
    ++shown;
  }
}

void report_and_wait(Program& p, const char* text) {
  p.dialogs.clear_message_line();
  p.scr.write_normal_string(text);
  const screen::Key k = p.dialogs.read_key();
  p.scr.keys().last_key = k.value;
}

// The text must fit four cells: 7 gives "  7%", and a value such as 250 is held to "100%". The
// place is the first name row, because the file being worked on stands there.
void show_file_progress(screen::Screen& scr, int percent) {
  if (percent < 0) {
    blank(scr, os::kFirstNameRow, os::kProgressColumn, os::kProgressWidth);
    return;
  }
  char text[os::kProgressWidth + 1];
  std::snprintf(text, sizeof text, "%3d%%", percent > 100 ? 100 : percent);
  put(scr, os::kFirstNameRow, os::kProgressColumn, text, ColourClass::kNormal);
}

// The search goes by list position, so the entry just finished may already have lost its tag. The
// column scrolls even when nothing follows, and the current entry is then kNoIndex.
bool next_tagged_file(Program& p) {
  p.ops.current = next_tagged_after(p.windows, p.ops.current);
  scroll_name_column(p);
  return p.ops.current != kNoIndex;
}

void scroll_name_column(Program& p) {
  OperationState& ops = p.ops;
  screen::Screen& scr = p.scr;
  scr.use_class(ColourClass::kNormal);
  // The scroll takes 0-based bounds: rows 5 to 22 and columns 29 to 42 are the 1-based rows 6 to
  // 23 and columns 30 to 43. The progress figures at column 45 lie outside.
  scr.scroll_up(1, os::kFirstNameRow - 1, os::kNameColumn - 1, os::kLastNameRow - 1,
                os::kNameColumn + os::kNameWidth - 2);
  if (ops.last_shown != kNoIndex) {
    const int next = next_tagged_after(p.windows, ops.last_shown);
    // When the names run out, `last_shown` keeps its value and nothing is written on row 23, so
    // the column empties from below as the run nears its end.
    if (next != kNoIndex) {
      put_name(scr, os::kLastNameRow, p.windows.entry_at(next));
      ops.last_shown = next;
    }
  }
}

}  // namespace tvn

// The file list window: rows, the highlight bar, the cursor keys, the jumps, F4, the path line
// and the counts panel, each drawn on the screen and into the current window's saved picture.
#include "tvn/window/file_list.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/dos/dos_calls.h"
#include "tvn/ops/operation_path.h"

namespace tvn {

namespace {

using namespace screen::main_screen;
using screen::glyph::kBlank;

constexpr int kBarLastColumn = kBarColumn + kBarWidth - 1;  // 79
constexpr int kNameFieldEnd = kExtensionColumn + kExtensionWidth - 1;
constexpr int kCountDigitsSkipped = screen::kCountFieldWidth - kCountWidth;
constexpr char kDot = '.';

// Rows and columns are screen positions counted from 1, while the picture begins at the first row
// of the list area. There is no range check, so the row must lie within that area.
uint8_t* picture_cell(screen::Screen::Picture& picture, int row, int column) {
  return picture.data() + (row - kListAreaFirstRow) * screen::kRowBytes +
         (column - 1) * screen::kCellBytes;
}

// Where the file list draws: the screen and the current window's saved picture.
struct ListCanvas {
  // Holds references, so copies of it draw to the same places. The picture is that of the window
  // current when canvas() was called; after a change of window a new canvas is needed.
  screen::Screen& scr;
  screen::Screen::Picture& picture;
};

ListCanvas canvas(Program& p) {
  return ListCanvas{p.scr, p.scr.saved_picture(p.windows.current)};
}

// Characters on the screen (unless only the picture is drawn) and in the picture.
void put_text(ListCanvas c, int row, int column, const char* text, int count, uint8_t flags = 0) {
  if (!(flags & draw::kIntoPicture)) {
    c.scr.write_text(text, screen::cell_offset(row, column), uint16_t(count));
  }
  uint8_t* cell = picture_cell(c.picture, row, column);
  for (int i = 0; i < count; ++i) cell[i * screen::kCellBytes] = uint8_t(text[i]);
}

// The count must not exceed the screen's width, the size of the blank buffer.
void put_blanks(ListCanvas c, int row, int column, int count, uint8_t flags = 0) {
  char blanks[screen::kColumns];
  std::memset(blanks, kBlank, sizeof blanks);
  put_text(c, row, column, blanks, count, flags);
}

// Takes no flags: the screen is written too, so this cannot be used while drawing for the window
// that is not shown.
void put_attributes(ListCanvas c, int row, int column, uint8_t attribute, int count) {
  c.scr.fill_cells(screen::attribute_offset(row, column), attribute, uint16_t(count));
  uint8_t* cell = picture_cell(c.picture, row, column);
  for (int i = 0; i < count; ++i) cell[i * screen::kCellBytes + 1] = attribute;
}

// The bar in the picture, as the screen layer draws and removes it on the screen.
void picture_bar(ListCanvas c, int list_row, bool on) {
  // The no-bar value and rows outside the list are ignored.
  if (list_row < 0 || list_row >= kListRows) return;
  const int row = kListFirstRow + list_row;
  const uint8_t attribute =
      c.scr.attribute_of(on ? screen::ColourClass::kHighlight : screen::ColourClass::kNormal);
  uint8_t* cell = picture_cell(c.picture, row, kBarColumn);
  for (int i = 0; i < kBarWidth; ++i) cell[i * screen::kCellBytes + 1] = attribute;
  // The bar runs across the column separators as blanks. Taking it away must put back their glyph
  // and then their frame colour, which the loop above has just overwritten with the normal one.
  for (int column : kListInnerSeparators) {
    uint8_t* separator = picture_cell(c.picture, row, column);
    separator[0] = on ? kBlank : screen::glyph::kDoubleVertical;
    if (!on) separator[1] = c.scr.attribute_of(screen::ColourClass::kFrame);
  }
}

// The list columns scrolled by one line, up (Down at the last row) or down (Up at the first).
void scroll_list(ListCanvas c, bool up) {
  // The scroll calls count rows and columns from 0, hence the less one.
  constexpr uint8_t top = kListFirstRow - 1, left = kBarColumn - 1;
  constexpr uint8_t bottom = kListLastRow - 1, right = kBarLastColumn - 1;
  if (up) {
    c.scr.scroll_up(1, top, left, bottom, right);
  } else {
    c.scr.scroll_down(1, top, left, bottom, right);
  }
  constexpr size_t kBytes = size_t(kBarWidth) * screen::kCellBytes;
  if (up) {
    // Copies run from the top down here and from the bottom up in the other case, so that a row is
    // read before it is overwritten.
    for (int row = kListFirstRow; row < kListLastRow; ++row) {
      std::memmove(picture_cell(c.picture, row, kBarColumn),
                   picture_cell(c.picture, row + 1, kBarColumn), kBytes);
    }
  } else {
    for (int row = kListLastRow; row > kListFirstRow; --row) {
      std::memmove(picture_cell(c.picture, row, kBarColumn),
                   picture_cell(c.picture, row - 1, kBarColumn), kBytes);
    }
  }
  // The freed row has no separators. navigate() scrolls with the highlight on this very row, so
  // the bar covers it at once, and the separators return when the bar leaves.
  uint8_t* fresh = picture_cell(c.picture, up ? kListLastRow : kListFirstRow, kBarColumn);
  for (int i = 0; i < kBarWidth; ++i) {
    fresh[i * screen::kCellBytes] = kBlank;
    fresh[i * screen::kCellBytes + 1] = c.scr.attribute();
  }
}

bool extension_blank(const FileEntry& e) {
  for (int i = 0; i < entry::kExtensionSize; ++i) {
    if (e.extension()[i] != kBlank) return false;
  }
  return true;
}

// Redraws the list when the top has changed, and does not draw the bar: navigate() takes it off
// before and puts it on after.
void redraw_from(Program& p, ListView& v, int top, int row) {
  const bool moved = top != v.top_offset;
  v.top_offset = uint16_t(top);
  v.highlight_row = uint8_t(row);
  if (moved) redraw_list(p);
}

// Counts on the panel: the last four digits of the count text.
void put_count(ListCanvas c, int row, uint16_t count) {
  char text[screen::kTextBufferSize + 1];
  screen::format_count_into(text, count);
  put_text(c, row, kCountColumn, text + kCountDigitsSkipped, kCountWidth);
}

void put_size(ListCanvas c, int row, int column, uint64_t size) {
  char text[list::kSizeWidth + 1];
  format_size_into(text, size);
  put_text(c, row, column, text, list::kSizeWidth);
}

// The attribute display: two attribute names in the size column (NORM, DIR), two in the date
// column (HID, SYS), two in the time column (R/O, ARC), each in its slot of the attribute names
// text, so that the rows stand under the heading drawn from the same layout.
struct AttributeField {
  // first_name counts name slots in the formatted text; a slot is kNameSpacing characters wide.
  int column, width, first_name;
};
constexpr int kNamesPerField = 2;
constexpr AttributeField kAttributeFields[] = {
    {kSizeColumn, kSizeWidth, 0}, {kDateColumn, kDateWidth, 2}, {kTimeColumn, kTimeWidth, 4}};
// Every bit of the attribute names, for the heading.
constexpr uint8_t all_attribute_names() {
  uint8_t bits = 0;
  for (const screen::attribute_text::AttributeName& n : screen::attribute_text::kNames) {
    bits = uint8_t(bits | n.bit);
  }
  return bits;
}

// Formats the names as one line and cuts it into three pieces of two names. A piece is cut to its
// column's width or filled up with blanks, so that old text in the column is overwritten.
void put_attribute_fields(ListCanvas c, int row, uint8_t attributes, uint8_t flags) {
  using screen::attribute_text::kNameSpacing;
  using screen::attribute_text::kNameWidth;
  char names[screen::kTextBufferSize + 1];
  screen::format_attribute_names_into(names, attributes);
  for (const AttributeField& f : kAttributeFields) {
    char field[screen::kColumns];
    std::memset(field, kBlank, sizeof field);
    const int shown = std::min(f.width, (kNamesPerField - 1) * kNameSpacing + kNameWidth);
    std::memcpy(field, names + f.first_name * kNameSpacing, size_t(shown));
    put_text(c, row, f.column, field, f.width, flags);
  }
}

// The three headings over size, date and time, or the attribute names in their place; the
// separators between them stay.
void put_list_heading(ListCanvas c, bool attributes, uint8_t flags) {
  using namespace screen::main_text;
  if (attributes) {
    // The names may be shorter than the headings they replace, so the fields are blanked first,
    // one by one to spare the separators between them.
    put_blanks(c, kHeadingRow, kSizeColumn, kSizeFieldColumn + kSizeFieldWidth - kSizeColumn,
               flags);
    put_blanks(c, kHeadingRow, kDateFieldColumn, kDateFieldWidth, flags);
    put_blanks(c, kHeadingRow, kTimeFieldColumn, kTimeFieldWidth, flags);
    put_attribute_fields(c, kHeadingRow, all_attribute_names(), flags);
    return;
  }
  put_text(c, kHeadingRow, kSizeFieldColumn, kSizeHeading, kSizeFieldWidth, flags);
  put_text(c, kHeadingRow, kDateFieldColumn, kDateHeading, kDateFieldWidth, flags);
  put_text(c, kHeadingRow, kTimeFieldColumn, kTimeHeading, kTimeFieldWidth, flags);
}

// Draws into the other window's saved picture as if it were shown.
template <typename Draw>
void in_other_picture(Program& p, Draw draw) {
  DirectoryWindows& d = p.windows;
  const uint8_t shown = d.current;
  d.current = uint8_t(1 - shown);
  draw();
  d.current = shown;
}

}  // namespace

// Files get the normal bit in addition to their own attributes; a directory's attributes pass
// unchanged.
uint8_t attributes_shown(const FileEntry& e) {
  return uint8_t(e.attribute() | (e.is_directory() ? 0 : attribute::kNormalFiles));
}

// The position is an index for entry_at(), not an offset in the window. It is not checked here;
// current_entry() does that before using it.
int current_position(const DirectoryWindows& d) {
  const Listing& w = d.window();
  const ListView& v = d.view();
  return w.first_index + v.top_offset + v.highlight_row;
}

FileEntry* current_entry(DirectoryWindows& d) {
  const Listing& w = d.window();
  const ListView& v = d.view();
  // A negative first_index means there is nothing to index from, and an empty list fails the
  // second test with 0 >= 0. Callers must expect null.
  if (w.first_index < 0 || v.top_offset + v.highlight_row >= w.entry_count()) return nullptr;
  return &d.entry_at(current_position(d));
}

// `row` counts from 0 at the top of the list. Rows past the last entry are blanked, so a list that
// has become shorter leaves no old names behind.
void draw_row(Program& p, int row, uint8_t flags) {
  const ListCanvas c = canvas(p);
  const Listing& w = p.windows.window();
  const int screen_row = kListFirstRow + row;
  const int offset = p.windows.view().top_offset + row;
  if (w.first_index < 0 || offset >= w.entry_count()) {
    // A tag-only redraw leaves a row without an entry as it is.
    if (flags & draw::kTagColumnOnly) return;
    put_blanks(c, screen_row, kTagColumn, kNameFieldEnd - kTagColumn + 1, flags);
    put_blanks(c, screen_row, kSizeColumn, kSizeWidth, flags);
    put_blanks(c, screen_row, kDateColumn, kDateWidth, flags);
    put_blanks(c, screen_row, kTimeColumn, kTimeWidth, flags);
    return;
  }
  const FileEntry& e = p.windows.entry_at(w.first_index + offset);
  // The tag byte is itself the character shown.
  const char tag_byte = char(e.tag());
  put_text(c, screen_row, kTagColumn, &tag_byte, 1, flags);
  if (flags & draw::kTagColumnOnly) return;
  put_text(c, screen_row, kNameColumn, reinterpret_cast<const char*>(e.name()), kNameWidth, flags);
  const char dot = extension_blank(e) ? char(kBlank) : kDot;
  put_text(c, screen_row, kDotColumn, &dot, 1, flags);
  put_text(c, screen_row, kExtensionColumn, reinterpret_cast<const char*>(e.extension()),
           kExtensionWidth, flags);
  if (p.windows.attribute_display) {
    put_attribute_fields(c, screen_row, attributes_shown(e), flags);
    return;
  }
  char text[screen::kTextBufferSize + 1];
  if (e.is_directory()) {
    put_text(c, screen_row, kSizeColumn, list::kDirectoryText, kSizeWidth, flags);
  } else {
    format_size_into(text, e.size());
    put_text(c, screen_row, kSizeColumn, text, kSizeWidth, flags);
  }
  // A packed date of 0 is no valid DOS date and is left blank.
  if (e.date() == 0) {
    put_blanks(c, screen_row, kDateColumn, kDateWidth, flags);
  } else {
    screen::format_date_into(text, e.date());
    put_text(c, screen_row, kDateColumn, text, kDateWidth, flags);
  }
  // A packed time of 0 is also midnight, so a file stamped 00:00:00 shows no time.
  if (e.time() == 0) {
    put_blanks(c, screen_row, kTimeColumn, kTimeWidth, flags);
  } else {
    screen::format_time_into(text, e.time());
    put_text(c, screen_row, kTimeColumn, text, kTimeWidth, flags);
  }
}

void redraw_list(Program& p) {
  for (int row = 0; row < list::kRows; ++row) draw_row(p, row);
}

void show_attribute_display(Program& p, bool on) {
  DirectoryWindows& d = p.windows;
  if (d.attribute_display == on) return;
  d.attribute_display = on;
  put_list_heading(canvas(p), on, 0);
  redraw_list(p);
  // The setting is shared by both windows, and swap_windows() brings back a saved picture without
  // redrawing its rows. The hidden picture therefore has to be brought up to date now.
  in_other_picture(p, [&p, on] {
    put_list_heading(canvas(p), on, draw::kIntoPicture);
    for (int row = 0; row < list::kRows; ++row) draw_row(p, row, draw::kIntoPicture);
  });
}

// The old bar goes before the new one is drawn; the other way round, a move to the same row would
// wipe the bar. Passing kNoBarRow just takes it away.
void move_bar(Program& p, int row) {
  ListView& v = p.windows.view();
  if (v.bar_row < kNoBarRow) {
    p.scr.remove_list_bar(v.bar_row);
    picture_bar(canvas(p), v.bar_row, false);
  }
  if (row < kNoBarRow) {
    p.scr.draw_list_bar(row);
    picture_bar(canvas(p), row, true);
  }
  v.bar_row = uint8_t(row);
}

// Works on local copies of the old position, with the bar off. An empty list gives last = -1, so
// Down, PgDn and End change nothing.
void navigate(Program& p, uint8_t scan_code) {
  namespace scan = screen::scan;
  if (scan_code == scan::kLeft || scan_code == scan::kRight) return;
  const int count = p.windows.window().entry_count();
  ListView& v = p.windows.view();
  const int top = v.top_offset;
  const int row = v.highlight_row;
  const int position = top + row;
  const int last = count - 1;
  // Off before the list scrolls, or the bar's colours would be carried along with the row.
  move_bar(p, kNoBarRow);
  switch (scan_code) {
    case scan::kDown:
      if (row < list::kLastRow && position < last) {
        v.highlight_row = uint8_t(row + 1);
      } else if (position < last) {
        // The highlight stays on the last row and the list moves under it.
        v.top_offset = uint16_t(top + 1);
        scroll_list(canvas(p), true);
        draw_row(p, list::kLastRow);
      }
      break;
    case scan::kUp:
      if (row == 0 && top > 0) {
        v.top_offset = uint16_t(top - 1);
        scroll_list(canvas(p), false);
        draw_row(p, 0);
      } else if (row > 0) {
        v.highlight_row = uint8_t(row - 1);
      }
      break;
    case scan::kPgDn:
      if (position >= last) break;
      // The list ends above the bottom of the window: the bar goes to the last entry. With 5
      // entries, top 0 and a longer page, that is row 5 - 0 - 1 = 4.
      if (top > count - list::kPageRows) {
        v.highlight_row = uint8_t(count - top - 1);
      } else if (row < list::kLastRow) {
        v.highlight_row = list::kLastRow;
      } else {
        // The first PgDn takes the bar to the last row and the next one turns the page. The
        // smaller value keeps the last page full; this branch is reached with count at least a
        // page, so it is not negative.
        redraw_from(p, v, std::min(top + list::kPageRows, count - list::kPageRows), list::kLastRow);
      }
      break;
    case scan::kPgUp:
      if (row != 0) {
        v.highlight_row = 0;
      } else if (top != 0) {
        redraw_from(p, v, std::max(top - list::kPageRows, 0), 0);
      }
      break;
    case scan::kHome:
      redraw_from(p, v, 0, 0);
      break;
    case scan::kEnd:
      if (position >= last) break;
      if (count > list::kPageRows) {
        // A long list shows its last full page; a short one returns to top 0 with the bar on its
        // last entry.
        redraw_from(p, v, count - list::kPageRows, list::kLastRow);
      } else {
        redraw_from(p, v, 0, last);
      }
      break;
    default:
      break;
  }
  move_bar(p, v.highlight_row);
}

// Entries up to kGoToRow keep the list at its start; later ones stand on that row with the list
// moved up. Offset 100 gives top 100 - kGoToRow. The offset must not be negative, as the top is
// stored unsigned.
void place_bar_at(ListView& v, int window_offset) {
  const int row = std::clamp(window_offset, 0, list::kGoToRow);
  v.top_offset = uint16_t(window_offset - row);
  v.highlight_row = uint8_t(row);
}

// Takes a position as current_position() gives it, so the window's first_index is subtracted
// first.
void go_to_entry(Program& p, int display_position) {
  place_bar_at(p.windows.view(), display_position - p.windows.window().first_index);
  const int row = p.windows.view().highlight_row;
  redraw_list(p);
  draw_row(p, row);
  move_bar(p, row);
}

void next_directory_entry(Program& p, bool forward) {
  const Listing& w = p.windows.window();
  const int count = w.entry_count();
  if (w.first_index < 0 || count == 0) return;
  // Limited to the last entry, since the highlight may stand past the end of a shortened list.
  const int current =
      std::min(p.windows.view().top_offset + p.windows.view().highlight_row, count - 1);
  for (int step = 1; step < count; ++step) {
    // Adding count keeps the remainder from going negative: with 5 entries, step 3 back from 1
    // gives (1 - 3 + 5) % 5 = 3. Steps stop at count - 1, so the search goes round once and does
    // not return to its start.
    const int k = forward ? (current + step) % count : (current - step + count) % count;
    if (p.windows.entry_at(w.first_index + k).is_directory()) {
      go_to_entry(p, w.first_index + k);
      return;
    }
  }
}

void jump_by_first_character(Program& p, char character) {
  const Listing& w = p.windows.window();
  const int count = w.entry_count();
  if (w.first_index < 0 || count <= 1) return;
  // The search starts after the highlighted entry and wraps round, so repeating the same character
  // visits the matching entries in turn. The comparison is exact, with no folding of case.
  const int current =
      std::min(p.windows.view().top_offset + p.windows.view().highlight_row, count - 1);
  for (int step = 1; step < count; ++step) {
    const int k = (current + step) % count;
    if (p.windows.entry_at(w.first_index + k).name()[0] == uint8_t(character)) {
      go_to_entry(p, w.first_index + k);
      return;
    }
  }
}

void save_list_area(Program& p) {
  p.scr.save_list_area(p.windows.current);
}

void restore_list_area(Program& p) {
  p.scr.restore_list_area(p.windows.current);
}

// Changes the saved picture and not the screen. The path row loses its characters but keeps its
// colours.
void clear_picture(screen::Screen& scr, int window) {
  screen::Screen::Picture& picture = scr.saved_picture(window);
  const auto cell = [&picture](int row, int column) { return picture_cell(picture, row, column); };
  for (int column = kPathColumn; column <= screen::kColumns; ++column) {
    *cell(kPathRow, column) = kBlank;
  }
  const uint8_t normal = scr.attribute_of(screen::ColourClass::kNormal);
  const uint8_t frame = scr.attribute_of(screen::ColourClass::kFrame);
  for (int row = kListFirstRow; row <= kListLastRow; ++row) {
    for (int column = kBarColumn; column <= kBarLastColumn; ++column) {
      uint8_t* c = cell(row, column);
      c[0] = kBlank;
      c[1] = normal;
    }
    // Comes after the blanking, because the separators lie within the columns just cleared.
    for (int column : kListInnerSeparators) {
      uint8_t* c = cell(row, column);
      c[0] = screen::glyph::kDoubleVertical;
      c[1] = frame;
    }
  }
}

void swap_windows(Program& p) {
  DirectoryWindows& d = p.windows;
  // The bar comes off before the picture is saved, so a saved picture holds none and the window's
  // bar_row says so. On return the bar is drawn afresh at that window's own highlight.
  move_bar(p, kNoBarRow);
  save_list_area(p);
  d.current = uint8_t(1 - d.current);
  // The slot follows the window, so that show_path() stores its path where write_path() then reads
  // it.
  d.current_slot = d.current;
  restore_list_area(p);
  move_bar(p, p.windows.view().highlight_row);
  redraw_counts(p);
}

void show_path(Program& p) {
  DirectoryWindows& d = p.windows;
  Listing& s = d.slot();
  switch (d.path_source) {
    case PathSource::kCurrentDirectory: {
      // Taken before the path is cleared, so the clearing cannot affect it.
      const char letter = s.drive_letter();
      std::memset(s.path, 0, sizeof s.path);
      current_directory_path(p, letter, s.path);
      break;
    }
    case PathSource::kGiven:
      // Copies the full size of the path field, so given_path must be at least as large; the last
      // byte is then forced to zero.
      std::memcpy(s.path, d.given_path, sizeof s.path);
      s.path[kPathSize] = 0;
      break;
    case PathSource::kReread:
      break;
  }
  write_path(p);
}

void write_path(Program& p) {
  const Listing& w = p.windows.window();
  char field[kPathWidth];
  // A shorter path overwrites a longer one with blanks, and a path wider than the field loses its
  // end.
  std::memset(field, kBlank, sizeof field);
  std::memcpy(field, w.path, strnlen(w.path, kPathWidth));
  const ListCanvas c = canvas(p);
  put_text(c, kPathRow, kPathColumn, field, kPathWidth);
  put_attributes(c, kPathRow, kPathColumn, p.scr.attribute_of(screen::ColourClass::kHighlight),
                 kPathWidth);
}

void redraw_counts(Program& p) {
  const Listing& w = p.windows.window();
  const ListCanvas c = canvas(p);
  put_count(c, kFileCountRow, w.file_count);
  put_size(c, kFileCountRow, kTotalSizeColumn, w.total_size);
  put_count(c, kDirectoryCountRow, w.directory_count);
  put_count(c, kTaggedCountRow, w.tagged_count);
  put_size(c, kTaggedCountRow, kTotalSizeColumn, w.tagged_size);
}

void refresh_after_operation(Program& p, int files_processed) {
  const Listing& w = p.windows.window();
  ListView& v = p.windows.view();
  // Comes first, since it would cover whatever was drawn before it.
  p.scr.restore_screen();
  redraw_counts(p);
  // After several files the old position may be far past the end, so the list starts again at its
  // top. After a single file one step back is enough: with the bar on row 9 and 9 entries left it
  // goes to row 8.
  if (files_processed > 1) {
    v.top_offset = 0;
    v.highlight_row = 0;
  } else if (v.top_offset + v.highlight_row >= w.entry_count()) {
    if (v.highlight_row > 0) {
      --v.highlight_row;
    } else if (v.top_offset > 0) {
      --v.top_offset;
    }
  }
  redraw_list(p);
  move_bar(p, v.highlight_row);
}

// The hooks keep a reference to `p`, so the program object must outlive their use. The two name
// hooks return false when no entry is highlighted and leave `name` untouched.
void connect_file_list_hooks(Program& p) {
  screen::DialogHooks& hooks = p.dialogs.hooks();
  hooks.highlighted_name = [&p](screen::EntryName& name) {
    const FileEntry* e = current_entry(p.windows);
    if (e == nullptr) return false;
    // Copies as many bytes as EntryName holds, whatever the length of the name.
    std::memcpy(name.data(), e->name(), name.size());
    return true;
  };
  hooks.highlighted_host_name = [&p](std::string& name) {
    const FileEntry* e = current_entry(p.windows);
    if (e == nullptr) return false;
    char path[kOperationPathSize + 1];
    join_path(p.windows.window().path, *e, path);
    return host_name_for_command_line(p, path, name);
  };
  hooks.move_file_list = [&p](uint8_t scan_code) { navigate(p, scan_code); };
}

}  // namespace tvn

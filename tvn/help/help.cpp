// The help viewer and the search for the help file.
#include "tvn/help/help.h"

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "config/config_block.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/help/help_file.h"
#include "tvn/listing/reader.h"

namespace tvn {

namespace {

using screen::ColourClass;
namespace hf = help_file;

constexpr uint8_t kOpenForReading = 0;
constexpr uint8_t kSeekFromStart = 0;

// The help screen.
constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 16;
constexpr int kProductColumn = 16, kProductWidth = 13;  // "TARVO II HELP"
constexpr int kEscColumn = 44, kEscWidth = 3;
constexpr int kPageNumberColumn = 68, kPageNumberWidth = 3;
constexpr int kUpperLineRow = 2, kLowerLineRow = 24;
constexpr int kTextTop = 3, kTextBottom = 23;
constexpr int kHintRow = 25;
constexpr int kIndexHintColumn = 15;
constexpr int kPageHintColumn = 8;
struct HintKey {
  int column, width;
};
constexpr HintKey kHintKeys[] = {{8, 4}, {31, 4}, {51, 1}, {68, 1}};  // PgUp PgDn G I

// The search dialog, inside the message box.
constexpr int kCannotFindLine = 6;
constexpr int kPromptLine = 7, kPromptColumn = 14;
constexpr int kOrEscapeLine = 8, kOrEscapeColumn = 15;
constexpr int kWipeColumn = 38;
constexpr char kWipe[] = "   ";

// Index keys: letters, then function keys in any shift state, then the digits.
struct IndexLetter {
  char key;
  uint8_t topic;
};
constexpr IndexLetter kIndexLetters[] = {
    {'I', 2},  {'A', 3},  {'C', 4},  {'D', 5},  {'E', 10}, {'F', 11},
    {'M', 13}, {'P', 14}, {'R', 15}, {'S', 16}, {'T', 17}, {'V', 20},
};
// Indexed by the function key's number less one: F1 gives topic 21, and F8 gives 30 because 28 and
// 29 are skipped.
constexpr uint8_t kFunctionKeyTopics[screen::scan::kFunctionKeys] = {21, 22, 23, 24, 25,
                                                                     26, 27, 30, 31, 32};
constexpr char kFirstIndexDigit = '1', kLastIndexDigit = '5';
// The digits count up from here: '1' gives topic 33 and '5' gives 37.
constexpr uint8_t kFirstDigitTopic = 33;

// What the viewer saves and puts back.
struct SavedState {
  // The screen image and the text buffer are not in this struct. save_state puts them in the Work
  // segment, and restore_state takes them from there, so nothing in between may write to those two
  // areas.
  uint8_t topic = 0;
  screen::TextWindow window;
  uint8_t attribute = 0;
  uint16_t output_position = 0;
  uint8_t cursor_row = 0, cursor_column = 0;
  uint16_t cursor_type = 0;
  // Help makes DOS calls of its own and clears the error state before them, so the interrupted
  // command's error is kept here.
  DosError dos_error;
  // What the topic texts and the topic table overwrite: the Work segment below the save areas
  // (the FAT window, or what another user of the Work segment keeps there while it waits for a
  // key) and the start of the sector buffer.
  std::vector<uint8_t> work_below;
  std::array<uint8_t, help_file::kTableBytes> sector_start{};
};

uint8_t* work(Core& c, uint16_t offset) {
  return c.m.memory().at(pc::FarPtr{c.start.work_segment, offset});
}

SavedState save_state(Core& c, screen::Screen& scr) {
  SavedState s;
  s.topic = scr.keys().help_topic;
  s.window = scr.text_window();
  s.attribute = scr.attribute();
  s.output_position = scr.state().output_position;
  c.m.video().cursor_position(scr.state().active_page, s.cursor_row, s.cursor_column);
  s.cursor_type = c.m.memory().read16(pc::addr::kBiosDataSeg, pc::addr::kCursorType);
  s.dos_error = c.dos_error;
  std::memcpy(work(c, help_place::kSavedScreen), scr.video_memory(0), screen::kScreenBytes);
  std::memcpy(work(c, help_place::kSavedTextBuffer), scr.text_buffer(),
              screen::kTextBufferSize + 1);
  s.work_below.assign(work(c, help_place::kText), work(c, help_place::kText) + hf::kMaxTextBytes);
  std::memcpy(s.sector_start.data(), sector_buffer(c), s.sector_start.size());
  return s;
}

void restore_state(Core& c, screen::Screen& scr, const SavedState& s) {
  std::memcpy(scr.video_memory(0), work(c, help_place::kSavedScreen), screen::kScreenBytes);
  std::memcpy(scr.text_buffer(), work(c, help_place::kSavedTextBuffer),
              screen::kTextBufferSize + 1);
  std::memcpy(work(c, help_place::kText), s.work_below.data(), s.work_below.size());
  std::memcpy(sector_buffer(c), s.sector_start.data(), s.sector_start.size());
  c.m.video().set_cursor_type(uint8_t(s.cursor_type >> 8), uint8_t(s.cursor_type));
  c.m.video().set_cursor_position(scr.state().active_page, s.cursor_row, s.cursor_column);
  scr.state().output_position = s.output_position;
  scr.set_text_window(s.window);
  scr.set_attribute(s.attribute);
  scr.keys().help_topic = s.topic;
  c.dos_error = s.dos_error;
}

void paint_row_attributes(screen::Screen& scr, int row, int column, int width, ColourClass c) {
  scr.fill_cells(screen::attribute_offset(row, column), scr.attribute_of(c), uint16_t(width));
}

void paint_frame(screen::Screen& scr) {
  scr.set_text_window(screen::kFullScreen);
  scr.clear_text_window();
  for (int row : {kUpperLineRow, kLowerLineRow}) {
    scr.fill_cells(screen::cell_offset(row, 1), screen::glyph::kSingleHorizontal, screen::kColumns);
    paint_row_attributes(scr, row, 1, screen::kColumns, ColourClass::kFrame);
  }
  paint_row_attributes(scr, kTitleRow, 1, screen::kColumns, ColourClass::kLabel);
  scr.write_text(help_text::kTitleLine, screen::cell_offset(kTitleRow, kTitleColumn));
  paint_row_attributes(scr, kTitleRow, kProductColumn, kProductWidth, ColourClass::kNormal);
  paint_row_attributes(scr, kTitleRow, kEscColumn, kEscWidth, ColourClass::kNormal);
  paint_row_attributes(scr, kTitleRow, kPageNumberColumn, kPageNumberWidth, ColourClass::kNormal);
}

void paint_hint(screen::Screen& scr, bool index) {
  scr.fill_cells(screen::cell_offset(kHintRow, 1), screen::glyph::kBlank, screen::kColumns);
  paint_row_attributes(scr, kHintRow, 1, screen::kColumns, ColourClass::kLabel);
  if (index) {
    scr.write_text(help_text::kIndexHint, screen::cell_offset(kHintRow, kIndexHintColumn));
    return;
  }
  scr.write_text(help_text::kPageHint, screen::cell_offset(kHintRow, kPageHintColumn));
  for (const HintKey& k : kHintKeys) {
    paint_row_attributes(scr, kHintRow, k.column, k.width, ColourClass::kNormal);
  }
}

// Page `page` of the text, from its start, with its number on the title row.
void draw_page(screen::Screen& scr, const uint8_t* text, uint16_t size, uint16_t start, int page) {
  scr.set_text_window(kTextTop, 1, kTextBottom, screen::kColumns);
  scr.clear_text_window();
  const char number[] = {page >= 10 ? char('0' + page / 10) : ' ', char('0' + page % 10), 0};
  scr.write_text(number, screen::cell_offset(kTitleRow, kPageNumberColumn));
  uint16_t offset = start;
  for (int row = kTextTop; row <= kTextBottom && offset < size; ++row) {
    const hf::Line line = hf::line_at(text, size, offset);
    if (line.length > 0) {
      scr.write_text(reinterpret_cast<const char*>(text + line.start),
                     screen::cell_offset(row, hf::kTextColumn), line.length);
    }
    offset = line.next;
  }
}

// The topic an index key stands for, or 0 for a key that is none.
uint8_t index_topic(screen::Key k) {
  if (k.extended) {
    const int n = screen::function_key_number(k.value);
    return n > 0 ? kFunctionKeyTopics[n - 1] : 0;
  }
  for (const IndexLetter& l : kIndexLetters) {
    if (k.value == uint8_t(l.key)) return l.topic;
  }
  if (k.value >= kFirstIndexDigit && k.value <= kLastIndexDigit) {
    return uint8_t(kFirstDigitTopic + (k.value - kFirstIndexDigit));
  }
  return 0;
}

// Tells the loop in show_help what to do next. With kNextTopic the topic argument has been set to
// the one to load; with kLeave it is unchanged.
enum class AfterPages { kNextTopic, kLeave };

// The pages of the topic in the text; the topic becomes the one the user goes to next.
AfterPages show_pages(Program& p, const uint8_t* text, uint16_t size, uint8_t& topic) {
  const bool index = topic == hf::kIndexTopic;
  paint_hint(p.scr, index);
  const hf::Pages pages = hf::lay_out_pages(text, size);
  int page = 1;
  for (;;) {
    draw_page(p.scr, text, size, pages.starts[size_t(page - 1)], page);
    const screen::Key k = p.dialogs.read_key();
    if (!k.extended && k.value == screen::ascii::kEsc) return AfterPages::kLeave;
    if (index) {
      if (const uint8_t t = index_topic(k)) {
        topic = t;
        return AfterPages::kNextTopic;
      }
      continue;
    }
    if (k.extended && k.value == screen::scan::kPgUp) {
      if (page > 1) --page;
    } else if (k.extended && k.value == screen::scan::kPgDn) {
      if (page < pages.count) ++page;
    } else if (!k.extended && k.value == 'G') {
      topic = hf::kGeneralTopic;
      return AfterPages::kNextTopic;
    } else if (!k.extended && k.value == 'I') {
      topic = hf::kIndexTopic;
      return AfterPages::kNextTopic;
    }
  }
}

// Reads the topic's text into the Work segment; false when the table or the file cannot give
// it. The text is what the file holds of it: a file that ends early gives a shorter text.
bool load_topic(Core& c, uint16_t handle, const uint8_t* table, uint8_t topic, uint16_t& size) {
  hf::TopicSpan span;
  if (!hf::topic_span(table, topic, span) || span.offset > uint32_t(INT32_MAX)) return false;
  uint32_t position = 0;
  if (!dos_seek(c, handle, kSeekFromStart, int32_t(span.offset), position)) return false;
  return dos_read(c, handle, work(c, help_place::kText), span.length, size);
}

void set_help_path(const char* path) {
  // The path, cut to the field, and NULs to the field's end.
  char* dest = tvn_configuration.help_path;
  const size_t length = strnlen(path, config::kPathSize - 1);
  std::memcpy(dest, path, length);
  std::memset(dest + length, 0, config::kPathSize - length);
}

// Tries the product's names in \TARVO and in the root of the drive. A critical error stops
// the search at once.
bool open_on_drive(Core& c, char drive, uint16_t& handle) {
  for (const char* name : kHelpFileNames) {
    for (const char* directory : {kHelpDirectory, ""}) {
      char path[config::kPathSize] = {drive, ':', '\\', 0};
      std::strncat(path, directory, sizeof path - std::strlen(path) - 1);
      std::strncat(path, name, sizeof path - std::strlen(path) - 1);
      set_help_path(path);
      clear_dos_error(c);
      if (dos_open(c, path, kOpenForReading, handle)) return true;
      if (c.dos_error.state == kDosCritical) return false;
    }
  }
  return false;
}

// The drive of the current directory window, or DOS's current drive when the window has none.
char start_drive_for_search(Core& c, const Listing& window) {
  const char letter = window.drive_letter();
  if (letter >= 'A' && letter <= 'Z') return letter;
  return char('A' + dos_current_disk(c));
}

}  // namespace

bool find_help_file(Program& p, uint16_t& handle) {
  char drive = start_drive_for_search(p, p.windows.window());
  screen::Screen& scr = p.scr;
  for (;;) {
    if (open_on_drive(p, drive, handle)) return true;
    const screen::TextWindow before = scr.text_window();
    p.dialogs.open_message_box();
    scr.draw_title(help_text::kSearchTitle);
    scr.centre_text(kCannotFindLine, help_text::kCannotFind);
    scr.go_to(kOrEscapeLine, kOrEscapeColumn);
    scr.write_normal_string(help_text::kOrEscape);
    for (;;) {
      const screen::Key k =
          p.dialogs.prompt_for_key(kPromptLine, kPromptColumn, help_text::kSearchPrompt);
      if (!k.extended && k.value == screen::ascii::kEsc) {
        scr.set_text_window(before);
        return false;
      }
      if (!k.extended && p.dialogs.drive_value(k.value) != 0) {
        drive = char(k.value);
        p.dialogs.clear_box_body();
        break;
      }
      scr.go_to(kPromptLine, kWipeColumn);
      scr.write_normal_string(kWipe);
    }
    scr.set_text_window(before);
  }
}

void show_help(Program& p) {
  const SavedState saved = save_state(p, p.scr);
  screen::Screen& scr = p.scr;
  scr.set_attribute(screen::kPlainAttribute);
  scr.cursor_shape(screen::CursorShape::kHidden);
  paint_frame(scr);

  uint16_t handle = 0;
  clear_dos_error(p);
  bool open =
      dos_open(p, config::field_text(tvn_configuration.help_path).text, kOpenForReading, handle);
  if (!open) open = find_help_file(p, handle);
  if (open) {
    scr.set_text_window(kTextTop, 1, kTextBottom, screen::kColumns);
    uint8_t* table = sector_buffer(p);
    uint16_t got = 0;
    uint8_t topic = scr.keys().help_topic;
    uint32_t position = 0;
    if (dos_seek(p, handle, kSeekFromStart, int32_t(hf::kTableOffset), position) &&
        dos_read(p, handle, table, hf::kTableBytes, got) && got == hf::kTableBytes) {
      uint16_t size = 0;
      while (load_topic(p, handle, table, topic, size)) {
        if (show_pages(p, work(p, help_place::kText), size, topic) == AfterPages::kLeave) break;
      }
    }
    dos_close(p, handle);
  }
  restore_state(p, p.scr, saved);
}

}  // namespace tvn

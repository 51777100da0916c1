// The Find command's window: the pattern and pause questions, the report of the walk
// (tvn/find/find_engine.h) on the whole screen with the keys the user presses during it, and
// what it chose at a match. A View in the middle of the walk keeps the screen aside and puts it
// back before the walk goes on.
#include "tvn/find/find.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/dos/dos_calls.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/find/find_engine.h"
#include "tvn/listing/reader.h"
#include "tvn/menu/menu.h"
#include "tvn/menu/pattern_prompt.h"
#include "tvn/ops/erase_command.h"
#include "tvn/viewer/viewer.h"
#include "tvn/window/file_list.h"
#include "tvn/window/windows.h"

namespace tvn {

namespace {

using namespace find_layout;
using screen::ColourClass;
using screen::Key;

constexpr uint8_t kBlink = 0x80;
constexpr int kKeyLine = screen::kRows;
constexpr int kTopRule = 2, kBottomRule = 24;

bool drive_is_valid(const StartupState& start, char letter) {
  return letter >= 'A' && letter <= 'Z' && start.drive_table[size_t(letter - 'A')] != kNoDrive;
}

class FindRun : public FindTalk {
 public:
  explicit FindRun(Program& p) : p_(p) {}

  void draw_frame(const char* pattern) {
    screen::Screen& scr = p_.scr;
    scr.set_text_window(screen::kFullScreen);
    scr.use_class(ColourClass::kNormal);
    scr.clear_text_window();
    put(1, kTitleColumn, find_text::kTitle, ColourClass::kNormal);
    char field[kPatternWidth + 1];
    std::memset(field, ' ', kPatternWidth);
    std::memcpy(field, pattern, std::min<size_t>(std::strlen(pattern), kPatternWidth));
    field[kPatternWidth] = 0;
    put(1, kPatternColumn, field, ColourClass::kHighlight);
    for (int row : {kTopRule, kBottomRule}) {
      scr.fill_cells(screen::cell_offset(row, 1), screen::glyph::kSingleHorizontal,
                     screen::kColumns);
      scr.fill_cells(screen::attribute_offset(row, 1), attr(ColourClass::kNormal),
                     screen::kColumns);
    }
    key_line(find_text::kPauseLine, "PAUSE");
  }

  void searching(const char* path) override {
    if (matched_) {
      // A blank line below the last match, then the new heading.
      heading_ = 0;
      advance();
      advance();
      matched_ = false;
    }
    heading_ = out_;
    clear_row(out_);
    put(out_, 1, find_text::kSearching, ColourClass::kHighlight);
    char shown[screen::kColumns - kPathColumn + 2];
    const size_t n = std::min(strnlen(path, kPathSize), sizeof shown - 1);
    std::memcpy(shown, path, n);
    shown[n] = 0;
    put(out_, kPathColumn, shown, ColourClass::kHighlight);
    // The whole heading line is highlighted, the blanks between and after the words too.
    p_.scr.fill_cells(screen::attribute_offset(out_, 1), attr(ColourClass::kHighlight),
                      kHeadingWidth);
  }

  void found(const char* name) override {
    matched_ = true;
    advance();
    clear_row(out_);
    put(out_, kNameColumn, name, ColourClass::kNormal);
  }

  // A key pressed during the walk pauses the report until the next key; ESC stops it.
  bool keep_going() override {
    uint16_t waiting = 0;
    if (!p_.m.key_waiting(waiting)) return true;
    if (is_esc(read_key())) return false;
    key_line(find_text::kStartLine, "START");
    const bool esc = is_esc(read_key());
    key_line(find_text::kPauseLine, "PAUSE");
    return !esc;
  }

  FindChoice choose() override {
    for (;;) {
      options_line();
      const Key k = read_key();
      if (is_esc(k)) return FindChoice::kStop;
      if (k.extended) {
        if (screen::alt_key_character_of_scan(k.value) == 'E') return FindChoice::kErase;
        continue;
      }
      switch (k.value) {
        case 'C':
          key_line(find_text::kPauseLine, "PAUSE");
          return FindChoice::kContinue;
        case 'J':
          return FindChoice::kJump;
        case 'V':
          return FindChoice::kView;
        default:
          break;
      }
    }
  }

  void erased(bool ok) override {
    const char* result = ok ? erase_text::kFileErased : erase_text::kUnableToErase;
    put(out_, erase_text::kFoundResultColumn, result, ColourClass::kNormal);
    key_line(find_text::kPauseLine, "PAUSE");
  }

  // The viewer on the match, and the report as it was afterwards.
  void view(const char* directory, const FileEntry& e) override {
    std::vector<uint8_t> cells(p_.scr.video_memory(0),
                               p_.scr.video_memory(0) + screen::kScreenBytes);
    const screen::TextWindow window = p_.scr.text_window();
    view_found_file(p_, directory, e);
    p_.scr.set_text_window(window);
    std::memcpy(p_.scr.video_memory(0), cells.data(), cells.size());
    clear_dos_error(p_);
    p_.scr.keys().esc_flag = false;
  }

  // After the walk: the closing line, and the note that nothing matched.
  void finish(bool found_any) {
    screen::Screen& scr = p_.scr;
    clear_row(kKeyLine);
    put(kKeyLine, kFinishedColumn, find_text::kFinished, ColourClass::kNormal);
    scr.ring_bell();
    if (!found_any) {
      advance();
      clear_row(out_);
      put(out_, kNoMatchesColumn, find_text::kNoMatches, kNoMatchesAttribute);
      p_.scr.fill_cells(screen::attribute_offset(out_, 1), kNoMatchesAttribute, screen::kColumns);
    }
    scr.flush_keyboard();
    read_key();
  }

 private:
  uint8_t attr(ColourClass c) const { return p_.scr.attribute_of(c); }

  void put(int row, int column, const char* text, ColourClass c) {
    put(row, column, text, attr(c));
  }
  void put(int row, int column, const char* text, uint8_t attribute) {
    const uint16_t n = uint16_t(std::min<size_t>(std::strlen(text), size_t(81 - column)));
    p_.scr.write_text(text, screen::cell_offset(row, column), n);
    p_.scr.fill_cells(screen::attribute_offset(row, column), attribute, n);
  }
  void clear_row(int row) {
    p_.scr.fill_cells(screen::cell_offset(row, 1), ' ', screen::kColumns);
    p_.scr.fill_cells(screen::attribute_offset(row, 1), attr(ColourClass::kNormal),
                      screen::kColumns);
  }
  // Repaints the words of a line already written, from `column` on.
  void mark(int row, int column, const char* line, const char* word, uint8_t attribute) {
    const char* at = std::strstr(line, word);
    if (at == nullptr) return;
    p_.scr.fill_cells(screen::attribute_offset(row, column + int(at - line)), attribute,
                      uint16_t(std::strlen(word)));
  }

  // Line 25: the PAUSE or START line, its word blinking and ESC highlighted.
  void key_line(const char* line, const char* word) {
    clear_row(kKeyLine);
    put(kKeyLine, kKeyLineColumn, line, ColourClass::kNormal);
    const uint8_t high = attr(ColourClass::kHighlight);
    mark(kKeyLine, kKeyLineColumn, line, word, uint8_t(high | kBlink));
    mark(kKeyLine, kKeyLineColumn, line, "ESC", high);
  }

  void options_line() {
    const char* line = find_text::kOptions;
    clear_row(kKeyLine);
    put(kKeyLine, 1, line, ColourClass::kNormal);
    const uint8_t high = attr(ColourClass::kHighlight);
    for (const char* word : {"(C", "(J", "(V", "(ALT-E", " ESC"}) {
      const char* at = std::strstr(line, word);
      if (at == nullptr) continue;
      const int skip = 1;  // the bracket or blank in front
      p_.scr.fill_cells(screen::attribute_offset(kKeyLine, 1 + int(at - line) + skip), high,
                        uint16_t(std::strlen(word) - size_t(skip)));
    }
  }

  Key read_key() {
    const Key k = p_.dialogs.read_key();
    p_.scr.keys().last_key = k.value;
    return k;
  }
  static bool is_esc(Key k) { return !k.extended && k.value == screen::ascii::kEsc; }

  // The next report line: down one, or the report scrolls, keeping the current heading on the
  // report's first line once it has got there.
  void advance() {
    if (out_ < kLastReportRow) {
      ++out_;
      return;
    }
    const int top = heading_ == kFirstReportRow ? kFirstReportRow + 1 : kFirstReportRow;
    p_.scr.use_class(ColourClass::kNormal);
    p_.scr.scroll_up(1, uint8_t(top - 1), 0, uint8_t(kLastReportRow - 1),
                     uint8_t(screen::kColumns - 1));
    if (heading_ > kFirstReportRow) --heading_;
  }

  Program& p_;
  int out_ = kFirstReportRow;  // the row of the last report line
  int heading_ = 0;            // the row of the current directory's heading, 0 when none
  bool matched_ = false;       // the current directory has matches
};

// Asks the pause question in the pattern prompt's box. False on ESC.
bool ask_pause(Program& p, bool& pause) {
  p.scr.keys().help_topic = kPauseHelpTopic;
  p.scr.set_text_window(screen::message_box::kInside);
  p.dialogs.clear_box_body();
  for (;;) {
    const Key k =
        p.dialogs.prompt_for_key(kQuestionLine, kQuestionColumn, find_text::kPauseQuestion);
    if (k.extended) continue;
    switch (k.value) {
      case screen::ascii::kEsc:
        return false;
      case 'N':
        pause = false;
        return true;
      case 'Y':
      case screen::ascii::kReturn:
        pause = true;
        return true;
      default:
        break;
    }
  }
}

// Jump: the found file's directory into the current window, the file on the bar.
void jump_to_match(Program& p, const char* directory,
                   const uint8_t name[entry::kNameAndExtensionSize]) {
  DirectoryWindows& d = p.windows;
  choose_window_for_new_directory(p);
  Listing& s = d.slot();
  std::memset(s.path, 0, sizeof s.path);
  std::memcpy(s.path, directory, strnlen(directory, kPathSize));
  read_drive_geometry(p, s);
  load_fat_window(p, s);
  report_pending_disk_error(p);
  if (p.dos_error.state == kDosCritical) return;
  if (!p.reader.dos_mode) {
    s.start_sector = resolve_path(p, s, tvn_configuration.search_attributes);
    clear_dos_error(p);
    // Resolving walked directories through the FAT window; it is loaded afresh for the reading.
    load_fat_window(p, s);
    report_pending_disk_error(p);
    if (p.dos_error.state == kDosCritical) return;
  }
  p.scr.restore_screen();
  d.path_source = PathSource::kReread;
  show_path(p);
  read_directory(p);
  if (p.dos_error.state == kDosCritical) {
    clear_window(p, d.current_slot);
    write_path(p);
    return;
  }
  write_path(p);
  const Listing& w = d.window();
  for (int i = 0; i < w.entry_count(); ++i) {
    const int position = w.first_index + i;
    if (std::memcmp(d.entry_at(position).name(), name, entry::kNameAndExtensionSize) == 0) {
      go_to_entry(p, position);
      break;
    }
  }
  redraw_counts(p);
}

}  // namespace

void find_command(Program& p) {
  p.loop.menu_position = kMenuFind;
  screen::Screen& scr = p.scr;
  save_list_area(p);
  scr.save_screen();
  if (!drive_is_valid(p.start, p.windows.window().drive_letter())) {
    p.dialogs.open_message_box();
    scr.draw_title(find_text::kNoDriveTitle);
    p.dialogs.show_message_and_wait(screen::message_box::kMessageRow,
                                    screen::message_box::kMessageColumn, find_text::kNoDrive);
    scr.restore_screen();
    return;
  }
  scr.keys().help_topic = kPromptHelpTopic;
  if (!pattern_prompt(p, find_text::kPromptTitle, find_text::kPromptVerb, PromptVariant::kRecall)) {
    return;
  }
  bool pause = true;
  if (!ask_pause(p, pause)) {
    scr.set_text_window(screen::kFullScreen);
    scr.restore_screen();
    return;
  }
  scr.keys().help_gate = screen::help_gate::kOff;
  char pattern[kPatternTextSize];
  normalise_find_pattern(p.prompt.answer.data(), pattern);

  DirectoryWindows& d = p.windows;
  Listing& where = d.slots[kDestinationSlot];
  char destination[kPathSize + 1];
  std::memcpy(destination, where.path, sizeof destination);
  std::memset(where.path, 0, sizeof where.path);
  where.path[0] = d.window().drive_letter();
  where.path[1] = ':';
  where.path[2] = '\\';

  FindRun run(p);
  run.draw_frame(pattern);
  FindRequest request;
  request.pattern = pattern;
  request.pause = pause;
  const FindResult found = find_files(p, where, request, run);
  p.map.directories_read += found.directories_read;
  std::memcpy(where.path, destination, sizeof destination);

  if (found.outcome.kind == Outcome::kCritical || found.outcome.kind == Outcome::kFailed) {
    report_pending_disk_error(p);
    scr.restore_screen();
  } else if (found.jump) {
    jump_to_match(p, found.directory, found.name);
  } else {
    if (found.outcome.kind != Outcome::kStopped) run.finish(found.found_any);
    scr.restore_screen();
    if (found.erased) re_read_directory(p);
  }
  scr.set_text_window(screen::kFullScreen);
}

}  // namespace tvn

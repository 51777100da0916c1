// The viewer's window: its screen, its keys and automatic scrolling over a FileView.
#include "tvn/viewer/viewer.h"

#include <cstring>

#include "pc/base/bytes.h"
#include "pc/base/dos_layout.h"
#include "screen/keys.h"
#include "screen/layout.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/dos/dos_calls.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/operation_path.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

using screen::ColourClass;
using screen::Key;
namespace scan = screen::scan;

// Rows and columns here count from 1; the scroll calls further down count from 0 and get these
// values less one.
constexpr int kHeaderRow = 1, kTopRuleRow = 2, kFirstLineRow = 3, kLastLineRow = 23;
constexpr int kBottomRuleRow = 24, kCommandsRow = 25;
constexpr int kNameColumn = 10, kNameWidth = 12;
constexpr int kEscapeColumn = 36, kFilterColumn = 66, kFilterStateColumn = 76;
constexpr int kFilterStateWidth = 3;
constexpr char kViewing[] = "Viewing:";
constexpr char kPressEscape[] = "Press ESC to exit";
// "Press " is 6 characters long, so with the text at column 36 the word ESC starts at column 42
// and is repainted there.
constexpr int kEscapeAt = 6;  // "ESC" within kPressEscape
constexpr char kFilterLabel[] = "(F)ilter:";
// Indexed by the value of ViewFilter, so the order must follow that enum. "ON " has a blank to
// fill the 3 columns; without it the last F of "OFF" would stay on the screen.
constexpr const char* kFilterStates[] = {"OFF", "ON ", "W/S"};
constexpr char kCommands[] =
    "Commands:  PgUp  PgDn  Home  End  1..9 (9 is fastest)  \x18 \x19  "
    "(H)ex  (N)ormal";
// Columns within kCommands, counted from 1: "Commands:" and two blanks take 11, so PgUp starts at
// 12 and the 27 key characters end at 38. A change to the text must move these columns with it.
constexpr int kKeysColumn = 12, kKeysWidth = 27;  // "PgUp  PgDn  Home  End  1..9"
constexpr int kUpArrowColumn = 56, kDownArrowColumn = 58;
constexpr int kHexLetterColumn = 62, kNormalLetterColumn = 69;
constexpr uint8_t kSearchAll = 0x2F;  // find first's attributes: every file, hidden and system
constexpr uint8_t kReadOnlyAccess = 0;
constexpr int kPageSteps = view::kScreenLines - 1;  // the old top line becomes the last line

// The last movement key sets it; automatic scrolling follows it and the arrow in the commands row
// shows it.
enum class Direction : uint8_t { kUp, kDown };

// Drives a FileView from the keyboard. run() draws the first page and hands keys to carry_out(),
// which calls the movement methods. They share v_.lines: lines[0] is the top of the screen, and
// the entries after it come from the offsets lay_out() returns. The movement methods report
// nothing: on a failed read they stop early and their callers ask ended().
class Viewer {
 public:
  Viewer(Core& c, screen::Screen& scr, screen::Dialogs& dialogs, FileView& v)
      : c_(c), scr_(scr), dialogs_(dialogs), v_(v) {}
  void paint_frame(const char* name);
  void run();

 private:
  void show_filter();
  void show_direction();
  void put_line(int screen_line, const ViewLine& text);
  // Lays out and draws every line from the top; with a page key, stops drawing while the same
  // key waits.
  void draw_all(uint8_t page_key = 0);
  void draw_line(int index);
  bool key_waiting(uint16_t& code);
  bool same_key_waiting(uint8_t scan_code);

  void home();
  void end();
  void page_up();
  void page_down();
  void line_up();
  void line_down();
  void set_mode(ViewMode m);
  void next_filter();
  void after_mode_change();
  // Carries out one key; false when the view ends.
  bool carry_out(Key k);
  // Scrolls in the current direction at a speed until a key that is no digit comes; returns
  // that key.
  Key scroll_automatically(int speed);
  bool ended() const { return v_.failed || c_.dos_error.state == kDosCritical; }

  Core& c_;
  screen::Screen& scr_;
  screen::Dialogs& dialogs_;
  FileView& v_;
  Direction direction_ = Direction::kDown;
  // True when draw_all() stopped drawing early: v_.lines then describes the new page while the
  // screen still shows lines of an old one.
  bool stale_ = false;
};

// A cell is a character byte followed by its attribute byte, so the colour fill starts one byte
// after the text. The length comes from `count`; the name field is passed without a closing zero.
void write_cells(screen::Screen& scr, int row, int column, const char* text, int count,
                 ColourClass c) {
  const uint16_t at = screen::cell_offset(row, column);
  scr.write_text(text, at, uint16_t(count));
  scr.fill_cells(uint16_t(at + 1), scr.attribute_of(c), uint16_t(count));
}

void paint_class(screen::Screen& scr, int row, int column, int count, ColourClass c) {
  scr.fill_cells(screen::attribute_offset(row, column), scr.attribute_of(c), uint16_t(count));
}

void Viewer::paint_frame(const char* name) {
  screen::Screen& scr = scr_;
  scr.set_text_window(1, 1, screen::kRows, screen::kColumns);
  scr.use_class(ColourClass::kNormal);
  scr.clear_text_window();
  paint_class(scr, kHeaderRow, 1, screen::kColumns, ColourClass::kLabel);
  write_cells(scr, kHeaderRow, 1, kViewing, int(sizeof kViewing - 1), ColourClass::kLabel);
  char field[kNameWidth + 1];
  // Blanks first, then at most 12 characters of the name, so a short name leaves no stray bytes in
  // the field.
  std::memset(field, ' ', kNameWidth);
  std::memcpy(field, name, strnlen(name, kNameWidth));
  write_cells(scr, kHeaderRow, kNameColumn, field, kNameWidth, ColourClass::kNormal);
  write_cells(scr, kHeaderRow, kEscapeColumn, kPressEscape, int(sizeof kPressEscape - 1),
              ColourClass::kLabel);
  // Must follow the text, because write_cells has just coloured the whole phrase as a label.
  paint_class(scr, kHeaderRow, kEscapeColumn + kEscapeAt, 3, ColourClass::kNormal);
  write_cells(scr, kHeaderRow, kFilterColumn, kFilterLabel, int(sizeof kFilterLabel - 1),
              ColourClass::kLabel);
  paint_class(scr, kHeaderRow, kFilterColumn + 1, 1, ColourClass::kNormal);
  show_filter();
  for (int row : {kTopRuleRow, kBottomRuleRow}) {
    scr.fill_cells(screen::cell_offset(row, 1), screen::glyph::kSingleHorizontal, screen::kColumns);
    paint_class(scr, row, 1, screen::kColumns, ColourClass::kFrame);
  }
  paint_class(scr, kCommandsRow, 1, screen::kColumns, ColourClass::kLabel);
  write_cells(scr, kCommandsRow, 1, kCommands, int(sizeof kCommands - 1), ColourClass::kLabel);
  paint_class(scr, kCommandsRow, kKeysColumn, kKeysWidth, ColourClass::kNormal);
  paint_class(scr, kCommandsRow, kHexLetterColumn, 1, ColourClass::kNormal);
  paint_class(scr, kCommandsRow, kNormalLetterColumn, 1, ColourClass::kNormal);
  show_direction();
}

void Viewer::show_filter() {
  write_cells(scr_, kHeaderRow, kFilterStateColumn, kFilterStates[size_t(v_.filter)],
              kFilterStateWidth, ColourClass::kHighlight);
}

void Viewer::show_direction() {
  const bool up = direction_ == Direction::kUp;
  paint_class(scr_, kCommandsRow, kUpArrowColumn, 1,
              up ? ColourClass::kNormal : ColourClass::kLabel);
  paint_class(scr_, kCommandsRow, kDownArrowColumn, 1,
              up ? ColourClass::kLabel : ColourClass::kNormal);
}

void Viewer::put_line(int screen_line, const ViewLine& text) {
  write_cells(scr_, kFirstLineRow + screen_line, 1, text.data(), view::kLineWidth,
              ColourClass::kNormal);
}

bool Viewer::key_waiting(uint16_t& code) {
  return c_.m.key_waiting(code);
}

// The low byte of the code is the character and the high byte the scan code; 0 or E0h as the
// character marks an extended key. PgUp comes as 4900h or 49E0h and matches, while 4939h, the
// keypad's 9, does not.
bool Viewer::same_key_waiting(uint8_t scan_code) {
  uint16_t code = 0;
  if (!key_waiting(code)) return false;
  const uint8_t ascii = uint8_t(code);
  return (ascii == 0 || ascii == 0xE0) && uint8_t(code >> 8) == scan_code;
}

void Viewer::draw_all(uint8_t page_key) {
  ViewLine text;
  bool drawing = true;
  uint32_t at = v_.lines[0];
  for (int i = 0; i < view::kScreenLines; ++i) {
    v_.lines[size_t(i)] = at;
    // The layout goes on after drawing has stopped, since the next page step needs the complete
    // table of line starts.
    at = v_.lay_out(at, text);
    if (ended()) return;
    if (drawing) {
      put_line(i, text);
      // Checked after a line is put, so a held page key still shows at least the top line of each
      // page it passes.
      if (page_key != 0 && same_key_waiting(page_key)) drawing = false;
    }
  }
  v_.lines[view::kScreenLines] = at;
  stale_ = !drawing;
}

// Also renews the start of the following line, so redrawing a run of lines must go from the top
// down.
void Viewer::draw_line(int index) {
  ViewLine text;
  const uint32_t next = v_.lay_out(v_.lines[size_t(index)], text);
  if (ended()) return;
  v_.lines[size_t(index + 1)] = next;
  put_line(index, text);
}

void Viewer::home() {
  direction_ = Direction::kDown;
  if (!v_.read_block(0)) return;
  v_.lines[0] = 0;
  draw_all();
}

void Viewer::end() {
  const uint32_t size = v_.size();
  // The block is placed to end with the file: for 10000 bytes it starts at 1809 and holds the last
  // 8191. Smaller files need no read here, as line_before() reads a block when the one held does
  // not reach.
  if (size > view::kBlockSize && !v_.read_block(size - (view::kBlockSize - 1))) return;
  uint32_t top = size;
  // Hexadecimal lines start at multiples of 16. A size of 1000 gives 992, and 20 steps back give
  // 672, so the last of the 21 lines shows the final 8 bytes.
  if (v_.mode == ViewMode::kHex) top -= top % view::kHexBytesPerLine;
  v_.lines[0] = top;
  // Gets page_up() past its check for a top of 0, which a 10-byte file has here in hexadecimal
  // mode.
  stale_ = true;
  page_up();
}

void Viewer::page_up() {
  direction_ = Direction::kUp;
  if (v_.lines[0] == 0 && !stale_) return;
  uint32_t top = v_.lines[0];
  for (int i = 0; i < kPageSteps && top > 0; ++i) {
    // line_before() looks at lines[1] when it places a new block, so the entry must follow the top
    // as it moves back.
    v_.lines[1] = top;
    top = v_.line_before(top);
    if (ended()) return;
  }
  v_.lines[0] = top;
  draw_all(scan::kPgUp);
}

void Viewer::page_down() {
  direction_ = Direction::kDown;
  if (v_.lines[view::kScreenLines] >= v_.size() && !stale_) return;
  // The last line shown becomes the top: from offset 0 in hexadecimal mode the new top is 320.
  // With the end already on the screen a stale page is redrawn where it stands.
  if (v_.lines[view::kScreenLines] < v_.size()) v_.lines[0] = v_.lines[kPageSteps];
  draw_all(scan::kPgDn);
}

void Viewer::line_up() {
  direction_ = Direction::kUp;
  if (v_.lines[0] == 0) return;
  // Scrolling moves what the screen holds, so the screen must first agree with the line table.
  if (stale_) {
    draw_all();
    if (ended()) return;
  }
  screen::Screen& scr = scr_;
  scr.use_class(ColourClass::kNormal);
  scr.scroll_down(1, kFirstLineRow - 1, 0, kLastLineRow - 1, screen::kColumns - 1);
  // From the end backwards, so that an entry is copied before it is overwritten.
  for (int i = view::kScreenLines; i > 0; --i) v_.lines[size_t(i)] = v_.lines[size_t(i - 1)];
  // line_before() sets the flag but does not clear it, and a leftover from page_up() would cause
  // needless redrawing below.
  v_.continuation = false;
  v_.lines[0] = v_.line_before(v_.lines[1]);
  if (ended()) return;
  // A line that did not end at its line feed was laid out at another column before: the lines
  // below follow it again.
  draw_line(0);
  // Take a 200-character line with the old top 20 characters into it. The step back finds its
  // start, but 80 characters are drawn there, so the next line now starts at 80 instead of 20.
  // Redrawing goes on until a line ends at its line feed.
  for (int i = 1; i < view::kScreenLines && v_.continuation && !ended(); ++i) draw_line(i);
}

void Viewer::line_down() {
  direction_ = Direction::kDown;
  if (v_.lines[view::kScreenLines] >= v_.size()) return;
  if (stale_) {
    draw_all();
    if (ended()) return;
  }
  screen::Screen& scr = scr_;
  scr.use_class(ColourClass::kNormal);
  scr.scroll_up(1, kFirstLineRow - 1, 0, kLastLineRow - 1, screen::kColumns - 1);
  for (int i = 0; i < view::kScreenLines; ++i) v_.lines[size_t(i)] = v_.lines[size_t(i + 1)];
  draw_line(view::kScreenLines - 1);
}

void Viewer::set_mode(ViewMode m) {
  if (v_.mode == m) return;
  v_.mode = m;
  // Rounds down to a multiple of 16, so the dump's offsets stay aligned: 1000 becomes 992.
  if (m == ViewMode::kHex) v_.lines[0] -= v_.lines[0] % view::kHexBytesPerLine;
  after_mode_change();
}

void Viewer::next_filter() {
  v_.filter = ViewFilter((uint8_t(v_.filter) + 1) % 3);
  show_filter();
  after_mode_change();
}

void Viewer::after_mode_change() {
  // Laying out a page may have moved the buffer to a later block than the top's. Reading from the
  // top serves the whole redraw, since 21 lines take at most 1680 bytes.
  if (v_.lines[0] < v_.buffer_start() && !v_.read_block(v_.lines[0])) return;
  draw_all();
}

bool Viewer::carry_out(Key k) {
  if (!k.extended) {
    switch (k.value) {
      case screen::ascii::kEsc:
        return false;
      case 'N':
      case 'A':
        set_mode(ViewMode::kText);
        break;
      case 'H':
        set_mode(ViewMode::kHex);
        break;
      case 'F':
        next_filter();
        break;
      default:
        if (k.value >= '1' && k.value <= '9') {
          // The key that ended the scrolling is carried out in turn. It is not a digit, so this
          // goes one level deep.
          return carry_out(scroll_automatically(k.value - '0'));
        }
        break;
    }
  } else {
    switch (k.value) {
      case scan::kHome:
        home();
        break;
      case scan::kEnd:
        end();
        break;
      case scan::kPgUp:
        page_up();
        break;
      case scan::kPgDn:
        page_down();
        break;
      case scan::kUp:
        line_up();
        break;
      case scan::kDown:
        line_down();
        break;
      default:
        break;
    }
  }
  show_direction();
  return !ended();
}

// Reaching either end of the file does not stop the loop: the line steps then do nothing until a
// key comes.
Key Viewer::scroll_automatically(int speed) {
  for (;;) {
    uint16_t code = 0;
    // Speed 9 scrolls without a pause.
    if (speed < 9) scr_.pause(speed);
    if (key_waiting(code)) {
      const Key k = dialogs_.read_key();
      if (!k.extended && k.value >= '1' && k.value <= '9') {
        speed = k.value - '0';
        continue;
      }
      return k;
    }
    if (direction_ == Direction::kUp) {
      line_up();
    } else {
      line_down();
    }
    show_direction();
    // A made-up Esc lets carry_out() end the view the same way as the real key.
    if (ended()) return Key{screen::ascii::kEsc, false};
  }
}

void Viewer::run() {
  home();
  while (!ended()) {
    const Key k = dialogs_.read_key();
    scr_.keys().last_key = k.value;
    if (!carry_out(k)) break;
  }
}

// Opens the file, views it and closes it; a file that cannot be opened is reported in the box.
void view_file(Program& p, const char* path, const char* name) {
  screen::KeyState& keys = p.scr.keys();
  // Kept so that both ways out of the function can put it back.
  const uint8_t gate = keys.help_gate;
  keys.help_gate = screen::help_gate::kOff;
  uint16_t handle = 0;
  uint32_t size = 0;
  bool opened = dos_open(p, path, kReadOnlyAccess, handle);
  if (opened && dos_find_first(p, path, kSearchAll)) {
    // The size comes from the directory entry that the search left in its buffer, not from the
    // open handle.
    size = pc::load32(p.m.memory().at(p.dos_error.search_buffer) + pc::dta::kSize);
  } else if (opened) {
    const DosError lookup = p.dos_error;  // the close must not hide why the lookup failed
    dos_close(p, handle);
    p.dos_error = lookup;
    opened = false;
  }
  if (!opened) {
    // Other failure states close the view without a box. The saved screen comes back first, so the
    // box stands over the list.
    if (p.dos_error.state == kDosFailed) {
      p.scr.restore_screen();
      p.dialogs.open_message_box();
      p.scr.draw_title(viewer_text::kTitle);
      p.dialogs.show_error_in_box(viewer_text::kCannotOpen);
    }
    keys.help_gate = gate;
    return;
  }
  // paint_frame() sets the text window to the full screen; the caller's window returns after the
  // close.
  const screen::TextWindow window = p.scr.text_window();
  FileView v(p, handle, size);
  v.mode = p.viewer.mode;
  v.filter = p.viewer.filter;
  Viewer w(p, p.scr, p.dialogs, v);
  w.paint_frame(name);
  w.run();
  // Copied back even after a failed read, so the next view starts in the mode and filter last
  // chosen.
  p.viewer.mode = v.mode;
  p.viewer.filter = v.filter;
  dos_close(p, handle);
  p.scr.set_text_window(window);
  keys.help_gate = gate;
}

}  // namespace

void view_command(Program& p) {
  p.loop.menu_position = kMenuView;
  const FileEntry* e = current_entry(p.windows);
  if (e == nullptr) return;
  if (e->is_directory()) {
    p.dialogs.restore_list_area_for_dialog();
    p.scr.draw_title(viewer_text::kTitle);
    p.dialogs.show_error_in_box(viewer_text::kDirectory);
    return;
  }
  // The viewer paints over the whole screen, and view_found_file() leaves saving and restoring to
  // its caller.
  p.scr.save_screen();
  view_found_file(p, p.windows.window().path, *e);
  p.scr.restore_screen();
}

void view_found_file(Program& p, const char* directory, const FileEntry& e) {
  char path[kOperationPathSize + 1];
  join_path(directory, e, path);
  // The two extra bytes hold the dot and the closing zero.
  char name[entry::kNameAndExtensionSize + 2];
  dotted_name(e, name);
  view_file(p, path, name);
}

}  // namespace tvn

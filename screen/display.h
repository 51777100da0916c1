// TVN's screen layer: direct access to text video memory, the text window and output position,
// the hardware cursor, the BIOS keyboard, the two template screens with their colour classes,
// the screen save areas, boxes and titles, and the field formatters.
//
// Positions are 1-based (row 1 to 25, column 1 to 80) unless a routine says otherwise; offsets
// are byte offsets into the video segment (the character byte of a cell is even, its attribute
// odd).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/machine.h"
#include "screen/colour.h"
#include "screen/hardware.h"
#include "screen/keys.h"
#include "screen/layout.h"
#include "screen/templates.h"

namespace screen {

// The rectangle of the screen inside which positioning, clearing and titles work; inclusive.
struct TextWindow {
  uint8_t top = 1;
  uint8_t left = 1;
  uint8_t bottom = kRows;
  uint8_t right = kColumns;
  friend constexpr bool operator==(TextWindow, TextWindow) = default;
};
constexpr TextWindow kFullScreen{};

// The display state that start-up reads from the BIOS and that every routine here works with.
struct DisplayState {
  uint8_t entry_mode = 3;  // the BIOS video mode at entry; kept when start-up changes the mode
  uint8_t active_page = 0;
  uint16_t columns = kColumns;
  uint16_t video_segment = pc::addr::kColourVideoSeg;
  uint16_t mode_control_port = 0x3D8;
  uint16_t colour_select_port = 0x3D9;
  uint16_t status_port = 0x3DA;
  uint8_t mode_register = 0x29;         // the BIOS's last value for the mode-control register
  uint8_t attribute = kPlainAttribute;  // the current attribute
  TextWindow window;
  uint16_t output_position = 0;  // offset of the character byte where `put_character` writes
  bool initialising = false;     // while set, `go_to` leaves the hardware cursor alone
  ColourTable colour_class = kDefaultColourTable;
};

// The help gate: whether the key reader opens help on F1.
namespace help_gate {
constexpr uint8_t kOff = 0;   // F1 is not intercepted
constexpr uint8_t kOn = 1;    // F1 opens help
constexpr uint8_t kOpen = 2;  // help is open: F1 is an ordinary key there
}  // namespace help_gate

// The key last read and whether it was an extended key. `pause` sets the last key to
// kPauseCutShort when a waiting key ends it. The key reader keeps the rest: the RETURN and ESC
// flags of the last read, the no-upper-case flag, and the help gate and topic.
struct KeyState {
  uint8_t last_key = 0;
  bool extended = false;
  bool return_flag = false;
  bool esc_flag = false;
  bool no_upper_case = false;
  uint8_t help_gate = help_gate::kOff;
  uint8_t help_topic = 0;
};

// Characters that `put_character` moves the output position with instead of showing them.
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLastControlCode = 0x0A;  // codes up to here are never stored

// The shared text buffer of the field formatters.
constexpr int kTextBufferSize = 80;
constexpr int kCountFieldWidth = 5;
constexpr int kDateTextWidth = 8;
constexpr int kTimeTextWidth = 8;

// `pause`: passes per speed step, and the length of one pass.
constexpr int kSlowestPauseSpeed = 1;
constexpr int kNoPauseSpeed = 9;
constexpr int kPausePassesPerStep = 100;
constexpr uint32_t kPausePassMs = 1;

class Screen {
 public:
  explicit Screen(pc::Machine& machine);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  DisplayState& state() { return state_; }
  const DisplayState& state() const { return state_; }
  KeyState& keys() { return keys_; }
  pc::Machine& machine() { return machine_; }

  // --- Start-up and exit -------------------------------------------------------------------
  // Start-up's display step: reads the mode (switching 40-column text to mode 3 while keeping
  // the entry mode), takes the mode-register value and the ports from the BIOS data area, sets
  // the video segment, and copies the monochrome table (entry mode 7) or the colour table into
  // the colour classes. The text window is the full screen.
  void set_up_display(const ColourTable& mono_table, const ColourTable& colour_table);
  // The screen reset at exit: full-screen window at (1, 1), attribute 07h, cursor shown, the
  // screen cleared with 07h, and a 40-column entry mode set again.
  void reset_at_exit();

  // --- BIOS video (int 10h) ----------------------------------------------------------------
  // Function 0Fh: records the mode as the entry mode, the columns and the active page; the
  // current attribute becomes 07h in the text modes and 00h in any other. Returns the mode.
  uint8_t read_video_mode();
  void set_video_mode(uint8_t mode);
  // Function 02h on the active page; row and column are 1-based screen positions.
  void set_cursor_position(int row, int column);
  // Functions 06h and 07h with 0-based corners, filling with the current attribute; 0 lines
  // clears the rectangle.
  void scroll_up(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
  void scroll_down(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
  // The same over the current text window.
  void scroll_window_up(uint8_t lines);
  void scroll_window_down(uint8_t lines);
  // Teletype output of the bell on the active page.
  void ring_bell();

  // --- Text window, output position and attribute ------------------------------------------
  void set_text_window(int top, int left, int bottom, int right);
  void set_text_window(const TextWindow& w) { state_.window = w; }
  const TextWindow& text_window() const { return state_.window; }
  // Row and column inside the text window, from 1. A row below the window lands on its top row,
  // a column right of it on its right column.
  void go_to(int row, int column);
  void set_attribute(uint8_t attribute) { state_.attribute = attribute; }
  uint8_t attribute() const { return state_.attribute; }
  uint8_t attribute_of(ColourClass c) const { return state_.colour_class[size_t(c)]; }
  void use_class(ColourClass c) { state_.attribute = attribute_of(c); }
  void put_character(uint8_t ch);
  void write_string(const char* text);
  void write_normal_string(const char* text);
  void echo_character(uint8_t ch);
  void clear_text_window();
  void blank_text_window();

  // --- Direct video memory ----------------------------------------------------------------
  // Stores `byte` at offset, offset + 2, ... `count` times (characters from an even offset,
  // attributes from an odd one), each store synchronised with the retrace except on 3BAh.
  void fill_cells(uint16_t offset, uint8_t byte, uint16_t count);
  // Copies characters of `text` to offset, offset + 2, ...: up to its NUL with count 0, else
  // exactly `count` bytes. Synchronised with the retrace except at B000h.
  void write_text(const char* text, uint16_t offset, uint16_t count = 0);
  // Copies whole cells one word at a time, each store synchronised with the retrace.
  void copy_cells(pc::FarPtr source, pc::FarPtr destination, uint16_t words);
  void copy_cells(const uint8_t* source, uint8_t* destination, uint16_t words);
  // A plain copy that is safe for overlapping areas; no retrace synchronisation.
  void block_copy(uint32_t bytes, pc::FarPtr source, pc::FarPtr destination);
  void block_copy(uint32_t bytes, const uint8_t* source, uint8_t* destination);
  // The display is switched off around bulk copies, on the colour adapter's port 3D8h only.
  void blank_display();
  void unblank_display();
  // The border takes the background colour of the normal class; or black.
  void set_border_colour();
  void set_border_black();
  void cursor_shape(CursorShape shape);
  // The video segment and a pointer to its byte at `offset`.
  pc::FarPtr video_address(uint16_t offset = 0) const { return {state_.video_segment, offset}; }
  uint8_t* video_memory(uint16_t offset = 0);

  // --- Keyboard (int 16h) -----------------------------------------------------------------
  // Drops every key waiting in the BIOS buffer.
  void flush_keyboard();
  // A delay of (10 - speed) x 100 - 1 passes that a waiting key cuts short (the key stays in the
  // buffer and the last key becomes FFh); speed 9 returns at once. True when cut short.
  bool pause(int speed);

  // --- Templates and save areas -----------------------------------------------------------
  // Paints the main screen from its template straight into video memory, then puts the file
  // list's highlight on list row 0 through `put_highlight` (by default `draw_list_bar(0)`).
  void paint_main_screen(const std::function<void()>& put_highlight = nullptr);
  // Converts the status template once, in place, into ready character and attribute cells.
  void prepare_status_screen();
  bool status_screen_prepared() const { return status_prepared_; }
  // The status screen's cells (after `prepare_status_screen`).
  const uint8_t* status_screen_cells() const { return status_template_.data(); }
  // Start-up's entry of the start drive into the status screen's "Current Startup Drive".
  void set_status_startup_drive(char letter);
  // Blanks the display, saves the whole screen, shows the status screen and unblanks.
  void show_status_screen();

  // The whole-screen save area: the main template's storage once the main screen is painted.
  void save_screen();
  void restore_screen();
  uint8_t* screen_save_area() { return main_template_.data(); }

  // The saved pictures of screen rows 4 to 24, one per directory window.
  static constexpr int kPictures = 2;
  using Picture = std::array<uint8_t, main_screen::kListAreaBytes>;
  Picture& saved_picture(int window) { return pictures_[size_t(window & 1)]; }
  // Each copy blanks the display around itself; a caller that has already blanked it (and
  // switches it back on later) passes false.
  void save_list_area(int window, bool blank_around = true);
  void restore_list_area(int window, bool blank_around = true);

  // The file list's highlight bar on a list row (0 to 16): columns 32-79 in the highlight class
  // with the three inner separators blanked; and its removal.
  void draw_list_bar(int list_row);
  void remove_list_bar(int list_row);

  // --- Boxes, titles, centred text --------------------------------------------------------
  // A double-line frame in the frame class; nothing when less than 3 rows or 3 columns.
  // The current attribute is left at the frame class.
  void draw_box(int top, int left, int bottom, int right);
  // The text centred on row 1 of the text window and a separator on row 2 joined to the box.
  void draw_title(const char* text);
  // Characters of the text on a row of the text window, centred; attributes untouched.
  void centre_text(int row, const char* text);

  // --- Field formatters (into the shared text buffer) -------------------------------------
  char* text_buffer() { return text_buffer_.data(); }
  const char* format_count(uint16_t n);
  const char* format_date(uint16_t dos_date);
  const char* format_time(uint16_t dos_time);
  const char* format_attribute_names(uint8_t attributes);

 private:
  void wait_for_retrace();
  uint8_t& video_byte(uint16_t offset);

  pc::Machine& machine_;
  DisplayState state_;
  KeyState keys_;
  Template main_template_;    // later the whole-screen save area
  Template status_template_;  // later the status screen's ready cells
  bool status_prepared_ = false;
  bool save_area_holds_screen_ = false;  // a screen has been saved over the main template
  std::array<Picture, kPictures> pictures_{};
  std::array<char, kTextBufferSize + 1> text_buffer_{};  // one NUL beyond the buffer, always
};

// The formatters on their own, writing into `out` (at least kTextBufferSize + 1 bytes).
void format_count_into(char* out, uint16_t n);
void format_date_into(char* out, uint16_t dos_date);
void format_time_into(char* out, uint16_t dos_time);
void format_attribute_names_into(char* out, uint8_t attributes);

}  // namespace screen

// Printing: the printer's characters and problems, the listing, the map and the files.
#include "tvn/print/print.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/base/dos_time.h"
#include "pc/bios/printer.h"
#include "screen/texts.h"
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/tree/map_window.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;

constexpr char kPrinterErrorTitle[] = "Printer Error";
constexpr char kFixPrinter[] = "Press RETURN to continue or ESC to quit";
// Indexed by the printer state, so the order must follow the values in printer_state. The empty
// first text belongs to the ready state, for which no problem is told.
constexpr const char* kPrinterMessages[] = {"", "Printer busy or out of paper", "Printer time out",
                                            "Printer I/O error", "Printer out of paper"};
constexpr char kMessageSeparator[] = " - ";
constexpr int kPrinterMessageLine = 5, kFixPrinterLine = 7, kPrinterBoxColumn = 8;

constexpr char kListingTitle[] = "Print Directory Listing";
constexpr char kNoEntries[] = "No entries in current directory listing";
constexpr char kReturnOrEsc[] = "Press RETURN or ESC to continue";
constexpr int kNoEntriesLine = 6, kListingReturnLine = 8;
constexpr char kListingHeader[] = "Directory listing of ";

constexpr char kMapTitle[] = "Print Directory Map";
constexpr char kNoMap[] = "No directory map to print";
constexpr char kUseDirectory[] = "Use the Directory command to scan a drive";
constexpr int kNoMapLine = 6, kUseDirectoryLine = 7, kMapReturnLine = 9;
constexpr char kMapHeader[] = "Directory map of drive ";
constexpr int kStripLevels = 5;  // levels of the map on one strip of paper
constexpr int kStripGap = 4;     // new lines before every strip after the first

// The listing line's fields, each padded to its width.
constexpr int kNameWidth = 16, kSizeWidth = 15, kDateWidth = 14, kTimeWidth = 9;
constexpr char kDirectoryText[] = "<DIRECTORY>";

// Line-drawing characters of the map and their printable forms.
constexpr uint8_t kCorner = 0xC0, kVertical = 0xB3, kTeeDown = 0xC2, kTeeRight = 0xC3,
                  kHorizontal = 0xC4;

// The screen under a box that a print routine opens for a moment, put back when it closes.
class BoxOverScreen {
 public:
  // The text window and the whole screen are kept before the box is opened, since opening it draws
  // over them. The picture lies in the object itself, so each box takes a full screen of stack.
  BoxOverScreen(Program& p, const char* title) : p_(p), window_(p.scr.text_window()) {
    std::memcpy(under_.data(), p.scr.video_memory(0), under_.size());
    p.dialogs.open_message_box();
    p.scr.draw_title(title);
  }
  // Closing the box is left to the end of the scope, so it happens on each way out of the routine
  // that opened it.
  ~BoxOverScreen() {
    std::memcpy(p_.scr.video_memory(0), under_.data(), under_.size());
    p_.scr.set_text_window(window_);
  }
  // A copy would put the old screen back a second time, over whatever was drawn since.
  BoxOverScreen(const BoxOverScreen&) = delete;
  BoxOverScreen& operator=(const BoxOverScreen&) = delete;

 private:
  Program& p_;
  screen::TextWindow window_;
  std::array<uint8_t, screen::kScreenBytes> under_;
};

// Waits for RETURN or ESC; true for RETURN.
bool return_or_escape(Program& p) {
  for (;;) {
    // The two flags tell of the key just read; other keys are ignored and the wait goes on.
    p.dialogs.read_key();
    if (p.scr.keys().return_flag) return true;
    if (p.scr.keys().esc_flag) return false;
  }
}

void write_at(Program& p, int line, int column, const char* text) {
  p.scr.go_to(line, column);
  p.scr.write_normal_string(text);
}

// A message box with centred lines, until RETURN or ESC.
void box_and_wait(Program& p, const char* title,
                  std::initializer_list<std::pair<int, const char*>> lines) {
  BoxOverScreen box(p, title);
  for (const auto& [line, text] : lines) p.scr.centre_text(line, text);
  return_or_escape(p);
}

// The Message line with a text in the frame class, and the cursor after it.
void message_line(Program& p, const char* first, const char* second = nullptr,
                  const char* third = nullptr) {
  p.dialogs.clear_message_line();
  p.scr.use_class(screen::ColourClass::kFrame);
  for (const char* t : {first, second, third}) {
    if (t) p.scr.write_string(t);
  }
}

// Tells the user of a printer problem; true when the user wants to go on.
bool tell_printer_problem(Program& p, PrintState& s, uint8_t state) {
  const char* message = kPrinterMessages[state];
  bool go_on;
  // The map and the listing print from the normal screen and need a box, while the files print
  // from the operation screen, which keeps its message line for this.
  if (s.mode == PrintMode::kMap || s.mode == PrintMode::kListing) {
    BoxOverScreen box(p, kPrinterErrorTitle);
    write_at(p, kPrinterMessageLine, kPrinterBoxColumn, message);
    write_at(p, kFixPrinterLine, kPrinterBoxColumn, kFixPrinter);
    go_on = return_or_escape(p);
  } else {
    message_line(p, message, kMessageSeparator, kFixPrinter);
    go_on = return_or_escape(p);
    p.dialogs.clear_message_line();
  }
  return go_on;
}

uint8_t printer_state_of(uint8_t status) {
  namespace ps = pc::printer_status;
  // Several bits can be set at once, and the first match wins: a status with both time-out and I/O
  // error is told as a time-out. Busy is not found here but in print_character, before the
  // character is sent.
  if (status & ps::kTimeOut) return printer_state::kTimeOut;
  if (status & ps::kIoError) return printer_state::kIoError;
  if (status & ps::kOutOfPaper) return printer_state::kOutOfPaper;
  return printer_state::kReady;
}

// Sends the line until its NUL, stopping as soon as the printer state is not ready.
bool print_line_buffer(Program& p, const char* line) {
  for (; *line; ++line) {
    if (!print_character(p, uint8_t(*line))) return false;
  }
  return true;
}

bool print_new_line(Program& p) {
  return print_character(p, kCarriageReturn) && print_character(p, kLineFeed);
}

void pad(char* line, int width) {
  // `width` is the length of the whole line so far, not of one field. "A.TXT" padded to 16 gets 11
  // blanks; a line already longer is left uncut. The buffer needs kPrintLineSize + 1 bytes, the
  // last for the NUL.
  int n = int(std::strlen(line));
  while (n < width && n < kPrintLineSize) line[n++] = ' ';
  line[n] = 0;
}

void two_places_blank(char* out, int v) {
  // 7 gives " 7" and 12 gives "12". No NUL is written, so the caller must end the string.
  out[0] = v >= 10 ? char('0' + v / 10 % 10) : ' ';
  out[1] = char('0' + v % 10);
}

void print_listing(Program& p) {
  const Listing& w = p.windows.window();
  if (w.entry_count() == 0) {
    box_and_wait(p, kListingTitle,
                 {{kNoEntriesLine, kNoEntries}, {kListingReturnLine, kReturnOrEsc}});
    return;
  }
  PrintState& s = p.printing;
  if (!print_line_buffer(p, kListingHeader) || !print_line_buffer(p, w.path) ||
      !print_new_line(p) || !print_new_line(p)) {
    return;
  }
  // entry_at takes a display position, so the count from 0 is added to the list's first index.
  for (int i = 0; i < w.entry_count() && !s.abort; ++i) {
    char line[kPrintLineSize + 1];
    format_listing_line(p.windows.entry_at(w.first_index + i), line);
    if (!print_line_buffer(p, line) || !print_new_line(p)) return;
  }
  // Reached when the user has not given up; the returns above leave the page in the printer
  // without a form feed.
  print_character(p, kFormFeed);
}

void print_map(Program& p) {
  DirectoryMap& map = p.map;
  // Nodes are numbered from 0, so a map whose last node is 0 has nothing below its first node and
  // counts as no map.
  if (map.drive == 0 || map.last_node == 0) {
    box_and_wait(
        p, kMapTitle,
        {{kNoMapLine, kNoMap}, {kUseDirectoryLine, kUseDirectory}, {kMapReturnLine, kReturnOrEsc}});
    return;
  }
  PrintState& s = p.printing;
  // The strips are made by moving the map's own scroll position, which the map window also uses.
  // The old values must be put back at the end, so the code between has no return.
  const uint8_t saved_horizontal = map.horizontal_scroll;
  const uint16_t saved_vertical = map.vertical_scroll;
  map.horizontal_scroll = 0;
  map.vertical_scroll = 0;
  int deepest = 0;
  for (int i = 0; i <= map.last_node; ++i)
    deepest = std::max<int>(deepest, map.nodes[size_t(i)].depth);
  // Lines count from 0, so the line of the last node plus one is their number.
  const int lines = map.nodes[size_t(map.last_node)].line + 1;
  const char drive[] = {map.drive, 0};
  bool ok = print_character(p, kFormFeed) && print_character(p, kLineFeed) &&
            print_line_buffer(p, kMapHeader) && print_line_buffer(p, drive) &&
            print_character(p, kLineFeed) && print_character(p, kLineFeed) &&
            print_character(p, kLineFeed);
  // Each strip starts 5 levels further right, until the start lies beyond the deepest level. With
  // a deepest level of 7 the strips start at 0 and 5; with 5 there are also two, as level 5 itself
  // still has to be printed.
  for (bool first = true; ok && map.horizontal_scroll <= deepest; first = false) {
    for (int n = 0; !first && ok && n < kStripGap; ++n) ok = print_new_line(p);
    for (int line = 0; ok && line < lines && !s.abort; ++line) {
      uint8_t cells[map_screen::kLineWidth];
      build_map_line(map, line, cells);
      char text[kPrintLineSize + 1];
      // The cells carry no NUL, so a fixed length is copied, and make_printable gives back the
      // length without the trailing blanks. `text` has one byte more than is copied, for the NUL
      // of a full line.
      std::memcpy(text, cells, kPrintLineSize);
      text[make_printable(text, kPrintLineSize)] = 0;
      ok = print_line_buffer(p, text) && print_new_line(p);
    }
    if (s.abort) break;
    map.horizontal_scroll = uint8_t(map.horizontal_scroll + kStripLevels);
    ok = ok && print_character(p, kFormFeed);
  }
  map.horizontal_scroll = saved_horizontal;
  map.vertical_scroll = saved_vertical;
}

// --- Files ---------------------------------------------------------------------------------

constexpr char kPrintFilesTitle[] = "Print Files";
constexpr char kNoDirectory[] = "You can't print a directory";
constexpr char kNoTagged[] = "There are no tagged files in this directory";
constexpr char kOperationTitle[] = "Print";
constexpr char kOperationVerb[] = "Printing";
constexpr char kStartPrompt[] = "Press RETURN to start printing or ESC to stop";
constexpr int kStartPromptLine = 4, kStartPromptColumn = 10;
constexpr char kPauseQuestion[] = "Press RETURN to continue or ESC to Quit";
constexpr int kPauseLine = 4;
constexpr char kReadError[] = " - Error reading file. RET to skip or ESC to abort";
constexpr uint8_t kOpenForReading = 0;

bool escape_waiting(Program& p) {
  uint16_t code = 0;
  // Looks for a key without waiting, so printing goes on when there is none. A key that is there
  // is read and used up, even when it is not ESC.
  if (!p.m.key_waiting(code)) return false;
  p.dialogs.read_key();
  return p.scr.keys().esc_flag;
}

// ESC while a file prints: go on (RETURN) or stop (ESC).
void pause_question(Program& p, PrintState& s) {
  p.dialogs.clear_message_line();
  p.scr.set_text_window(screen::kFullScreen);
  p.scr.centre_text(kPauseLine, kPauseQuestion);
  // RETURN goes back to the loop of print_one_file, which carries on with the next byte. ESC only
  // sets the flag, which that loop tests straight after.
  if (!return_or_escape(p)) s.abort = true;
  p.dialogs.clear_message_line();
}

// A read that failed or gave nothing: skip the rest of the file (RETURN) or stop (ESC).
void read_error(Program& p, PrintState& s, const char* name) {
  p.dialogs.clear_message_line();
  p.scr.use_class(screen::ColourClass::kHighlight);
  p.scr.write_string(name);
  p.scr.use_class(screen::ColourClass::kFrame);
  p.scr.write_string(kReadError);
  if (return_or_escape(p)) {
    // Without this the failed state would stop print_files as well, and RETURN could not go on to
    // the next file.
    clear_dos_error(p);
  } else {
    s.abort = true;
  }
  p.dialogs.clear_message_line();
}

// The file's bytes up to the size in its File entry, unchanged, then a form feed.
void print_one_file(Program& p, const FileEntry& e) {
  PrintState& s = p.printing;
  char path[kOperationPathSize + 1];
  join_path(p.windows.window().path, e, path);
  char name[kDottedNameSize];
  dotted_name(e, name);
  uint16_t handle = 0;
  // Nothing was opened, so this way out has no handle to close; the others all pass through
  // dos_close.
  if (!dos_open(p, path, kOpenForReading, handle)) {
    read_error(p, s, name);
    return;
  }
  bool problem = false;
  // The size in the list sets the end, not the end of the file: if the file has become shorter,
  // the read gives 0 bytes and counts as an error. A file of size 0 prints just the form feed.
  for (uint32_t i = 0; i < e.size(); ++i) {
    uint8_t byte = 0;
    uint16_t got = 0;
    // One byte at a time, so that the printer's state and a waiting ESC are looked at after each
    // character.
    if (!dos_read(p, handle, &byte, 1, got) || got == 0) {
      read_error(p, s, name);
      problem = true;
      break;
    }
    // print_character has already asked the user and set `abort`, so no second message is needed
    // here.
    if (!print_character(p, byte)) {
      problem = true;
      break;
    }
    if (escape_waiting(p)) pause_question(p, s);
    if (s.abort) {
      problem = true;
      break;
    }
  }
  if (!problem) print_character(p, kFormFeed);
  const DosError kept = p.dos_error;  // the printer's state outlives the close
  dos_close(p, handle);
  p.dos_error = kept;
}

void refuse(Program& p, const char* text) {
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(kPrintFilesTitle);
  p.dialogs.show_error_in_box(text);
}

void print_files(Program& p) {
  PrintState& s = p.printing;
  const Listing& w = p.windows.window();
  const bool tagged = s.mode == PrintMode::kTagged;
  if (!tagged) {
    const FileEntry* e = current_entry(p);
    if (e == nullptr) return;
    if (e->is_directory()) {
      refuse(p, kNoDirectory);
      return;
    }
  } else if (w.tagged_count == 0) {
    refuse(p, kNoTagged);
    return;
  }
  const int count = tagged ? w.tagged_count : 1;
  // Must come before the operation screen is drawn: after a single file, restore_screen puts this
  // picture back.
  p.scr.save_screen();
  show_operation_screen(p, kOperationVerb, count,
                        tagged ? OperationMode::kTagged : OperationMode::kHighlighted,
                        kOperationTitle);
  p.scr.go_to(kStartPromptLine, kStartPromptColumn);
  p.scr.write_normal_string(kStartPrompt);
  const bool start = return_or_escape(p);
  p.dialogs.clear_message_line();
  if (start) {
    // Set only for a tagged run. The loop is left by `break` and not by `return`, so the flag is
    // cleared after it on each way out.
    p.tags.retag_marks = tagged;
    for (int i = 1; i <= count; ++i) {
      // Between two files ESC ends the run at once; inside a file it first brings the pause
      // question.
      if (escape_waiting(p)) break;
      FileEntry* e = operation_entry(p);
      if (e == nullptr) break;
      print_one_file(p, *e);
      if (s.abort || p.dos_error.state != kDosNone) break;
      // A file that ended the run keeps its tag, so a later run can take it up again. One skipped
      // with RETURN after a read error has had its error cleared and loses its tag like a printed
      // one.
      if (tagged) untag_entry(p, *e);
      // The test on `i` comes first, so the name column does not scroll after the last file.
      if (i < count && !next_tagged_file(p)) break;
    }
    p.tags.retag_marks = false;
  }
  if (tagged) {
    refresh_after_operation(p, 0);
  } else {
    p.scr.restore_screen();
  }
}

}  // namespace

void format_listing_line(const FileEntry& e, char* out) {
  out[0] = 0;
  dotted_name(e, out);
  pad(out, kNameWidth);
  char* field = out + std::strlen(out);
  if (e.is_directory()) {
    std::strcpy(field, kDirectoryText);
  } else {
    format_size_into(field, e.size());
  }
  pad(out, kNameWidth + kSizeWidth);
  int width = kNameWidth + kSizeWidth;
  // A zero date adds neither text nor blanks, so a time that follows it starts at column 31, where
  // the date would have stood. With both, the line grows from 31 to 45 and then to 54 characters.
  if (e.date() != 0) {
    const int day = pc::dos_date_day(e.date()), month = pc::dos_date_month(e.date());
    const int year = pc::dos_date_year(e.date()) % 100;
    char* d = out + std::strlen(out);
    // March 5 of a year ending in 87 becomes " 3- 5-87": month and day have a blank for a missing
    // ten, the year has a zero.
    two_places_blank(d, month);
    d[2] = '-';
    two_places_blank(d + 3, day);
    d[5] = '-';
    d[6] = char('0' + year / 10);
    d[7] = char('0' + year % 10);
    d[8] = 0;
    width += kDateWidth;
    pad(out, width);
  }
  if (e.time() != 0) {
    const int hour = pc::dos_time_hour(e.time()), minute = pc::dos_time_minute(e.time());
    // Hour 0 becomes 12 with "a" and hour 12 stays 12 with "p": 0:05 prints as "12:05a" and 14:07
    // as " 2:07p".
    const int h12 = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    char* t = out + std::strlen(out);
    t[0] = ' ';
    two_places_blank(t + 1, h12);
    t[3] = ':';
    t[4] = char('0' + minute / 10 % 10);
    t[5] = char('0' + minute % 10);
    t[6] = hour >= 12 ? 'p' : 'a';
    t[7] = ' ';
    t[8] = 0;
    width += kTimeWidth;
    pad(out, width);
  }
}

// Works in place and returns the new length. The buffer must have room for one byte past `length`,
// because a line with no trailing blanks gets its NUL there.
int make_printable(char* line, int length) {
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == 0)) --length;
  for (int i = 0; i < length; ++i) {
    // The line-drawing codes lie above 0x7F and would be negative in a signed char, so without the
    // conversion no comparison would match.
    const uint8_t c = uint8_t(line[i]);
    if (c == 0) {
      // A zero inside the line would end it early in print_line_buffer, so it becomes a blank.
      line[i] = ' ';
    } else if (c == kCorner) {
      line[i] = '`';
    } else if (c == kVertical) {
      line[i] = '|';
    } else if (c == kTeeDown || c == kTeeRight) {
      line[i] = '|';
      // A tee also sets the cell after it to "-", whatever it held, and steps over it. The bytes
      // C3 C4 followed by BIN give "|-BIN"; with C0 in front they give "`-BIN".
      if (i + 1 < length) line[++i] = '-';
    } else if (c == kHorizontal) {
      line[i] = '-';
    }
  }
  line[length] = 0;
  return length;
}

bool print_character(Program& p, uint8_t character) {
  PrintState& s = p.printing;
  for (;;) {
    uint8_t state = printer_state::kReady;
    if (s.status_first) {
      // The status is asked for once and then no more while the printer accepts characters; a
      // problem below sets the flag again.
      s.status_first = false;
      const uint8_t status = p.m.printer_service(pc::printer_function::kStatus, 0);
      if (!(status & pc::printer_status::kNotBusy)) state = printer_state::kBusy;
    }
    // A busy printer is not sent the character, so it is not lost and goes out on a later turn of
    // the loop.
    if (state == printer_state::kReady) {
      state = printer_state_of(p.m.printer_service(pc::printer_function::kPrint, character));
    }
    // The printer's state is kept in the DOS error, where print_files finds it after the file and
    // ends the run.
    p.dos_error.state = state;
    if (state == printer_state::kReady) return true;
    s.status_first = true;
    // RETURN tries the same character again, after a new status check. A false result therefore
    // means that the user pressed ESC, and `abort` is then set for the callers' loops.
    if (!tell_printer_problem(p, s, state)) {
      s.abort = true;
      return false;
    }
  }
}

void print_command(Program& p) {
  p.loop.menu_position = kMenuPrint;
  const uint8_t choice = choose_sub_command(p, kPrintChoices);
  PrintState& s = p.printing;
  // Starts each command afresh, so that an `abort` from an earlier print does not stop this one.
  // The mode must be set before the first character, as it decides how a printer problem is shown.
  s = PrintState{};
  clear_dos_error(p);
  if (choice == screen::ascii::kEsc) {
    p.scr.restore_screen();
    move_bar(p, p.windows.view().highlight_row);
    return;
  }
  // The map and the listing deal with having nothing to print themselves, in their own boxes; the
  // file choices are checked here. ESC has already returned.
  const bool files = choice != 'M' && choice != 'D';
  if (files && p.windows.window().entry_count() == 0) {
    p.scr.restore_screen();
    no_files_message(p);
    return;
  }
  switch (choice) {
    case 'M':
      s.mode = PrintMode::kMap;
      // The screen is put back before printing, so that a box opened by print_map saves and
      // restores the normal screen and not the one of the sub-command choice.
      p.scr.restore_screen();
      print_map(p);
      break;
    case 'D':
      s.mode = PrintMode::kListing;
      p.scr.restore_screen();
      print_listing(p);
      break;
    default:
      s.mode = choice == 'T' ? PrintMode::kTagged : PrintMode::kHighlighted;
      p.scr.restore_screen();
      print_files(p);
      // print_character leaves its printer state in the DOS error, which must not be taken for a
      // DOS failure by the next command.
      clear_dos_error(p);
      return;
  }
  move_bar(p, p.windows.view().highlight_row);
  clear_dos_error(p);
}

}  // namespace tvn

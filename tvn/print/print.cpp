// Printing: what the user sees of it. The engine says what is printed; this tells of the
// printer's problems, the pause and failed reads, and asks what to do.
#include "tvn/print/print.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/texts.h"
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/operation_path.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr char kPrinterErrorTitle[] = "Printer Error";
constexpr char kFixPrinter[] = "Press RETURN to continue or ESC to quit";
// The printer state is the index into this table, so states that reach it must lie between 0 and 4
// and keep this order.
constexpr const char* kPrinterMessages[] = {"", "Printer busy or out of paper", "Printer time out",
                                            "Printer I/O error", "Printer out of paper"};
constexpr char kMessageSeparator[] = " - ";
constexpr int kPrinterMessageLine = 5, kFixPrinterLine = 7, kPrinterBoxColumn = 8;

constexpr char kListingTitle[] = "Print Directory Listing";
constexpr char kNoEntries[] = "No entries in current directory listing";
constexpr char kReturnOrEsc[] = "Press RETURN or ESC to continue";
constexpr int kNoEntriesLine = 6, kListingReturnLine = 8;

constexpr char kMapTitle[] = "Print Directory Map";
constexpr char kNoMap[] = "No directory map to print";
constexpr char kUseDirectory[] = "Use the Directory command to scan a drive";
constexpr int kNoMapLine = 6, kUseDirectoryLine = 7, kMapReturnLine = 9;

// The screen under a box that a print routine opens for a moment, put back when it closes.
class BoxOverScreen {
 public:
  // The cells are copied before the box is opened, otherwise the box itself would be saved. The
  // whole screen is held inside the object, along with the text window that was set.
  BoxOverScreen(Program& p, const char* title) : p_(p), window_(p.scr.text_window()) {
    std::memcpy(under_.data(), p.scr.video_memory(0), under_.size());
    p.dialogs.open_message_box();
    p.scr.draw_title(title);
  }
  // Closing happens at the end of the scope, so whatever has to be read while the box shows must
  // be read before that. The cells and the text window are put back, nothing else.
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
  // Other keys are read and dropped; the answer is taken from the flags of the key state after
  // each read.
  for (;;) {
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
  // A map or listing prints without an operation screen of its own, so the problem gets a box that
  // gives the screen back. While files print, the operation screen is up and the Message line is
  // used.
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

// The window's sink for the engine's printouts.
PrintSink to_printer(Program& p) {
  return [&p](uint8_t c) { return print_character(p, c); };
}

void print_listing(Program& p) {
  const Listing& w = p.windows.window();
  if (w.entry_count() == 0) {
    box_and_wait(p, kListingTitle,
                 {{kNoEntriesLine, kNoEntries}, {kListingReturnLine, kReturnOrEsc}});
    return;
  }
  print_listing_text(w, p.windows.pool, to_printer(p));
}

void print_map(Program& p) {
  DirectoryMap& map = p.map;
  // A zero drive or a zero last node is enough to count as no map.
  if (map.drive == 0 || map.last_node == 0) {
    box_and_wait(
        p, kMapTitle,
        {{kNoMapLine, kNoMap}, {kUseDirectoryLine, kUseDirectory}, {kMapReturnLine, kReturnOrEsc}});
    return;
  }
  print_map_text(map, to_printer(p));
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

// The key is first looked for without waiting, so the read cannot hold up the run. A waiting key
// other than ESC is consumed and ignored.
bool escape_waiting(Program& p) {
  uint16_t code = 0;
  if (!p.m.key_waiting(code)) return false;
  p.dialogs.read_key();
  return p.scr.keys().esc_flag;
}

// ESC while a file prints: go on (RETURN) or stop (ESC).
void pause_question(Program& p, PrintState& s) {
  p.dialogs.clear_message_line();
  // Centring and line numbers go by the text window, so it is set to the full screen before the
  // question is written.
  p.scr.set_text_window(screen::kFullScreen);
  p.scr.centre_text(kPauseLine, kPauseQuestion);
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
    // With the error cleared, the check in `print_files` after this file finds none and the run
    // goes on to the next one. ESC sets `abort`, which the same check sees.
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
  FilePrinting f;
  f.size = e.size();
  // When the open fails there is no handle to close and nothing was printed, so the function
  // leaves before the form feed and the close.
  if (!dos_open(p, path, kOpenForReading, f.handle)) {
    read_error(p, s, name);
    return;
  }
  bool problem = false;
  for (bool more = true; more;) {
    switch (print_file_bytes(p, s, f)) {
      case FilePrintEvent::kDone:
        more = false;
        break;
      // RETURN leaves `more` true, and printing goes on with the same `f`, not with a fresh start
      // of the file. The DOS error state holds the printer's state here, which selects the
      // message.
      case FilePrintEvent::kPrinterProblem:
        if (!tell_printer_problem(p, s, p.dos_error.state)) {
          s.abort = true;
          problem = true;
          more = false;
        }
        break;
      // Both answers end this file; whether the run goes on was settled in `read_error`.
      case FilePrintEvent::kReadError:
        read_error(p, s, name);
        problem = true;
        more = false;
        break;
      // Only ESC brings up the question. Another key is read off, so that it is not found waiting
      // again, and printing goes on.
      case FilePrintEvent::kKeyWaiting:
        p.dialogs.read_key();
        if (p.scr.keys().esc_flag) pause_question(p, s);
        if (s.abort) {
          problem = true;
          more = false;
        }
        break;
    }
  }
  // A file that was cut short gets no form feed. Sending this one can itself meet a printer
  // problem and set `abort`.
  if (!problem) print_character(p, kPrintFormFeed);
  const DosError kept = p.dos_error;  // the printer's state outlives the close
  dos_close(p, f.handle);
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
    const FileEntry* e = current_entry(p.windows);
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
  // Saved before the operation screen is drawn over it; the highlighted case puts it back at the
  // end.
  p.scr.save_screen();
  show_operation_screen(p, kOperationVerb, count,
                        tagged ? OperationMode::kTagged : OperationMode::kHighlighted,
                        kOperationTitle);
  p.scr.go_to(kStartPromptLine, kStartPromptColumn);
  p.scr.write_normal_string(kStartPrompt);
  const bool start = return_or_escape(p);
  p.dialogs.clear_message_line();
  if (start) {
    // The flag is on only while the tagged run lasts. Each way out of the loop is a break, so the
    // reset below it is always reached.
    p.tags.retag_marks = tagged;
    for (int i = 1; i <= count; ++i) {
      // ESC between two files ends the run at once, without the question asked inside a file.
      if (escape_waiting(p)) break;
      FileEntry* e = operation_entry(p.windows, p.ops);
      if (e == nullptr) break;
      print_one_file(p, *e);
      // This check comes before the untagging, so the file on which the run stopped keeps its tag
      // and can be printed again.
      if (s.abort || p.dos_error.state != kDosNone) break;
      if (tagged) untag_entry(p, *e);
      // The test of `i` keeps the name column from scrolling after the last file.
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

// The same character is sent again until the printer takes it, so RETURN after a problem loses
// nothing. ESC sets `abort` and returns false with the character not printed.
bool print_character(Program& p, uint8_t character) {
  PrintState& s = p.printing;
  for (;;) {
    const uint8_t state = send_to_printer(p, s, character);
    if (state == printer_state::kReady) return true;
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
  // The state is made new for each command; an `abort` left from an earlier printout would
  // otherwise stop a file run after its first file.
  s = PrintState{};
  clear_dos_error(p);
  if (choice == screen::ascii::kEsc) {
    p.scr.restore_screen();
    move_bar(p, p.windows.view().highlight_row);
    return;
  }
  // Choices other than 'M' and 'D' print files and need entries in the list. An empty list with
  // 'D' is told by `print_listing` in its own box.
  const bool files = choice != 'M' && choice != 'D';
  if (files && p.windows.window().entry_count() == 0) {
    p.scr.restore_screen();
    no_files_message(p);
    return;
  }
  switch (choice) {
    case 'M':
      s.mode = PrintMode::kMap;
      // The screen is put back before printing, so a box opened during the printout saves and
      // returns that screen and not the menu.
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
      // A printer or DOS error left by the run is dropped here, so that it does not carry over
      // into the next command.
      clear_dos_error(p);
      return;
  }
  move_bar(p, p.windows.view().highlight_row);
  clear_dos_error(p);
}

}  // namespace tvn

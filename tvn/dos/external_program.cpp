// Running an external program, DOS EXEC with a command tail, and the editor on the highlighted
// file.
#include "tvn/dos/external_program.h"

#include <string>

#include "config/config_block.h"
#include "pc/dos/dos.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/listing/file_entry.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr uint8_t kEditorWithoutFile = screen::scan::kAltF1 + 8;  // Alt-F9

// Makes a path DOS's current drive and directory, through the DOS call convention.
void make_current(Program& p, const char* path) {
  // Changing the directory does not change DOS's current drive, so the drive is selected first:
  // 'C' gives 2, since 0 is A. Any other first character leaves the drive as it is.
  if (path[0] >= 'A' && path[0] <= 'Z') dos_select_disk(p, uint8_t(path[0] - 'A'));
  dos_change_directory(p, path);
}

void show_execute_error(Program& p, const char* text) {
  screen::Screen& scr = p.scr;
  // The box opens on the saved screen instead of the cleared one, and the second restore takes it
  // away.
  scr.restore_screen();
  p.dialogs.open_message_box();
  scr.draw_title(run_text::kErrorTitle);
  p.dialogs.show_message_and_wait(run_text::kErrorRow, run_text::kErrorColumn, text);
  scr.restore_screen();
}

// After a program that ran: its output stays, the question below it; any key but ESC rereads the
// current directory.
void ask_for_rescan(Program& p) {
  screen::Screen& scr = p.scr;
  scr.use_class(screen::ColourClass::kHighlight);
  // With the cursor on the bottom row these line feeds scroll the output up and make room for the
  // question, whose line break puts it on rows 24 and 25.
  for (int i = 0; i < run_text::kLineFeeds; ++i) dos_character_output(p, kLineFeed);
  scr.go_to(run_text::kQuestionRow, 1);
  scr.write_string(run_text::kQuestion);
  const screen::Key k = p.dialogs.read_key();
  scr.keys().last_key = k.value;
  scr.restore_screen();
  if (!k.extended && k.value == screen::ascii::kEsc) return;
  move_bar(p, kNoBarRow);
  re_read_directory(p);
  if (p.dos_error.state == kDosCritical) {
    clear_window(p, p.windows.current);
    redraw_list(p);
    redraw_counts(p);
  }
  move_bar(p, p.windows.view().highlight_row);
}

}  // namespace

uint16_t exec_with_tail(Program& p, const char* path, const char* tail) {
  pc::Memory& mem = p.m.memory();
  const uint16_t data = p.m.data_segment();
  const pc::ExecPlaces places{{data, exec_place::kParameterBlock},
                              {data, exec_place::kCommandTail},
                              {data, exec_place::kFirstFcb},
                              {data, exec_place::kSecondFcb}};
  // The environment segment is read from TVN's own PSP, so the program starts with TVN's
  // environment.
  pc::build_exec_request(mem, places, mem.read16(p.start.psp_segment, pc::psp::kEnvironment), tail,
                         [&p](const char* text, uint8_t mode, uint8_t fcb[pc::fcb::kSize],
                              int& used) { dos_parse_file_name(p, text, mode, fcb, used); });
  return dos_exec(p, path, places.parameter_block);
}

void run_external_program(Program& p, const char* path, const char* tail) {
  screen::Screen& scr = p.scr;
  scr.use_class(screen::ColourClass::kNormal);
  scr.save_screen();
  clear_dos_error(p);
  make_current(p, p.windows.window().path);
  // This value counts only if the directory could not be made current: DOS error 3, say, leads to
  // the "not available" box below. After a run the result of EXEC replaces it.
  uint16_t result = p.dos_error.code ? p.dos_error.code : pc::err::kPathNotFound;
  if (dos_error_none(p)) {
    // EXEC loads the program into free memory, so the Work segment goes back first. It must not be
    // used again before allocate_work_segment.
    dos_free(p, p.start.work_segment);
    scr.set_text_window(screen::kFullScreen);
    scr.clear_text_window();
    scr.cursor_shape(screen::CursorShape::kUnderline);
    give_back_error_vectors(p);
    scr.set_attribute(kPlainAttribute);
    scr.scroll_window_down(0);
    scr.go_to(1, 1);
    const char* run_tail = tail;
    if (p.dialogs.go_to_dos) {
      scr.write_text(run_text::kTypeExit, screen::cell_offset(1, 1));
      scr.set_cursor_position(run_text::kShellCursorRow, 1);
      run_tail = "";
    }
    result = exec_with_tail(p, path, run_tail);
    // The handlers come back before the directory is changed, so that TVN itself reports a failing
    // medium met there.
    take_over_error_vectors(p);
    scr.cursor_shape(screen::CursorShape::kHidden);
    allocate_work_segment(p);
    make_current(p, p.start.original_directory);
  }
  // This is tested before the result because the user has already answered the critical-error
  // message. It also holds when the program ran and only the return to the original directory
  // failed; the rescan question is then left out.
  if (p.dos_error.state == kDosCritical) {
    scr.restore_screen();
  } else if (result == pc::err::kNone) {
    ask_for_rescan(p);
  } else if (result == pc::err::kNotEnoughMemory) {
    show_execute_error(p, run_text::kNoMemory);
  } else {
    show_execute_error(p, run_text::kNotAvailable);
  }
  scr.set_text_window(screen::kFullScreen);
  scr.set_border_colour();
}

void edit_file(Program& p, uint8_t key) {
  save_list_area(p);
  std::string argument;
  const FileEntry* e = current_entry(p.windows);
  // The bare name is enough, because run_external_program makes the directory of the list current
  // before EXEC. With Alt-F9 or no current entry the argument stays empty.
  if (key != kEditorWithoutFile && e != nullptr) {
    char name[kDottedNameSize];
    dotted_name(*e, name);
    argument = name;
  }
  run_external_program(p, config::field_text(tvn_configuration.editor_path).text, argument.c_str());
}

}  // namespace tvn

// The critical-error handler on interrupt 24h with its message on row 1, and the break handler on
// interrupt 23h.
#include "tvn/dos/error_handlers.h"

#include "pc/base/dos_errors.h"
#include "screen/texts.h"
#include "tvn/app/program.h"

namespace tvn {

namespace {

constexpr uint8_t kCriticalCodeMask = 0xFF;  // the code is the low byte of DI

// Row 1 under the message: its cells, and the screen state the message moves.
struct Covered {
  screen::TextWindow window;
  uint16_t output_position;
  uint8_t attribute;
  uint8_t cursor_row, cursor_column;
  screen::KeyState keys;
};

Covered cover_row(Program& p) {
  screen::Screen& scr = p.scr;
  Covered c{scr.text_window(), scr.state().output_position, scr.attribute(), 0, 0, scr.keys()};
  p.m.video().cursor_position(scr.state().active_page, c.cursor_row, c.cursor_column);
  scr.copy_cells(scr.video_memory(screen::cell_offset(critical_message::kRow, 1)),
                 p.interrupts.critical_row_save.data(), screen::kColumns);
  return c;
}

void uncover_row(Program& p, const Covered& c) {
  screen::Screen& scr = p.scr;
  scr.copy_cells(p.interrupts.critical_row_save.data(),
                 scr.video_memory(screen::cell_offset(critical_message::kRow, 1)),
                 screen::kColumns);
  scr.set_text_window(c.window);
  scr.state().output_position = c.output_position;
  scr.set_attribute(c.attribute);
  p.m.video().set_cursor_position(scr.state().active_page, c.cursor_row, c.cursor_column);
  scr.keys() = c.keys;
}

void write_message(Program& p, uint8_t critical_code) {
  using namespace critical_message;
  screen::Screen& scr = p.scr;
  scr.set_text_window(screen::kFullScreen);
  scr.go_to(kRow, 1);
  scr.fill_cells(screen::cell_offset(kRow, 1), screen::glyph::kBlank, screen::kColumns);
  scr.fill_cells(screen::cell_offset(kRow, kArrowsColumn), screen::glyph::kRightTriangle, kArrows);
  scr.write_text(critical_error_text(critical_code), screen::cell_offset(kRow, kTextColumn),
                 kTextLength);
  scr.write_text(kPressKey, screen::cell_offset(kRow, kPressKeyColumn), kPressKeyLength);
  scr.fill_cells(screen::cell_offset(kRow, kPressKeyColumn + kPressKeyLength),
                 screen::glyph::kLeftTriangle, kArrows);
  scr.fill_cells(screen::attribute_offset(kRow, 1),
                 scr.attribute_of(screen::ColourClass::kHighlight), screen::kColumns);
}

// The key that answers the message; no help file is read while DOS is inside a failed request.
void wait_for_answer(Program& p) {
  screen::KeyState& keys = p.scr.keys();
  p.scr.flush_keyboard();
  const uint8_t gate = keys.help_gate;
  keys.help_gate = screen::help_gate::kOff;
  p.dialogs.read_key();
  keys.help_gate = gate;
}

// DOS calls it in the middle of a failing request. The message is shown and the request ends
// at once with an error; the caller learns of it from the state, which is `critical`.
void critical_error_handler(Program& p, pc::Regs& r) {
  const uint8_t code = uint8_t(r.di & kCriticalCodeMask);
  p.dos_error.code = code;
  if (p.dos_error.quiet) {
    p.dos_error.state = kDosCritical;
  } else {
    report_disk_error(p, code);
  }
  dos_set_dta(p, p.dos_error.search_buffer);
  dos_disk_reset(p);
  r.set_al(kCriticalAnswerFail);
}

pc::FarPtr critical_handler_address(const Program& p) {
  return {p.m.data_segment(), kCriticalHandlerOffset};
}
pc::FarPtr break_handler_address(const Program& p) {
  return {p.m.data_segment(), kBreakHandlerOffset};
}

}  // namespace

const char* critical_error_text(uint8_t critical_code) {
  switch (critical_code) {
    case pc::crit::kWriteProtect:
      return critical_message::kWriteProtect;
    case pc::crit::kNotReady:
      return critical_message::kNotReady;
    default:
      return critical_message::kGeneral;
  }
}

void report_disk_error(Program& p, uint8_t critical_code) {
  p.dos_error.state = kDosCritical;
  p.dos_error.code = critical_code;
  p.dos_error.disk_error_unreported = false;
  p.scr.ring_bell();
  const Covered covered = cover_row(p);
  write_message(p, critical_code);
  wait_for_answer(p);
  uncover_row(p, covered);
}

void report_pending_disk_error(Program& p) {
  if (p.dos_error.disk_error_unreported) report_disk_error(p, p.dos_error.code);
}

void install_error_handlers(Program& p) {
  p.interrupts.old_critical = dos_get_vector(p, kCriticalErrorVector);
  p.interrupts.old_break = dos_get_vector(p, kBreakVector);
  p.dos_error.search_buffer = dos_dta(p);  // PSP:80h, where DOS puts a program's DTA
  p.m.bind_native(critical_handler_address(p), [&p](pc::Regs& r) { critical_error_handler(p, r); });
  // Ctrl-C and Ctrl-Break change nothing: the interrupted DOS function simply goes on. The key
  // Ctrl-Break still reaches the key reader as the extended key 00h.
  p.m.bind_native(break_handler_address(p), [](pc::Regs&) {});
  take_over_error_vectors(p);
}

void give_back_error_vectors(Program& p) {
  dos_set_vector(p, kCriticalErrorVector, p.interrupts.old_critical);
  dos_set_vector(p, kBreakVector, p.interrupts.old_break);
}

void take_over_error_vectors(Program& p) {
  dos_set_vector(p, kCriticalErrorVector, critical_handler_address(p));
  dos_set_vector(p, kBreakVector, break_handler_address(p));
}

}  // namespace tvn

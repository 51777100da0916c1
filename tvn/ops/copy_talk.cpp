// The Message line talk of the copy engine, and the copy of a run's current File entry.
#include "tvn/ops/copy_talk.h"

#include "config/config_block.h"
#include "screen/layout.h"
#include "tvn/app/program.h"
#include "tvn/ops/operations.h"

namespace tvn {

using screen::ColourClass;

// Both clocks start at one timer reading: polled_ms_ copies started_ms_, which works because
// started_ms_ is declared, and so initialised, first.
MessageLineTalk::MessageLineTalk(Program& p)
    : p_(p), started_ms_(p.m.timer().elapsed_ms()), polled_ms_(started_ms_) {}

void MessageLineTalk::cannot_open_source() {
  report_and_wait(p_, copy_text::kCannotOpenSource);
}
// The command ends after these: the key that was read is no answer to anything.
void MessageLineTalk::directory_full() {
  report_and_wait(p_, copy_text::kDirectoryFull);
  p_.scr.keys().last_key = 0;
}
void MessageLineTalk::path_not_available() {
  report_and_wait(p_, copy_text::kPathNotAvailable);
  p_.scr.keys().last_key = 0;
}
void MessageLineTalk::same_as_source() {
  report_and_wait(p_, copy_text::kSameAsSource);
}

// Finishes the line that exists() or read_only_destination() has begun, so it must not clear the
// line before writing. Loops until Y, N or ESC comes; the engine takes anything but Y as a
// refusal.
uint8_t MessageLineTalk::overwrite_question() {
  screen::Screen& scr = p_.scr;
  scr.use_class(ColourClass::kNormal);
  dos_character_output(p_, screen::kBell);
  scr.write_string(copy_text::kOverwriteQuestion);
  show_cursor_on_last_blank(p_.scr);
  uint8_t answer = 0;
  for (;;) {
    const screen::Key k = p_.dialogs.read_key();
    // An extended key is no answer, whatever its value.
    if (k.extended) continue;
    if (k.value == copy_answer::kYes || k.value == copy_answer::kNo ||
        k.value == copy_answer::kEsc) {
      answer = k.value;
      break;
    }
  }
  scr.keys().last_key = answer;
  p_.dialogs.clear_message_line();
  scr.cursor_shape(screen::CursorShape::kHidden);
  return answer;
}

uint8_t MessageLineTalk::exists(const char* name, char drive) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  scr.use_class(ColourClass::kHighlight);
  scr.write_string(name);
  scr.use_class(ColourClass::kNormal);
  scr.write_string(copy_text::kExistsOnDrive);
  scr.use_class(ColourClass::kHighlight);
  scr.put_character(uint8_t(drive));
  return overwrite_question();
}

uint8_t MessageLineTalk::read_only_destination() {
  p_.dialogs.clear_message_line();
  p_.scr.write_normal_string(copy_text::kReadOnlyDestination);
  return overwrite_question();
}

// Waits for no key, so the text stays on the Message line until something else clears or
// overwrites it.
void MessageLineTalk::not_copied(const char* name) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  scr.use_class(ColourClass::kHighlight);
  scr.write_string(name);
  scr.write_normal_string(copy_text::kNotCopied);
}

uint8_t MessageLineTalk::disk_full(char drive) {
  screen::Screen& scr = p_.scr;
  p_.dialogs.clear_message_line();
  dos_character_output(p_, screen::kBell);
  scr.write_normal_string(copy_text::kDisk);
  scr.use_class(ColourClass::kHighlight);
  scr.put_character(uint8_t(drive));
  scr.write_normal_string(copy_text::kDiskFull);
  uint8_t answer = 0;
  // Zero means no answer yet; it can't be mistaken for C, S or ESC.
  while (answer == 0) {
    const screen::Key k = p_.dialogs.read_key();
    if (k.extended) continue;
    if (k.value == copy_answer::kContinue || k.value == copy_answer::kSkip ||
        k.value == copy_answer::kEsc) {
      answer = k.value;
    }
  }
  scr.keys().last_key = answer;
  p_.dialogs.clear_message_line();
  return answer;
}

// Called after each written part, so most of its work is held back by time. With a start at 1000
// ms, a call at 1499 returns at once, one at 1500 looks at the keyboard, and the next look comes
// no earlier than 1550. The start is the talk's construction, and a retry on a new disk does not
// reset it.
bool MessageLineTalk::keep_copying(uint64_t copied, uint32_t size) {
  const uint64_t now = p_.m.timer().elapsed_ms();
  if (now - started_ms_ < kProgressAfterMs || now - polled_ms_ < kProgressPollMs) return true;
  polled_ms_ = now;
  // A size of zero, or a file that has outgrown its entry's size, shows 100. Otherwise the
  // division rounds down: 65520 of 200000 bytes gives 32.
  const uint64_t whole = size == 0 ? copied : size;
  const int percent = whole == 0 || copied >= whole ? 100 : int(copied * 100 / whole);
  // The initial -1 matches no percentage, so the first look always draws.
  if (percent != shown_percent_) {
    show_file_progress(p_.scr, percent);
    shown_percent_ = percent;
  }
  // Other keys are read and dropped, as between files.
  uint16_t waiting = 0;
  // Asked first so that read_key is not left waiting for a key in the middle of a copy.
  if (!p_.m.key_waiting(waiting)) return true;
  const screen::Key k = p_.dialogs.read_key();
  p_.scr.keys().last_key = k.value;
  return k.extended || k.value != copy_answer::kEsc;
}

void MessageLineTalk::file_ended(const Outcome& outcome) {
  record_outcome(p_, outcome);
  // Still -1 when no percentage was drawn, and then there is nothing to take off.
  if (shown_percent_ >= 0) show_file_progress(p_.scr, -1);
}

Outcome copy_current_file(Program& p, bool overwrite_all) {
  CopyFile f;
  // A null entry needs no check here: copy_one_file refuses it.
  f.entry = operation_entry(p.windows, p.ops);
  f.window = &p.windows.window();
  f.destination_directory = destination_directory(p.windows);
  f.overwrite_all = overwrite_all;
  f.retag_marks = p.tags.retag_marks;
  f.directory_copy = p.ops.directory_copy_phase != 0;
  f.search_attributes = tvn_configuration.search_attributes;
  f.buffer = p.m.memory().at(p.start.work_segment, 0);
  MessageLineTalk talk(p);
  Outcome outcome;
  {
    // The block ends the life of the DOS calls object before file_ended records the outcome.
    FileCalls dos(p);
    outcome = copy_one_file(dos, f, talk);
  }
  talk.file_ended(outcome);
  return outcome;
}

}  // namespace tvn

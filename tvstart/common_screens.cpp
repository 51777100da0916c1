// What the installation and the configurator share: the startup menu, the error screens that
// end the program, the I/O error box on interrupt 24h, the continue prompt and the closing
// screen.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "pc/base/dos_layout.h"
#include "tvstart/program.h"
#include "tvstart/texts.h"

namespace tvstart {

namespace {

constexpr int kMessageColumn = 6;
constexpr int kPromptRow = 22;

// The startup menu.
constexpr int kMenuIntroRow = 4, kMenuIntroColumn = 5;
constexpr int kUpperRuleRow = 8, kLowerRuleRow = 18;
constexpr int kMenuItemColumn = 31;
constexpr int kMenuBarColumn = 30, kMenuBarWidth = 20;
constexpr int kMenuHelpRow = 20;
constexpr int kRuleWidth = 77;

// The error screens.
constexpr int kErrorTitleRow = 4;
constexpr int kErrorBodyRow = 6;
constexpr int kSupportRow = 11, kSupportColumn = 7;

// The I/O error box.
constexpr int kBoxTop = 14, kBoxLeft = 22, kBoxWidth = 35;
constexpr int kBoxAnswerRow = 17, kAbortColumn = 25, kRetryColumn = 34, kBoxCursorColumn = 41;
constexpr uint8_t kCriticalRetry = 1, kCriticalFail = 3;
constexpr uint8_t kCriticalVector = 0x24;

// The closing screen.
constexpr int kClosingRow = 4, kQuestionsRow = 9, kThanksRow = 15;
constexpr int kSignatureRow = 18, kSignatureColumn = 40;

void write_rule(Program& p, int row) {
  char rule[kRuleWidth + 1];
  std::memset(rule, glyph::kSingleHorizontal, kRuleWidth);
  rule[kRuleWidth] = 0;
  p.scr.write_text(row, kBodyLeft, rule);
}

// source_directory counts only together with source_drive, because show_error_screen() tests the
// drive flag first. The disk space row sets the drive alone: drive_step() has by then selected the
// destination drive but changed no directory. The floppy row sets neither, as its screen comes
// before that selection.
struct ErrorScreenText {
  const text::ErrorTexts* texts;
  bool source_drive, source_directory;  // what the screen makes current again
};

// In the order of ErrorScreen.
constexpr ErrorScreenText kErrorScreens[] = {
    {&text::kFloppyError, false, false},         // kFloppy
    {&text::kDiskSpaceError, true, false},       // kDiskSpace
    {&text::kSamePathError, false, false},       // kSamePath
    {&text::kDestinationPathError, true, true},  // kDestinationPath
    {&text::kSourceFileError, true, true},       // kSourceFile
    {&text::kDestinationFileError, true, true},  // kDestinationFile
    {&text::kColourProgramError, false, false},  // kColourProgram
    {&text::kReadTvnError, false, false},        // kReadTvn
    {&text::kUpdateTvnError, false, false},      // kUpdateTvn
};
// Catches a missing or surplus row, but not two rows swapped; show_error_screen() indexes the
// table by the enum's value, so the order has to be kept by hand.
static_assert(std::size(kErrorScreens) == size_t(ErrorScreen::kUpdateTvn) + 1);

// Leaving the program: the exit tones, a clear screen and the normal cursor.
[[noreturn]] void end_program(Program& p, int code) {
  beep(p, Beep::kExit);
  p.scr.clear_whole_screen();
  p.scr.normal_cursor();
  p.m.terminate(code);
}

// DOS calls it in the middle of a failing request.
void io_error_handler(Program& p, pc::Regs& r) {
  Screen& scr = p.scr;
  beep(p, Beep::kAlert);
  // The box takes rows 14 to 18 and columns 22 to 56 (22 + 35 - 1). The cells are saved before the
  // first line is drawn, so that the interrupted screen can be put back after either answer.
  const SavedCells under = scr.save(kBoxTop, kBoxLeft, kBoxTop + 4, kBoxLeft + kBoxWidth - 1);
  auto line = [&](int row, uint8_t left, std::string_view middle, uint8_t right) {
    scr.write_box_line(row, kBoxLeft, left, middle, kBoxWidth - 2, right);
  };
  const std::string double_line(kBoxWidth - 2, char(glyph::kDoubleHorizontal));
  const std::string single_line(kBoxWidth - 2, char(glyph::kSingleHorizontal));
  using namespace glyph;
  line(kBoxTop, kDoubleTopLeft, double_line, kDoubleTopRight);
  line(kBoxTop + 1, kDoubleVertical, text::kIoErrorLine, kDoubleVertical);
  line(kBoxTop + 2, kDoubleSingleRightJoin, single_line, kDoubleSingleLeftJoin);
  line(kBoxTop + 3, kDoubleVertical, text::kAbortOrRetry, kDoubleVertical);
  line(kBoxTop + 4, kDoubleBottomLeft, double_line, kDoubleBottomRight);
  scr.highlight(kBoxAnswerRow, kAbortColumn, 1);
  scr.highlight(kBoxAnswerRow, kRetryColumn, 1);
  scr.normal_cursor();
  scr.put_cursor(kBoxAnswerRow, kBoxCursorColumn);
  char answer = 0;
  // ESC does not leave the loop either: DOS is waiting inside a failing request and needs one of
  // the two answers.
  while (answer != 'A' && answer != 'R') {
    scr.read_key();
    answer = scr.upper_character();
  }
  scr.restore(under);
  scr.hide_cursor();
  if (answer == 'R') {
    r.set_al(kCriticalRetry);
    return;
  }
  restore_source(p, false);
  // Fail, unlike the code that makes DOS terminate the program, lets the failing call return an
  // error to the code that made it, which then has to deal with it.
  r.set_al(kCriticalFail);
}

}  // namespace

void restore_source(Program& p, bool directory) {
  // Zero stands for no recorded source, as record_source() stores a letter. Without this test 0 -
  // 'A' would become 191 as a byte and be passed on as a drive number.
  if (p.main.source_drive == 0) return;
  pc::Dos& dos = p.m.dos();
  dos.select_disk(uint8_t(p.main.source_drive - 'A'));
  if (directory) dos.change_directory(p.main.source_path);
}

// The address is bound to the native handler before the vector points at it, so an error can't
// arrive at an address with nothing behind it. The lambda holds a reference to p, which therefore
// has to live as long as the vector is in use.
void install_io_error_handler(Program& p) {
  const pc::FarPtr at{p.m.data_segment(), place::kCriticalHandler};
  p.m.bind_native(at, [&p](pc::Regs& r) { io_error_handler(p, r); });
  p.m.dos().set_vector(kCriticalVector, at);
}

// Enter returns whatever selection already holds, because the last line of the loop is reached
// only after Up or Down. The caller must therefore hand in a menu_row and a selection that agree.
void show_startup_menu(Program& p) {
  Screen& scr = p.scr;
  MainState& s = p.main;
  scr.clear_body();
  scr.write_title(text::kMenuTitle);
  for (int i = 0; i < 3; ++i)
    scr.write_text(kMenuIntroRow + i, kMenuIntroColumn, text::kMenuIntro[i]);
  write_rule(p, kUpperRuleRow);
  write_rule(p, kLowerRuleRow);
  scr.write_text(11, kMenuItemColumn, text::kMenuInstall);
  scr.write_text(13, kMenuItemColumn, text::kMenuConfigure);
  scr.write_text(15, kMenuItemColumn, text::kMenuExit);
  for (int i = 0; i < 3; ++i)
    scr.write_text(kMenuHelpRow + i, kMenuIntroColumn, text::kMenuHelp[i]);
  for (;;) {
    scr.highlight(s.menu_row, kMenuBarColumn, kMenuBarWidth);
    const uint16_t k = scr.read_key();
    scr.unhighlight(s.menu_row, kMenuBarColumn, kMenuBarWidth);
    if (k == key::kUp) {
      s.menu_row -= 2;
      if (s.menu_row < kFirstMenuRow) s.menu_row = kLastMenuRow;
    } else if (k == key::kDown) {
      s.menu_row += 2;
      if (s.menu_row > kLastMenuRow) s.menu_row = kFirstMenuRow;
    } else if (k == key::kEnter) {
      return;
    } else if (k == key::kEsc) {
      s.abort = true;
      return;
    } else {
      continue;
    }
    // Two rows make one item: a bar four rows below the first gives 4 / 2 = 2, the third item.
    s.selection = uint8_t((s.menu_row - kFirstMenuRow) / 2);
  }
}

void show_error_screen(Program& p, ErrorScreen which, const char* name) {
  Screen& scr = p.scr;
  const ErrorScreenText e = kErrorScreens[size_t(which)];
  scr.clear_body();
  std::string title = e.texts->title;
  if (name) title += name;
  scr.write_text(kErrorTitleRow, kMessageColumn, title.c_str());
  beep(p, Beep::kError);
  // A null pointer ends a body of fewer than six lines. The index is tested first, so a full body
  // is not read beyond its sixth entry.
  for (int i = 0; i < 6 && e.texts->body[i]; ++i) {
    std::string line = e.texts->body[i];
    if (which == ErrorScreen::kDiskSpace && i == 0) {
      line += p.install.destination_drive;
      line += text::kDiskSpaceTail;
    }
    scr.write_text(kErrorBodyRow + i, kMessageColumn, line.c_str());
  }
  if (which == ErrorScreen::kColourProgram) {
    scr.write_text(kSupportRow, kSupportColumn, text::kSupportLine);
  }
  if (e.source_drive) restore_source(p, e.source_directory);
  // Keys typed ahead are dropped; otherwise one of them would dismiss the message before it could
  // be read.
  scr.flush_keyboard();
  scr.write_text(kPromptRow, kMessageColumn, text::kPressKeyForDos);
  scr.read_key();
  end_program(p, kExitErrorScreen);
}

// ESC only raises the flag, and its meaning is left to the caller: after the copying it skips the
// colour setup, while colour_step() lowers the flag again and goes on.
void continue_prompt(Program& p) {
  p.scr.flush_keyboard();
  p.scr.write_text(kPromptRow, kMessageColumn, text::kPressAnyKey);
  if (p.scr.read_key() == key::kEsc) p.main.abort = true;
}

void show_closing_screen(Program& p) {
  Screen& scr = p.scr;
  scr.clear_body();
  for (int i = 0; i < 4; ++i) scr.write_text(kClosingRow + i, kMessageColumn, text::kClosing[i]);
  for (int i = 0; i < 5; ++i) {
    scr.write_text(kQuestionsRow + i, kMessageColumn, text::kClosingQuestions[i]);
  }
  scr.write_text(kThanksRow, kMessageColumn, text::kClosingThanks);
  scr.write_text(kSignatureRow, kSignatureColumn, text::kClosingSignature);
  continue_prompt(p);
}

// --- The main procedure -------------------------------------------------------------------------

namespace {

constexpr uint16_t kMaxDataParagraphs = 0x0FFF;
constexpr uint8_t kCr = 0x0D, kLf = 0x0A;

// Is there room above the data segment for the data and the stack?
void check_memory(Program& p) {
  const int top = p.m.memory().read16(p.m.psp_segment(), pc::psp::kTopOfMemory);
  // Both values are segments, so the difference is in paragraphs of 16 bytes. One paragraph is
  // held back and the rest is capped: a difference of 2000h counts as 0FFFh * 16 = 65520 bytes,
  // which stays within one segment.
  const int diff = top - int(p.m.data_segment());
  if (diff > 0 && std::min(diff - 1, int(kMaxDataParagraphs)) * 16 >= int(kStackTop)) return;
  // Plain DOS output is used because run() makes this check before it sets up the screen.
  for (const char* c = text::kNotEnoughMemory; *c; ++c) p.m.dos().character_output(uint8_t(*c));
  p.m.dos().character_output(kCr);
  p.m.dos().character_output(kLf);
  p.m.terminate(kExitNoMemory);
}

}  // namespace

int run(pc::Machine& m) {
  Program p(m);
  check_memory(p);
  p.install.copy_buffer.assign(40000, 0);
  install_io_error_handler(p);
  p.scr.read_video_state();
  p.main.installed = false;
  p.scr.hide_cursor();
  p.scr.draw_frame();
  p.main.menu_row = kFirstMenuRow;
  for (;;) {
    p.main.abort = false;
    show_startup_menu(p);
    if (p.main.abort) break;
    if (p.main.selection == kInstall) {
      drive_step(p);
      if (p.main.abort) continue;
      path_step(p);
      if (p.main.abort) continue;
      copy_step(p);
      // Set before the abort test on purpose: ESC at the prompt that ends copy_step() comes after
      // the files are in place, so the closing screen is still due.
      p.main.installed = true;
      if (p.main.abort) continue;
      if (!p.scr.is_mono()) colour_step(p);
      p.main.selection = kInstall;
    } else if (p.main.selection == kConfigure) {
      configure(p);
      // configure() keeps its field number, 0 to 7, in selection. The menu's value is put back
      // because Enter on an unmoved bar would otherwise choose by that field number.
      p.main.selection = kConfigure;
    } else {
      break;
    }
  }
  if (p.main.installed) show_closing_screen(p);
  end_program(p, kExitNormal);
}

}  // namespace tvstart

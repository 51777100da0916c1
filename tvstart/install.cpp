// The installation's four steps and their screens: the destination drive, the destination
// path, copying the product files and the colour setup.
#include <cstring>
#include <string>

#include "pc/base/dos_layout.h"
#include "tvstart/install_files.h"
#include "tvstart/program.h"
#include "tvstart/texts.h"

namespace tvstart {

namespace {

// Carries out an installation in steps that run() calls in order. drive_step() records the source
// and makes the destination drive current, path_step() completes both paths and settles the
// directory, copy_step() joins the file names to those paths, and colour_step() can start a
// program from the destination. They share main.source_path, install.destination_path and
// install.destination_drive, so a step relies on the ones before it. A cancelled step raises
// main.abort and returns to run(), while an error goes to show_error_screen() and ends the
// program.
constexpr int kMessageColumn = 6;
constexpr int kBannerRow = 4, kBannerHighlightColumn = 14, kBannerHighlightWidth = 51;
constexpr uint32_t kSpaceNeeded = 256000;

// The drive screen.
constexpr int kDriveIntroRow = 7;
constexpr int kDriveRow = 10, kDriveColumn = 14;
constexpr int kSourceFieldColumn = 28, kAnswerFieldColumn = 61, kDriveFieldWidth = 4;
constexpr int kAnswerColumn = 62;
constexpr int kInvalidRow = 12, kInvalidWidth = 51;

// The path screen.
constexpr int kPathIntroRow = 7;
constexpr int kPathRow = 14, kPathColumn = 14, kPathFieldWidth = 51, kPathEditColumn = 17;
constexpr int kWarningRow = 17, kQuestionRow = 19, kQuestionColumn = 14, kAnswerYesNoColumn = 30;

// The copy screen.
constexpr int kFromRow = 4, kFromLetterColumn = 28, kToLetterColumn = 40, kLetterWidth = 2;
constexpr int kSourcePathRow = 7, kDestinationPathRow = 8, kPathValueColumn = 24,
              kPathValueWidth = 52;
constexpr int kFirstFileRow = 11, kFileNameColumn = 33;
constexpr int kNameFieldColumn = 32, kNameFieldWidth = 14, kInstalledColumn = 47;
constexpr int kInstallingWidth = 25;
constexpr int kCompletedRow = 19;

// The colour screens.
constexpr int kColourIntroRow = 7, kColourQuestionRow = 10, kColourAnswerColumn = 53;
constexpr int kProgramIntroRow = 7, kProgramKeysRow = 13;

// Ticks of the pauses.
constexpr int kAnswerPause = 8, kInvalidDrivePause = 32, kColourAnswerPause = 10;

void write_banner(Program& p) {
  p.scr.write_text(kBannerRow, kMessageColumn, text::kBanner);
  p.scr.highlight(kBannerRow, kBannerHighlightColumn, kBannerHighlightWidth);
}

void write_lines(Program& p, int row, const char* const* lines, int count) {
  for (int i = 0; i < count; ++i) p.scr.write_text(row + i, kMessageColumn, lines[i]);
}

void append_backslash(char* path, size_t size) {
  const size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] != '\\' && n + 1 < size) {
    path[n] = '\\';
    path[n + 1] = 0;
  }
}

// Records the source drive and its current directory as the install source path.
void record_source(Program& p) {
  pc::Dos& dos = p.m.dos();
  MainState& s = p.main;
  s.source_drive = char('A' + dos.current_disk());
  char current[65] = {};
  dos.current_directory(0, current);
  // DOS gives the directory without drive or leading backslash, so both are added here: C and
  // TOOLS make C:\TOOLS, and the root, whose name is empty, makes C:\.
  std::snprintf(s.source_path, sizeof s.source_path, "%c:\\%s", s.source_drive, current);
}

// The launcher: DOS EXEC with an empty command line and the installer's environment. Returns
// the child's return code word, or FFFFh when the program could not be started.
uint16_t run_colour_program(Program& p, const char* path) {
  // Can't be mistaken for a child's result: the high byte of DOS's return code word is the way the
  // child ended, a small number and not FFh.
  constexpr uint16_t kFailed = 0xFFFF;
  pc::Machine& m = p.m;
  const uint16_t data = m.data_segment();
  // The launcher's own copy of the path holds the longest path the path step accepts.
  char program[kPathSize + sizeof text::kColourProgram] = {};
  std::snprintf(program, sizeof program, "%s", path);
  const pc::ExecPlaces places{{data, place::kParameterBlock},
                              {data, place::kCommandTail},
                              {data, place::kFirstFcb},
                              {data, place::kSecondFcb}};
  pc::build_exec_request(m.memory(), m.dos(), places,
                         m.memory().read16(m.psp_segment(), pc::psp::kEnvironment), "");
  // The memory above the stack goes back to DOS for the child.
  uint16_t largest = 0;
  // Counted in paragraphs from the PSP: the distance to the data segment plus the stack's top,
  // rounded up, as 100 bytes would take (100 + 15) / 16 = 7. Too small a value would give away
  // memory that the data or stack still uses.
  const uint16_t keep = uint16_t(data - m.psp_segment() + (kStackTop + 15) / 16);
  // Has to come before the EXEC call, because DOS loads the child into free memory and finds none
  // while the installer holds it.
  if (m.dos().resize(m.psp_segment(), keep, largest) != pc::err::kNone) return kFailed;
  if (m.dos().exec(program, places.parameter_block) != pc::err::kNone) {
    return kFailed;
  }
  return m.dos().child_return_code();
}

// Reads keys until `accept` takes a key's upper-cased character, and returns it. ESC, by its
// whole key word, sets the abort flag, hides the cursor and returns 0. A key not taken gives the
// refusal beep where `refusal_beep` is set, and is otherwise ignored.
char read_answer(Program& p, bool (*accept)(char c), bool refusal_beep) {
  for (;;) {
    // ESC is tested before accept() sees the key. Neither of the two tests used here takes a zero
    // character, so callers can read a returned 0 as cancelled.
    if (p.scr.read_key() == key::kEsc) {
      p.main.abort = true;
      p.scr.hide_cursor();
      return 0;
    }
    const char c = p.scr.upper_character();
    if (accept(c)) return c;
    if (refusal_beep) beep(p, Beep::kRefusal);
  }
}

bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_yes_or_no(char c) {
  return c == 'Y' || c == 'N';
}

}  // namespace

void drive_step(Program& p) {
  Screen& scr = p.scr;
  pc::Dos& dos = p.m.dos();
  scr.clear_body();
  scr.write_title(text::kInstallTitle);
  write_banner(p);
  write_lines(p, kDriveIntroRow, text::kDriveIntro, 2);
  // Has to run before a destination is selected, since it takes whatever drive and directory are
  // current as the source.
  record_source(p);
  for (;;) {
    std::string line =
        std::string(text::kSourceDrive) + p.main.source_drive + text::kDestinationDrive;
    scr.write_text(kDriveRow, kDriveColumn, line.c_str());
    scr.highlight(kDriveRow, kSourceFieldColumn, kDriveFieldWidth);
    scr.highlight(kDriveRow, kAnswerFieldColumn, kDriveFieldWidth);
    scr.normal_cursor();
    scr.put_cursor(kDriveRow, kAnswerColumn);
    const char letter = read_answer(p, is_letter, true);
    if (letter == 0) return;
    p.install.destination_drive = letter;
    scr.hide_cursor();
    const char answer[3] = {letter, ':', 0};
    scr.write_text(kDriveRow, kAnswerColumn, answer);
    scr.highlight(kDriveRow, kAnswerFieldColumn, kDriveFieldWidth);
    pause_ticks(p, kAnswerPause);
    // A and B come before C and end the program here, while the source drive is still current;
    // that is why this error screen has no drive to restore.
    if (letter < 'C') show_error_screen(p, ErrorScreen::kFloppy);
    dos.select_disk(uint8_t(letter - 'A'));
    // DOS keeps the old drive when it rejects a letter, so reading the drive back tells whether it
    // was taken. A good destination stays current after the loop, and the free space query depends
    // on that.
    if (dos.current_disk() == letter - 'A') break;
    scr.write_text(kInvalidRow, kDriveColumn, text::kInvalidDriveLetter);
    beep(p, Beep::kAlert);
    pause_ticks(p, kInvalidDrivePause);
    scr.write_text(kInvalidRow, kDriveColumn, std::string(kInvalidWidth, ' ').c_str());
  }
  pc::FreeSpace f;
  // A drive that cannot tell its free space is taken as one without room.
  uint32_t free_bytes = 0;
  // Drive 0 means the current drive, which is now the destination. FFFFh is DOS's answer for an
  // invalid drive and leaves free_bytes at zero.
  if (dos.free_space(0, f) != 0xFFFF) {
    free_bytes = uint32_t(f.free_clusters) * f.sectors_per_cluster * f.bytes_per_sector;
  }
  // Exactly enough passes: 125 free clusters of 4 sectors of 512 bytes make 256000, while 124 make
  // 253952 and are refused.
  if (free_bytes < kSpaceNeeded) show_error_screen(p, ErrorScreen::kDiskSpace);
}

void path_step(Program& p) {
  Screen& scr = p.scr;
  InstallState& s = p.install;
  std::snprintf(s.destination_path, sizeof s.destination_path, "%c:\\%s", s.destination_drive,
                text::kDefaultDirectory);
  scr.clear_body();
  write_banner(p);
  write_lines(p, kPathIntroRow, text::kPathIntro, 5);
  scr.write_text(kPathRow, kPathColumn, s.destination_path);
  scr.highlight(kPathRow, kPathColumn, kPathFieldWidth);
  scr.flush_keyboard();
  // Editing starts behind the drive, colon and root backslash, three characters in, and the screen
  // column moves along with it, 14 + 3 = 17. The drive that drive_step() has checked is thus kept
  // out of the edited text.
  line_editor(p, s.destination_path + 3, kPathRow, kPathEditColumn, kDestinationPartLength);
  if (p.main.abort) {
    // Only the current drive has been changed up to this point, so the directory needs no
    // restoring.
    restore_source(p, false);
    return;
  }
  // Both paths get their backslash before they are compared, so that a trailing one makes no
  // difference. copy_step() relies on it as well, because it puts the file names straight behind
  // the paths.
  append_backslash(p.main.source_path, sizeof p.main.source_path);
  append_backslash(s.destination_path, sizeof s.destination_path);
  if (std::strcmp(p.main.source_path, s.destination_path) == 0) {
    show_error_screen(p, ErrorScreen::kSamePath);
  }
  pc::Dos& dos = p.m.dos();
  // The plain comparison stands first, so an obvious match stops before anything is created. This
  // call also fills s.existed, which decides below whether the user is asked.
  if (!make_destination_path(dos, s.destination_path, s.existed)) {
    show_error_screen(p, ErrorScreen::kDestinationPath);
  }
  // The directory, however it was spelt, may be the source itself.
  bool unsure = false;
  if (same_directory(dos, p.main.source_path, s.destination_path, unsure)) {
    show_error_screen(p, ErrorScreen::kSamePath);
  }
  // An undecided comparison counts as an error and not as permission to go on, since copying a
  // file onto itself could destroy it.
  if (unsure) show_error_screen(p, ErrorScreen::kDestinationFile, kInstallFiles[0]);
  if (!s.existed) {
    pause_ticks(p, kAnswerPause);
    return;
  }
  beep(p, Beep::kWarning);
  scr.write_text(kWarningRow, kQuestionColumn, text::kAlreadyExists);
  scr.write_text(kQuestionRow, kQuestionColumn, text::kContinueYesNo);
  scr.normal_cursor();
  scr.put_cursor(kQuestionRow, kAnswerYesNoColumn);
  for (;;) {
    scr.read_key();
    const char c = scr.upper_character();
    // Y returns with the abort flag down. N is echoed and then goes on to the cancelling lines
    // below, which ESC reaches without echo or pause; other keys are ignored.
    if (c == 'Y' || c == 'N') {
      scr.write_char(kQuestionRow, kAnswerYesNoColumn, c);
      scr.hide_cursor();
      pause_ticks(p, kAnswerPause);
      if (c == 'Y') return;
    } else if (c != ascii::kEsc) {
      continue;
    }
    p.main.abort = true;
    restore_source(p, true);
    scr.hide_cursor();
    return;
  }
}

void copy_step(Program& p) {
  Screen& scr = p.scr;
  InstallState& s = p.install;
  pc::Dos& dos = p.m.dos();
  scr.clear_body();
  std::string from = std::string(text::kInstallingFrom) + p.main.source_drive + text::kToDrive +
                     s.destination_drive + ":";
  scr.write_text(kFromRow, kMessageColumn, from.c_str());
  // The highlight columns are fixed while the line is put together from texts, so a change in the
  // length of kInstallingFrom or kToDrive needs a matching change in these columns.
  scr.highlight(kFromRow, kFromLetterColumn, kLetterWidth);
  scr.highlight(kFromRow, kToLetterColumn, kLetterWidth);
  scr.write_text(kSourcePathRow, kMessageColumn,
                 (std::string(text::kSourcePath) + p.main.source_path).c_str());
  scr.write_text(kDestinationPathRow, kMessageColumn,
                 (std::string(text::kDestinationPath) + s.destination_path).c_str());
  scr.highlight(kSourcePathRow, kPathValueColumn, kPathValueWidth);
  scr.highlight(kDestinationPathRow, kPathValueColumn, kPathValueWidth);
  // The names are listed before any copying, and the second loop then marks one row at a time: its
  // message and highlight go on before the copy and off after it. File i stands on row 11 + i in
  // both loops.
  for (int i = 0; i < kProductFiles; ++i) {
    scr.write_text(kFirstFileRow + i, kFileNameColumn, kInstallFiles[i]);
  }
  for (int i = 0; i < kProductFiles; ++i) {
    const int row = kFirstFileRow + i;
    scr.write_text(row, kMessageColumn, text::kInstallingThisFile);
    scr.highlight(row, kNameFieldColumn, kNameFieldWidth);
    const std::string source = std::string(p.main.source_path) + kInstallFiles[i];
    const std::string destination = std::string(s.destination_path) + kInstallFiles[i];
    switch (copy_product_file(dos, source.c_str(), destination.c_str(), s.copy_buffer)) {
      case CopyResult::kCopied:
        break;
      case CopyResult::kSourceMissing:
        // No break is needed, because show_error_screen() ends the program. The first file that
        // fails therefore stops the installation, and its name is added to the title.
        show_error_screen(p, ErrorScreen::kSourceFile, kInstallFiles[i]);
      case CopyResult::kCannotCreate:
      case CopyResult::kFailed:
        show_error_screen(p, ErrorScreen::kDestinationFile, kInstallFiles[i]);
    }
    scr.write_text(row, kMessageColumn, std::string(kInstallingWidth, ' ').c_str());
    scr.unhighlight(row, kNameFieldColumn, kNameFieldWidth);
    scr.write_text(row, kInstalledColumn, text::kFileInstalled);
  }
  scr.write_text(kCompletedRow, kMessageColumn, text::kInstallationCompleted);
  continue_prompt(p);
}

void colour_step(Program& p) {
  Screen& scr = p.scr;
  scr.clear_body();
  write_banner(p);
  write_lines(p, kColourIntroRow, text::kColourQuestion, 2);
  scr.write_text(kColourQuestionRow, kMessageColumn, text::kRunInColour);
  scr.normal_cursor();
  scr.put_cursor(kColourQuestionRow, kColourAnswerColumn);
  const char answer = read_answer(p, is_yes_or_no, false);
  // The abort flag stays up, but run() lowers it before the menu appears again, so ESC ends this
  // step just as N does.
  if (answer == 0) return;
  scr.write_char(kColourQuestionRow, kColourAnswerColumn, answer);
  scr.hide_cursor();
  pause_ticks(p, kColourAnswerPause);
  if (answer == 'N') return;
  scr.clear_body();
  write_banner(p);
  write_lines(p, kProgramIntroRow, text::kColourProgramIntro, 5);
  write_lines(p, kProgramKeysRow, text::kColourProgramKeys, 8);
  continue_prompt(p);
  p.main.abort = false;  // any key goes on here, ESC included
  const std::string path = std::string(p.install.destination_path) + text::kColourProgram;
  // Zero alone counts as success: a child that ran and returned a code of its own leads to the
  // same error screen as one that could not be started.
  if (run_colour_program(p, path.c_str()) != 0) show_error_screen(p, ErrorScreen::kColourProgram);
  // The child had the screen to itself, so the cursor and the frame are set up again before run()
  // returns to the menu, which redraws only the body and title.
  scr.hide_cursor();
  scr.draw_frame();
}

}  // namespace tvstart

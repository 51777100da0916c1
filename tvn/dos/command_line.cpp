// The DOS command line (F6) and the drive change flags after its runs.
#include "tvn/dos/command_line.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "tvn/app/program.h"
#include "tvn/app/signature_stub.h"
#include "tvn/dos/external_program.h"
#include "tvn/tree/map.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

// Runs the commands typed on a prompt line that is drawn over the main screen, one for each pass
// of a loop. A pass shows the prompt, has the line edited, finds the command interpreter, runs it
// and forgets the maps of the drives that were flagged as changed. The flags are cleared just
// before the run and read just after it, so that they speak of that run alone. The last command is
// kept outside the command buffer, which is how the next pass can offer it again.
constexpr uint8_t kBlank = ' ';

void blank_characters(Program& p, int row, int column, int count) {
  p.scr.fill_cells(screen::cell_offset(row, column), kBlank, uint16_t(count));
}

// The legend relabelled for the file-name keys and row 4 as a DOS prompt.
void show_prompt(Program& p) {
  using namespace command_line;
  screen::Screen& scr = p.scr;
  // The bar is off while the list area is saved and comes back further down, so the saved picture
  // is of the list without it.
  move_bar(p, kNoBarRow);
  scr.blank_display();
  // Holds until hide_prompt clears it, so each show_prompt needs its hide_prompt.
  scr.keys().no_upper_case = true;
  scr.save_list_area(p.windows.current, false);
  for (int row = kFirstBlankedRow; row <= kLastBlankedRow; ++row) {
    blank_characters(p, row, kLeftLabelColumn, kLabelWidth);
  }
  blank_characters(p, kRightBlankedRow, kLabelColumn, kLabelWidth);
  for (const Label& l : kLabels) scr.write_text(l.text, screen::cell_offset(l.row, l.column));
  scr.unblank_display();
  move_bar(p, p.windows.view().highlight_row);

  blank_characters(p, kPromptRow, 1, screen::kColumns);
  scr.fill_cells(screen::attribute_offset(kPromptRow, 1),
                 scr.attribute_of(screen::ColourClass::kHighlight), screen::kColumns);
  // For drive C this gives "C>" in columns 1 and 2, which is why the edit field starts at column
  // 3.
  const char prompt[] = {p.windows.window().drive_letter(), kPromptMark, 0};
  scr.write_text(prompt, screen::cell_offset(kPromptRow, 1));
  blank_characters(p, kSpaceBarRow, kSpaceBarColumn, kSpaceBarWidth);
}

// The main screen as it was, with the list and the bar.
void hide_prompt(Program& p) {
  p.scr.keys().no_upper_case = false;
  restore_list_area(p);
  write_path(p);
  redraw_list(p);
  redraw_counts(p);
  move_bar(p, p.windows.view().highlight_row);
}

}  // namespace

void find_command_interpreter(Program& p) {
  using namespace command_line;
  std::array<char, kProgramPathSize + 1>& out = p.shell.program_path;
  out.fill(0);
  const pc::Memory& mem = p.m.memory();
  // A segment counts units of 16 bytes, so 0x1234 becomes the linear address 0x12340.
  const uint32_t env = uint32_t(mem.read16(p.start.psp_segment, pc::psp::kEnvironment)) << 4;
  const size_t name_length = std::strlen(kComspec);
  for (uint32_t i = 0; i < uint32_t(kEnvironmentSearch); ++i) {
    bool match = true;
    for (size_t k = 0; k < name_length && match; ++k) {
      match = mem.read8(env + i + uint32_t(k)) == uint8_t(kComspec[k]);
    }
    // The first match is taken; with no match at all the path stays empty from the fill above.
    if (!match) continue;
    uint32_t at = env + i + uint32_t(name_length);
    while (mem.read8(at) == ' ' || mem.read8(at) == '=') ++at;
    // The number of bytes is fixed whatever the path's length; the NUL that ends the environment
    // string also ends the path in the buffer.
    for (int k = 0; k < kInterpreterPathCopy; ++k)
      out[size_t(k)] = char(mem.read8(at + uint32_t(k)));
    return;
  }
}

void act_on_drive_change_flags(Program& p) {
  for (int drive = 0; drive < kStubUsedDriveFlags; ++drive) {
    if (!drive_change_flag(p, drive)) continue;
    forget_drive_map(p.map, drive);
  }
}

void dos_command_line(Program& p) {
  using namespace command_line;
  ShellState& shell = p.shell;
  // The editor works directly behind the room for the switch, so the text need not be moved before
  // the run.
  char* command = shell.command_buffer.data() + kCommandSwitchLength;
  for (;;) {
    show_prompt(p);
    std::memcpy(command, shell.previous_command.data(), kCommandTextSize);
    p.dialogs.go_to_dos = false;
    const screen::EditEnd end =
        p.dialogs.edit_line(std::span<char>(command, kCommandTextSize), kPromptRow, kEditColumn,
                            kEditWidth, kEditFlags);
    // A go_to_dos set by the editor leads to a run even when the line is empty. Otherwise Esc or
    // an empty line sets the flag here, as the sign to leave the loop without running anything.
    if (!p.dialogs.go_to_dos && (end == screen::EditEnd::kEsc || command[0] == 0)) {
      p.dialogs.go_to_dos = true;
    } else {
      std::memcpy(shell.previous_command.data(), command, kCommandTextSize);
      find_command_interpreter(p);
      std::memcpy(shell.command_buffer.data(), kCommandSwitch, kCommandSwitchLength);
      clear_drive_change_flags(p);
      run_external_program(p, shell.program_path.data(), shell.command_buffer.data());
      act_on_drive_change_flags(p);
    }
    // Comes before the test of the flag, so the main screen is back on the way out as well as
    // between two commands.
    hide_prompt(p);
    if (p.dialogs.go_to_dos) {
      p.dialogs.go_to_dos = false;
      return;
    }
  }
}

}  // namespace tvn

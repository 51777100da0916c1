// The DOS command line (F6): one command after another through the command interpreter named by
// COMSPEC, or an interactive shell (F8 in the command-line editor), with the function-key legend
// relabelled for the editor's file-name keys. Programs run from it tell TVN through the drive
// change flags of the resident signature stub which drives they changed.
#pragma once

#include <array>
#include <cstdint>

namespace tvn {

struct Program;

namespace command_line {
constexpr int kPromptRow = 4;
constexpr int kEditColumn = 3;
constexpr int kEditWidth = 78;
constexpr uint8_t kEditFlags = 0x0B;  // spaces, recall, file-name mode
// The legend's labels for the file-name keys.
constexpr int kLabelColumn = 21;
constexpr int kLabelWidth = 10;
constexpr int kLeftLabelColumn = 6;
constexpr int kFirstBlankedRow = 16;
constexpr int kLastBlankedRow = 19;
constexpr int kRightBlankedRow = 19;
struct Label {
  int row, column;
  const char* text;
};
constexpr std::array<Label, 5> kLabels = {{
    {15, kLabelColumn, "File Name"},
    {16, kLabelColumn, "File Ext "},
    {17, kLabelColumn, "Fname.Ext"},
    {18, kLabelColumn, "Go To DOS"},
    {16, kLeftLabelColumn, "Prev Cmd "},
}};
constexpr int kSpaceBarRow = 20;
constexpr int kSpaceBarColumn = 4;
constexpr int kSpaceBarWidth = 19;
constexpr char kPromptMark = '>';
// Where the command interpreter is looked for.
constexpr char kComspec[] = "COMSPEC";
constexpr int kEnvironmentSearch = 12000;
constexpr int kInterpreterPathCopy = 70;
}  // namespace command_line

// F6.
void dos_command_line(Program& p);
// The command interpreter's path from the environment block (empty when it names none).
void find_command_interpreter(Program& p);
// After a run from the command line: every drive whose change flag is set loses its map, its
// view record and the trust in its log file.
void act_on_drive_change_flags(Program& p);

}  // namespace tvn

/*
 * Describes the program to the machine layer, with its name, memory size and help text, and passes
 * tvstart::run as its body; what machine_main returns becomes the exit code.
 */
#include "pc/machine.h"
#include "tvstart/program.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvstart{
      .name = "TVSTART.EXE",
      .code_paragraphs = tvstart::kCodeParagraphs,
      .load_paragraphs = tvstart::kLoadParagraphs,
      .arguments = "",
      .about =
          "TVSTART installs TVN from the distribution diskette (the directory it is started\n"
          "in) to a hard disk and edits the configuration inside an installed TVN.EXE.\n"
          "It takes no arguments of its own.\n"};
  return pc::machine_main(argc, argv, kTvstart, tvstart::run);
}

/*
 * Describes TVCOLOR to the machine layer as a .COM program that takes no arguments, then passes
 * tvcolor::run as the program body and returns machine_main's result as the exit status.
 */
#include "pc/machine.h"
#include "tvcolor/tvcolor.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvcolor{
      .name = "TVCOLOR.COM",
      .code_paragraphs = tvcolor::kCodeParagraphs,
      .load_paragraphs = tvcolor::kLoadParagraphs,
      .arguments = "",
      .about =
          "TVCOLOR sets the colours of TVN's screen parts, kept inside the TVN.EXE of the\n"
          "current directory. It takes no arguments of its own.\n"};
  return pc::machine_main(argc, argv, kTvcolor, tvcolor::run);
}

/*
 * Hands the program's name, its load sizes and tvn::run to pc::machine_main.
 */
#include "pc/machine.h"
#include "tvn/app/program.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvn{"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs};
  return pc::machine_main(argc, argv, kTvn, tvn::run);
}

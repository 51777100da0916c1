#include "pc/machine.h"
#include "tvn/app/program.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvn{"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs};
  return pc::run_program(argc, argv, kTvn, tvn::run);
}

/*
 * Starts the installer by handing its program name, sizes and entry function to the machine.
 */
#include "pc/machine.h"
#include "tvstart/program.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvstart{"TVSTART.EXE", tvstart::kCodeParagraphs,
                                        tvstart::kLoadParagraphs};
  return pc::machine_main(argc, argv, kTvstart, tvstart::run);
}

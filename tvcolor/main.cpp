#include "pc/machine.h"
#include "tvcolor/tvcolor.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvcolor{"TVCOLOR.COM", tvcolor::kCodeParagraphs,
                                        tvcolor::kLoadParagraphs};
  return pc::run_program(argc, argv, kTvcolor, tvcolor::run);
}

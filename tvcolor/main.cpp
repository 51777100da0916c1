/*
 * Hands tvcolor::run to pc::machine_main with the program's name and load sizes.
 */
#include "pc/machine.h"
#include "tvcolor/tvcolor.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvcolor{"TVCOLOR.COM", tvcolor::kCodeParagraphs,
                                        tvcolor::kLoadParagraphs};
  return pc::machine_main(argc, argv, kTvcolor, tvcolor::run);
}

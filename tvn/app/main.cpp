#include "pc/machine.h"
#include "tvn/app/program.h"

int main(int argc, char** argv) {
  static const pc::ProgramInfo kTvn{
      .name = "TVN.EXE",
      .code_paragraphs = tvn::kCodeParagraphs,
      .load_paragraphs = tvn::kLoadParagraphs,
      .arguments = "[/B] [/Nletters]",
      .about =
          "TVN, the TARVO II Network Manager: a full-screen file manager of DOS drives.\n"
          "  /B         keep drive B: on a machine with one diskette drive\n"
          "  /Nletters  treat the drives named (/NFG: F: and G:) as network drives, read\n"
          "             through DOS directory searches only\n"};
  return pc::machine_main(argc, argv, kTvn, tvn::run);
}

#include "pc/drives/host/host_read_ahead.h"
#include "pc/drives/host/kept_files.h"
#include "pc/machine.h"
#include "tvn/app/program.h"
#include "tvn/tree/log_file.h"

int main(int argc, char** argv) {
  // The map's log files are the machine's to keep apart from the user's drives; Find and the
  // map scan walk host trees.
  static const pc::ProgramInfo kTvn{
      .name = "TVN.EXE",
      .code_paragraphs = tvn::kCodeParagraphs,
      .load_paragraphs = tvn::kLoadParagraphs,
      .arguments = "[/B] [/Nletters]",
      .about =
          "TVN, the TARVO II Network Manager: a full-screen file manager of DOS drives.\n"
          "  /B         keep drive B: on a machine with one diskette drive\n"
          "  /Nletters  treat the drives named (/NFG: F: and G:) as network drives, read\n"
          "             through DOS directory searches only\n",
      .map_files = {tvn::kDirectLogName, tvn::kDosLogName},
      .keep_map_files = pc::keep_root_files_apart,
      .read_ahead = pc::make_walk_read_ahead};
  return pc::machine_main(argc, argv, kTvn, tvn::run);
}

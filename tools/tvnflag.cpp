// TVNFLAG: tells TVN which drives a program changed. A command run from TVN's DOS command line
// (F6, a command or a shell) that changed the directory structure of some drives calls it with
// their letters:
//
//   tvnflag C D
//
// It finds TVN's resident signature stub through the interrupt 5 vector of the PC it runs on
// (the PC it shares with TVN), checks the stub's signature and sets the drive change flag of
// each letter, so that TVN no longer trusts the saved directory maps of those drives when the
// command is over. Each argument is one drive letter, with or without a colon, in either case.
//
// Exit codes: 0 done; 1 TVN is not running on this PC (nothing is changed); 2 a bad argument
// (nothing is changed).
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "config/signature_stub.h"
#include "pc/base/printable.h"
#include "pc/machine.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNoTvn = 1;
constexpr int kExitUsage = 2;
constexpr uint8_t kCr = 0x0D;

constexpr const char kArguments[] = "DRIVE...";
constexpr const char kAbout[] =
    "Marks the drives (letters A to Z, with or without a colon) as changed for TVN, which\n"
    "runs this command from its DOS command line: TVN then no longer trusts the directory\n"
    "maps of those drives. Exit status 0 when done, 1 when TVN is not running here, 2 for a\n"
    "bad argument.\n";
const std::string kUsage = std::string("usage: tvnflag ") + kArguments +
                           "\nMarks the drives (letters A to Z) as changed for TVN, which runs "
                           "this command.\n";
constexpr const char kNoTvn[] = "tvnflag: TVN is not running here; no drive was marked\n";

// The words of the program's command tail.
std::vector<std::string> tail_words(pc::Machine& m) {
  const uint8_t* tail = m.memory().at(m.psp_segment(), pc::psp::kTail);
  std::vector<std::string> words;
  std::string word;
  for (int i = 1; i <= tail[0] && tail[i] != kCr; ++i) {
    const char c = char(tail[i]);
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// "C", "c" or "C:" as drive number 2; -1 for anything else.
int drive_of(const std::string& word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return -1;
  const int letter = std::toupper(static_cast<unsigned char>(word[0]));
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

int tvnflag_main(pc::Machine& m) {
  const std::vector<std::string> words = tail_words(m);
  std::vector<int> drives;
  for (const std::string& w : words) {
    const int d = drive_of(w);
    if (d < 0) {
      std::fprintf(stderr, "tvnflag: '%s' is no drive letter\n%s", pc::printable(w).c_str(),
                   kUsage.c_str());
      return kExitUsage;
    }
    drives.push_back(d);
  }
  if (drives.empty()) {
    std::fputs(kUsage.c_str(), stderr);
    return kExitUsage;
  }
  const pc::FarPtr at = m.dos().get_vector(tvn::kPrintScreenVector);
  if (!pc::Memory::in_range(at.linear(), tvn::kStubSize) ||
      !tvn::holds_stub_signature(m.memory().at(at))) {
    std::fputs(kNoTvn, stderr);
    return kExitNoTvn;
  }
  uint8_t* flags = m.memory().at(at) + tvn::kStubDriveFlags;
  for (int d : drives) {
    if (d < pc::kDriveCount) flags[d] = 1;
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  static const pc::ProgramInfo info{.name = "TVNFLAG.EXE",
                                    .code_paragraphs = 0x0040,
                                    .load_paragraphs = 0x0080,
                                    .full_screen = false,
                                    .arguments = kArguments,
                                    .about = kAbout,
                                    .lists_machine_options = false};
  return pc::machine_main(argc, argv, info, tvnflag_main);
}

// The help viewer: the Help topic's text from the help file, page by page on a screen of its
// own, with the general help and the index one key away. It saves everything it touches and
// puts it back, so F1 can open it from any screen, the middle of a dialog included.
#pragma once

#include <cstdint>

namespace tvn {

struct Program;

// Texts of the help screen and of the search dialog.
namespace help_text {
constexpr char kTitleLine[] = "TARVO II HELP  --     Press ESC to Quit        Page:";
constexpr char kIndexHint[] = "Press the letter to the left of the subject for HELP";
constexpr char kPageHint[] = "PgUp - Previous page   PgDn - Next page   (G)eneral help   (I)ndex";
constexpr char kSearchTitle[] = "TARVO II Help";
constexpr char kCannotFind[] = "Can't find TVN.HLP -- press letter of drive";
constexpr char kSearchPrompt[] = "to search for this file: ";
constexpr char kOrEscape[] = "(Or, press ESC to quit)";
}  // namespace help_text

// Where the help file is looked for when the configured path fails, in this order, on the
// drive of the current directory window: the product's own name, then the name of the older
// releases, each in \TARVO and in the root.
constexpr const char* kHelpFileNames[] = {"TVN.HLP", "TV2.HLP"};
constexpr char kHelpDirectory[] = "TARVO\\";

// Places in the Work segment: the topic's text from 0, the viewer's save areas above it.
namespace help_place {
constexpr uint16_t kText = 0;
constexpr uint16_t kSavedTextBuffer = 59800;  // the shared text buffer of the formatters
constexpr uint16_t kSavedScreen = 60000;      // 4000 bytes
}  // namespace help_place

// The whole viewer on the Help topic; the Help topic is the same afterwards.
void show_help(Program& p);
// Looks for the help file on the current window's drive (and on drives the user names) and
// opens it. The help-file path in memory keeps the path tried last. False when the user gave
// up (ESC).
bool find_help_file(Program& p, uint16_t& handle);

}  // namespace tvn

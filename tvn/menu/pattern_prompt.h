// The pattern prompt: asks in a message box for a file name or a wildcard specification and
// leaves it compiled into the compiled pattern of the directory reading. Tag Several uses it;
// Find uses its recall variant, which offers the last find pattern again on Ctrl-R.
#pragma once

#include <array>
#include <cstdint>

#include "tvn/menu/pattern_prompt_state.h"

namespace tvn {

struct Program;

enum class PromptVariant : uint8_t {
  kPlain,   // the field starts empty and Ctrl-R brings back nothing
  kRecall,  // Find: Ctrl-R brings back the last find pattern, the answer becomes the new one
};

// The prompt's place and texts.
namespace pattern_prompt_layout {
constexpr int kRecallHintLine = 10;  // lines inside the box
constexpr int kFirstHelpLine = 7;
constexpr int kSecondHelpLine = 8;
constexpr int kQuestionLine = 4;
constexpr int kQuestionColumn = 5;
constexpr int kFieldRow = 11;  // screen row and column
constexpr int kFieldColumn = 47;
constexpr int kFieldWidth = 12;
constexpr char kRecallHint[] = "Press CTRL-R to recall the last find pattern";
constexpr char kFirstHelp[] = "Enter a file name, or a 'wildcard' specification";
constexpr char kSecondHelp[] = "using the global '*' and/or '?' characters";
constexpr char kQuestion[] = "Enter the file name to ";
}  // namespace pattern_prompt_layout

// Opens the message box with the title and asks "Enter the file name to <verb>:". RETURN
// compiles the answer (also kept in the state's answer) into the compiled pattern and returns
// true. ESC restores the whole screen from its save area, leaves the ESC flag set and returns
// false. The text window is the full screen again afterwards.
bool pattern_prompt(Program& p, const char* title, const char* verb,
                    PromptVariant variant = PromptVariant::kPlain);

}  // namespace tvn

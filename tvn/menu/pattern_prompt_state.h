// What the pattern prompt keeps for the whole run, apart from its functions (pattern_prompt.h).
#pragma once

#include <array>

namespace tvn {

// The answer of the prompt, as typed, and the last find pattern, which the program keeps for its
// whole run (empty at start).
constexpr int kPatternTextSize = 13;  // 12 characters and the NUL
struct PatternPromptState {
  std::array<char, kPatternTextSize> answer{};
  std::array<char, kPatternTextSize> last_find_pattern{};
};

}  // namespace tvn

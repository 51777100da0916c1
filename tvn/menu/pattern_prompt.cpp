// The pattern prompt of Tag Several and Find.
#include "tvn/menu/pattern_prompt.h"

#include <cstring>
#include <span>

#include "tvn/app/program.h"
#include "tvn/listing/reader.h"

namespace tvn {

namespace {

constexpr uint8_t kPromptEditFlags =
    screen::edit_flag::kRecall | screen::edit_flag::kHighlightField;

void draw_pattern_prompt(Program& p, const char* title, const char* verb, PromptVariant variant) {
  using namespace pattern_prompt_layout;
  screen::Screen& scr = p.scr;
  p.dialogs.open_message_box();
  scr.draw_title(title);
  if (variant == PromptVariant::kRecall) scr.centre_text(kRecallHintLine, kRecallHint);
  scr.centre_text(kFirstHelpLine, kFirstHelp);
  scr.centre_text(kSecondHelpLine, kSecondHelp);
  // The question is placed by line and column inside the text window, while the edit field below
  // has its own screen row and column. Moving one means moving the other, and a longer verb does
  // not push the field along.
  scr.go_to(kQuestionLine, kQuestionColumn);
  scr.write_normal_string(kQuestion);
  scr.write_normal_string(verb);
  scr.write_normal_string(":");
}

}  // namespace

bool pattern_prompt(Program& p, const char* title, const char* verb, PromptVariant variant) {
  using namespace pattern_prompt_layout;
  PatternPromptState& s = p.prompt;
  draw_pattern_prompt(p, title, verb, variant);
  // The editing buffer: what Ctrl-R brings back.
  std::array<char, kPatternTextSize> buffer{};
  if (variant == PromptVariant::kRecall) buffer = s.last_find_pattern;
  const screen::EditEnd end =
      p.dialogs.edit_line(buffer, kFieldRow, kFieldColumn, kFieldWidth, kPromptEditFlags);
  // ESC leaves the stored answer, the last find pattern and the compiled pattern as they were,
  // because all three are written only further down.
  if (end == screen::EditEnd::kEsc) {
    p.scr.restore_screen();
    p.scr.set_text_window(screen::kFullScreen);
    return false;
  }
  // The last of the 13 characters is forced to NUL, since the answer is handed on as a plain C
  // string.
  buffer.back() = 0;
  s.answer = buffer;
  // Whatever was entered replaces the remembered pattern, an empty answer included.
  if (variant == PromptVariant::kRecall) s.last_find_pattern = buffer;
  compile_pattern(p, s.answer.data());
  p.scr.set_text_window(screen::kFullScreen);
  return true;
}

}  // namespace tvn

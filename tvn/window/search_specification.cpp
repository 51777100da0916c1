// F7: the search specification and the search attribute set of the directory windows.
#include "tvn/window/search_specification.h"

#include <cstring>
#include <span>

#include "config/config_block.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "tvn/app/program.h"
#include "tvn/ops/attribute_command.h"
#include "tvn/window/file_list.h"
#include "tvn/window/windows.h"

namespace tvn {

namespace {
namespace text = search_specification_text;
// The Help topics of the dialog's two steps; the loop has set F7's own before.
constexpr uint8_t kSpecificationTopic = 28;
constexpr uint8_t kAttributesTopic = 29;
constexpr int kAllColumns = 0;
constexpr uint8_t kFieldFlags =
    screen::edit_flag::kStartWithDestination | screen::edit_flag::kHighlightField;
}  // namespace

void set_search_specification(Program& p) {
  screen::Screen& scr = p.scr;
  save_list_area(p);
  p.dialogs.open_message_box();
  scr.draw_title(text::kTitle);
  scr.keys().help_topic = kSpecificationTopic;
  scr.go_to(text::kQuestionRow, text::kQuestionColumn);
  scr.write_normal_string(text::kQuestion);
  char* specification = tvn_configuration.search_spec;
  char answer[config::kSearchSpecSize] = {};
  std::memcpy(answer, specification, sizeof answer - 1);
  const screen::EditEnd end =
      p.dialogs.edit_line(std::span<char>(answer, sizeof answer), text::kFieldRow,
                          text::kFieldColumn, text::kFieldWidth, kFieldFlags);
  if (end == screen::EditEnd::kEsc) {
    scr.set_text_window(screen::kFullScreen);
    restore_list_area(p);
    return;
  }
  if (answer[0] != '\0') {
    std::memset(specification, ' ', config::kSearchSpecSize - 1);
    std::memcpy(specification, answer, std::strlen(answer) + 1);
  }
  p.dialogs.clear_box_body();
  scr.keys().help_topic = kAttributesTopic;
  uint8_t& attributes = tvn_configuration.search_attributes;
  const AttributeEdit edit =
      edit_attributes(p, text::kSearchAttrib, attributes, false, kAllColumns);
  scr.set_text_window(screen::kFullScreen);
  restore_list_area(p);
  if (edit.esc) return;
  attributes = uint8_t((attributes & edit.clear_mask) | edit.set_mask);
  // The directory copy's sizes were summed for the old selection: its next start scans again.
  p.map.tagged_size = 0;
  if (p.dialogs.drive_value(uint8_t(p.windows.window().path[0])) == kNoDrive) return;
  re_read_directory(p);
}

}  // namespace tvn

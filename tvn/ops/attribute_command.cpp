// The Attribute command: hidden, system, read-only and archive attributes of the highlighted
// file or of the tagged files changed through the attribute editor, which the search
// specification's attribute set uses too.
#include "tvn/ops/attribute_command.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/base/dos_errors.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "screen/texts.h"
#include "tvn/app/commands.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/ops/copy_move.h"
#include "tvn/ops/file_step_engine.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

namespace text = attribute_text;
namespace ed = attribute_editor;
using screen::ColourClass;
constexpr uint8_t kHighlightedKey = 'H';
constexpr uint8_t kTaggedKey = 'T';
constexpr uint8_t kDisplayKey = 'D';
constexpr int kErrorRow = 13;

// Text at an absolute screen position in a colour class; `width` cells, padded with blanks.
void put_cells(screen::Screen& scr, int row, int column, const char* text, int width,
               ColourClass c) {
  const int n = int(strnlen(text, size_t(width)));
  scr.fill_cells(screen::cell_offset(row, column), screen::glyph::kBlank, uint16_t(width));
  if (n > 0) scr.write_text(text, screen::cell_offset(row, column), uint16_t(n));
  scr.fill_cells(screen::attribute_offset(row, column), scr.attribute_of(c), uint16_t(width));
}

void put_word(screen::Screen& scr, int row, int slot, const char* words, int index, ColourClass c) {
  char word[ed::kWordWidth + 1] = {};
  std::memcpy(word, words + index * ed::kWordWidth, ed::kWordWidth);
  put_cells(scr, row, ed::kFirstSlotColumn + slot * ed::kSlotWidth, word, ed::kWordWidth, c);
}

void draw_editor(screen::Screen& scr, const uint8_t states[ed::kColumns], int cursor) {
  for (int k = 0; k < ed::kColumns; ++k) {
    put_word(scr, ed::kHeadingRow, k, ed::kHeadings, k,
             k == cursor ? ColourClass::kHighlight : ColourClass::kNormal);
    put_word(scr, ed::kStateRow, k, ed::kStates, states[k], ColourClass::kNormal);
  }
}

// A line in the normal class with its key words in the highlight class.
void put_keyed(screen::Screen& scr, int row, int column, const char* line,
               std::initializer_list<const char*> keys) {
  put_cells(scr, row, column, line, int(std::strlen(line)), ColourClass::kNormal);
  const std::string_view view(line);
  for (const char* key : keys) {
    const size_t at = view.find(key);
    if (at == std::string_view::npos) continue;
    scr.fill_cells(screen::attribute_offset(row, column + int(at)),
                   scr.attribute_of(ColourClass::kHighlight), uint16_t(std::strlen(key)));
  }
}

// The name field: the 8-character name as stored, a dot and the extension when there is one.
void name_field(const FileEntry& e, char out[ed::kNameWidth + 1]) {
  // The blanks that pad the name stay in: AB with the extension TXT gives AB, six blanks and .TXT.
  // `out` therefore needs room for 8 + 1 + 3 characters and the NUL.
  std::memcpy(out, e.name(), entry::kNameSize);
  int n = entry::kNameSize;
  if (e.extension()[0] != ' ') {
    out[n++] = '.';
    std::memcpy(out + n, e.extension(), entry::kExtensionSize);
    n += entry::kExtensionSize;
  }
  out[n] = '\0';
}

// A refusal of DOS on the operation screen: the message in the middle, then a key.
void report_failure(Program& p, const char* message) {
  screen::Screen& scr = p.scr;
  // The larger body is cleared first; then the window shrinks to the inside, which the message is
  // centred in.
  scr.set_text_window(screen::message_box::kBody);
  scr.use_class(ColourClass::kNormal);
  scr.clear_text_window();
  scr.set_text_window(screen::message_box::kInside);
  scr.centre_text(kErrorRow - screen::message_box::kInside.top + 1, message);
  p.dialogs.show_message_and_wait(screen::message_box::kMessageRow,
                                  screen::message_box::kMessageColumn, "");
  scr.set_text_window(screen::kFullScreen);
}

// The attribute engine's talk: each refusal in the operation screen's box, and the command ends.
class BoxAttributeTalk : public FileStepTalk {
 public:
  explicit BoxAttributeTalk(Program& p) : p_(p) {}
  void refused(const char*) override { report_failure(p_, text::kRefused); }
  void not_there() override { report_failure(p_, text::kNotAvailable); }

 private:
  Program& p_;
};

// Sets the run's current file's attributes with the masks; in tagged mode the entry is untagged
// with the retag mark.
Outcome set_attributes_of_one_file(Program& p, bool tagged) {
  FileEntry* e = operation_entry(p.windows, p.ops);
  Outcome outcome = Outcome::refused();
  if (e != nullptr) {
    BoxAttributeTalk talk(p);
    FileCalls dos(p);
    outcome = set_file_attributes(dos, p.windows.window().path, *e, p.ops.clear_mask,
                                  p.ops.set_mask, talk);
  }
  record_outcome(p, outcome);
  if (outcome.kind == Outcome::kDone && tagged && e->tag() == tag::kTagged) untag_entry(p, *e);
  return outcome;
}

bool confirm(Program& p) {
  write_keyed_line(p.scr, operation_screen::kConfirmRow, operation_screen::kConfirmColumn,
                   text::kConfirm, {"RETURN", "ESC"});
  for (;;) {
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    if (k.extended) continue;
    if (k.value == screen::ascii::kReturn || k.value == screen::ascii::kEsc) {
      p.dialogs.clear_message_line();
      return k.value == screen::ascii::kReturn;
    }
  }
}

}  // namespace

AttributeEdit edit_attributes(Program& p, const char* name, uint8_t start, bool tagged,
                              int first_column) {
  put_cells(p.scr, ed::kNameRow, ed::kForColumn, ed::kFor, int(std::strlen(ed::kFor)),
            ColourClass::kNormal);
  put_cells(p.scr, ed::kNameRow, ed::kNameColumn, name, ed::kNameWidth, ColourClass::kHighlight);
  put_keyed(p.scr, ed::kMoveRow, ed::kMoveColumn, ed::kMove, {"SPACE BAR"});
  put_keyed(p.scr, ed::kDoneRow, ed::kDoneColumn, ed::kDone, {"RETURN", "ESC"});
  uint8_t states[ed::kColumns];
  for (int k = 0; k < ed::kColumns; ++k) {
    states[k] = tagged ? ed::kNoChange : (start & ed::kBits[k]) ? ed::kYes : ed::kNo;
  }
  int cursor = first_column;
  AttributeEdit result;
  for (;;) {
    draw_editor(p.scr, states, cursor);
    const screen::Key k = p.dialogs.read_key();
    p.scr.keys().last_key = k.value;
    if (k.extended) {
      if (k.value == screen::scan::kLeft) {
        cursor = cursor == first_column ? ed::kColumns - 1 : cursor - 1;
      } else if (k.value == screen::scan::kRight) {
        cursor = cursor == ed::kColumns - 1 ? first_column : cursor + 1;
      }
      continue;
    }
    if (k.value == screen::ascii::kSpace) {
      const int cycle = tagged ? 3 : 2;
      states[cursor] = uint8_t((states[cursor] + 1) % cycle);
    } else if (k.value == screen::ascii::kReturn || k.value == screen::ascii::kEsc) {
      result.esc = k.value == screen::ascii::kEsc;
      break;
    }
  }
  for (int k = 0; k < ed::kColumns; ++k) {
    if (states[k] == ed::kNo) result.clear_mask = uint8_t(result.clear_mask & ~ed::kBits[k]);
    if (states[k] == ed::kYes) result.set_mask = uint8_t(result.set_mask | ed::kBits[k]);
  }
  return result;
}

void attribute_command(Program& p) {
  p.loop.menu_position = kMenuAttribute;
  const uint8_t choice = choose_sub_command(p, kAttributeChoices);
  if (choice == screen::ascii::kEsc) {
    show_attribute_display(p, false);
    return;
  }
  const Listing& w = p.windows.window();
  if (w.entry_count() == 0 && choice != kDisplayKey) {
    no_files_message(p);
    return;
  }
  if (choice == kDisplayKey) {
    show_attribute_display(p, true);
    return;
  }
  if (choice != kHighlightedKey && choice != kTaggedKey) return;
  const bool tagged = choice == kTaggedKey;
  if (tagged && w.tagged_count == 0) {
    p.dialogs.restore_list_area_for_dialog();
    p.scr.draw_title(text::kChangeAttributes);
    p.dialogs.show_error_in_box(copy_move_text::kNoTaggedFiles);
    return;
  }
  char name[ed::kNameWidth + 1];
  uint8_t start = 0;
  if (tagged) {
    std::snprintf(name, sizeof name, "%s", text::kTaggedFiles);
  } else {
    const FileEntry* e = current_entry(p.windows);
    if (e == nullptr) return;
    name_field(*e, name);
    start = attributes_shown(*e);
  }
  p.dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(text::kChangeFileAttributes);
  const AttributeEdit edit = edit_attributes(p, name, start, tagged, ed::kFirstFileColumn);
  if (edit.esc) {
    p.dialogs.restore_list_area();
    show_attribute_display(p, false);
    return;
  }
  const int count = tagged ? w.tagged_count : 1;
  show_operation_screen(p, text::kTitle, count,
                        tagged ? OperationMode::kTagged : OperationMode::kHighlighted);
  if (confirm(p)) {
    p.ops.clear_mask = edit.clear_mask;
    p.ops.set_mask = edit.set_mask;
    p.tags.retag_marks = true;
    run_files(p, count, [&] { return set_attributes_of_one_file(p, tagged); });
    p.tags.retag_marks = false;
  }
  p.scr.restore_screen();
  dos_disk_reset(p);
  redraw_list(p);
  move_bar(p, p.windows.view().highlight_row);
  redraw_counts(p);
}

}  // namespace tvn

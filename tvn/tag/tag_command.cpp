// SPACE and the Tag command on the current directory window.
#include "screen/layout.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/menu/pattern_prompt.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr char kSeveralTitle[] = "Tag Several";
constexpr char kSeveralVerb[] = "tag";

// The item a key of the sub-choice line stands for: its number or its first letter.
struct ItemKey {
  TagItem item;
  uint8_t letter;
};
constexpr ItemKey kItemKeys[] = {
    {TagItem::kAll, 'A'},     {TagItem::kClearAll, 'C'}, {TagItem::kInvert, 'I'},
    {TagItem::kSeveral, 'S'}, {TagItem::kRetag, 'R'},
};

bool item_of_key(uint8_t key, TagItem& item) {
  for (const ItemKey& k : kItemKeys) {
    if (key == k.letter || key == uint8_t(k.item)) {
      item = k.item;
      return true;
    }
  }
  return false;
}

// Tag Several: the prompt, then every file that matches; ESC at the prompt tags nothing.
void tag_several(Program& p, Listing& w, std::span<FileEntry> entries) {
  p.scr.keys().help_topic = kTagSeveralHelpTopic;
  if (!pattern_prompt(p, kSeveralTitle, kSeveralVerb)) return;
  tag_matching(w, entries, p.reader.pattern.data());
}

void run_tag_item(Program& p, TagItem item) {
  DirectoryWindows& d = p.windows;
  Listing& w = d.window();
  const std::span<FileEntry> entries = window_entries(d.pool, d.window());
  switch (item) {
    case TagItem::kAll:
      tag_all(w, entries);
      break;
    case TagItem::kClearAll:
      clear_all_tags(w, entries);
      break;
    case TagItem::kInvert:
      invert_tags(w, entries);
      break;
    case TagItem::kSeveral:
      tag_several(p, w, entries);
      break;
    case TagItem::kRetag:
      retag(w, entries);
      break;
  }
}

// After the command: the saved main screen, the bar, the tagged count and size and the tag
// column of every row.
void show_tags(Program& p) {
  p.scr.restore_screen();
  move_bar(p, p.windows.view().highlight_row);
  redraw_counts(p);
  for (int row = 0; row < list::kRows; ++row) draw_row(p, row, draw::kTagColumnOnly);
}

}  // namespace

void tag_entry(Program& p, FileEntry& e) {
  tag_entry(p.windows.window(), e);
}

void untag_entry(Program& p, FileEntry& e) {
  untag_entry(p.windows.window(), e, p.tags.retag_marks);
}

void tag_key(Program& p) {
  FileEntry* e = current_entry(p.windows);
  if (e != nullptr && !e->is_directory()) {
    const int row = p.windows.view().highlight_row;
    p.scr.set_cursor_position(screen::main_screen::kListFirstRow + row,
                              screen::main_screen::kTagColumn);
    if (e->tag() == tag::kTagged) {
      untag_entry(p, *e);
    } else {
      tag_entry(p, *e);
    }
    redraw_counts(p);
    draw_row(p, row, draw::kTagColumnOnly);
  }
  navigate(p, screen::scan::kDown);
}

void tag_command(Program& p) {
  p.tags.retag_marks = false;
  const uint8_t key = choose_sub_command(p, kTagChoices);
  TagItem item;
  if (key == screen::ascii::kEsc || !item_of_key(key, item)) {
    p.scr.restore_screen();
    move_bar(p, p.windows.view().highlight_row);
    return;
  }
  run_tag_item(p, item);
  show_tags(p);
}

}  // namespace tvn

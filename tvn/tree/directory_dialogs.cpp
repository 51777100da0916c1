// Make and remove directory on the map screen: the dialogs, and what the engines
// (tvn/tree/directory_engine.h) came to.
#include "tvn/tree/directory_dialogs.h"

#include <span>

#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/tree/directory_engine.h"
#include "tvn/tree/map_window.h"

namespace tvn {

namespace {

void end_on_map(Program& p) {
  screen::Screen& scr = p.scr;
  scr.set_text_window(screen::kFullScreen);
  if (!dos_error_none(p)) clear_dos_error(p);
  draw_map_header(p);
  draw_map_commands(p.scr);
  draw_whole_map(p);
}

void wait_for_key(Program& p) {
  p.scr.flush_keyboard();
  const screen::Key k = p.dialogs.read_key();
  p.scr.keys().last_key = k.value;
}

}  // namespace

void make_directory(Program& p) {
  screen::Screen& scr = p.scr;
  screen::Dialogs& dialogs = p.dialogs;
  DirectoryMap& map = p.map;
  dialogs.open_message_box();
  scr.draw_title(make_text::kTitle);
  if (map_is_full(map)) {
    scr.centre_text(make_text::kMapFullLine, make_text::kMapFull);
    wait_for_key(p);
    p.dos_error.state = kDosFailed;
    return end_on_map(p);
  }
  scr.go_to(make_text::kPromptRow, make_text::kPromptColumn);
  scr.write_normal_string(make_text::kPrompt);
  char name[make_text::kFieldWidth + 1] = {};
  if (dialogs.edit_line(std::span<char>(name, sizeof name), make_text::kFieldRow,
                        make_text::kFieldColumn, make_text::kFieldWidth,
                        make_text::kFieldFlags) == screen::EditEnd::kEsc) {
    return end_on_map(p);
  }
  const MakeResult made = make_directory_node(p, map, p.windows.slots[kDestinationSlot], name);
  const char* message = nullptr;
  switch (made) {
    case MakeResult::kMade:
      p.windows.current_slot = kDestinationSlot;
      return end_on_map(p);
    case MakeResult::kCritical:
      report_pending_disk_error(p);
      return;
    case MakeResult::kDiskFull:
      message = make_text::kDiskFull;
      break;
    case MakeResult::kExists:
      message = make_text::kExists;
      break;
    case MakeResult::kMapFull:
    case MakeResult::kNotAvailable:
      message = make_text::kNotAvailable;
      break;
  }
  p.dos_error.state = kDosFailed;
  scr.go_to(make_text::kMessageRow, make_text::kMessageColumn);
  scr.write_normal_string(message);
  wait_for_key(p);
  end_on_map(p);
}

void remove_directory(Program& p) {
  screen::Screen& scr = p.scr;
  screen::Dialogs& dialogs = p.dialogs;
  const RemoveResult removed = remove_directory_node(p, p.map, p.windows.slots[kDestinationSlot]);
  switch (removed) {
    case RemoveResult::kRemoved:
      return end_on_map(p);
    case RemoveResult::kCritical:
      return;
    case RemoveResult::kRoot:
      dialogs.open_message_box();
      scr.draw_title(remove_text::kTitle);
      dialogs.show_message_and_wait(remove_text::kRootRow, remove_text::kRootColumn,
                                    remove_text::kRoot);
      return end_on_map(p);
    case RemoveResult::kNotAvailable:
    case RemoveResult::kNotEmpty:
      break;
  }
  const bool missing = removed == RemoveResult::kNotAvailable;
  dialogs.open_message_box();
  scr.draw_title(remove_text::kTitle);
  if (!missing) {
    scr.go_to(remove_text::kHintRow, remove_text::kHintColumn);
    scr.write_normal_string(remove_text::kHiddenHint);
  }
  dialogs.show_message_and_wait(remove_text::kMessageRow, remove_text::kMessageColumn,
                                missing ? remove_text::kNotAvailable : remove_text::kNotEmpty);
  p.dos_error.state = kDosFailed;
  end_on_map(p);
}

}  // namespace tvn

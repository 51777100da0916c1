// The two directory windows in the shared entry pool: choosing the window for a new directory,
// reading a directory into it and showing it, re-reading it, clearing it and taking an entry out
// of it.
#include "tvn/window/windows.h"

#include <cstring>

#include "config/config_block.h"
#include "tvn/app/program.h"
#include "tvn/dos/error_handlers.h"
#include "tvn/listing/reader.h"
#include "tvn/window/file_list.h"
#include "tvn/window/sort_files.h"

namespace tvn {

namespace {

constexpr char kReadingTitle[] = "Reading Directory";
constexpr char kNotEnoughSpace[] = "Not enough space to read in entire directory";

void blank_path(Listing& s) {
  std::memset(s.path, ' ', kPathSize);
  s.path[kPathSize] = 0;
}

// Window 1 becomes the previous directory: its listing and view go to window 0 and its entries
// to the start of the pool.
void hand_window_one_on(Program& p) {
  DirectoryWindows& d = p.windows;
  Listing& w0 = d.slots[0];
  Listing& w1 = d.slots[1];
  const int count = w1.entry_count();
  const int first = w1.first_index;
  w0 = w1;
  d.views[0] = d.views[1];
  p.scr.saved_picture(0) = p.scr.saved_picture(1);
  for (int k = 0; k < count; ++k) {
    d.pool.entries[size_t(k)] = d.pool.entries[size_t(first + k)];
    d.pool.order[size_t(k)] = int16_t(d.pool.order[size_t(first + k)] - first);
  }
  w0.first_index = 0;
  w0.last_index = count - 1;
  clear_window(p, 1);
  w1.first_index = w0.last_index + 1;
  w1.last_index = kLastPoolIndex;
}

// Window 1 cannot hold the directory: window 0 is given up and the directory is read again,
// which lands it in window 0 with the whole pool.
void give_up_window_zero(Program& p) {
  DirectoryWindows& d = p.windows;
  d.slots[0].first_index = 0;
  d.slots[0].last_index = kLastPoolIndex;
  d.slots[1].first_index = kNoIndex;
  d.slots[1].last_index = kNoIndex;
  re_read_directory(p);
}

// The search specification and the search attribute set of the configuration.
ListingFilter configured_filter() {
  return ListingFilter{tvn_configuration.search_spec, tvn_configuration.search_attributes};
}

}  // namespace

// At start-up window 0 may use the whole pool, window 1 has none, and window 0 is current.
DirectoryWindows::DirectoryWindows() {
  for (Listing& s : slots) blank_path(s);
  slots[0].first_index = 0;
  slots[0].last_index = kLastPoolIndex;
}

void clear_window(Program& p, int slot) {
  DirectoryWindows& d = p.windows;
  Listing& s = d.slots[size_t(slot)];
  s.empty();
  if (!d.background_reading) blank_path(s);
  if (slot < kWindows) {
    ListView& v = d.views[size_t(slot)];
    v.highlight_row = 0;
    v.top_offset = 0;
    clear_picture(p.scr, slot);
  }
}

void report_full_pool(Program& p) {
  screen::Dialogs& dialogs = p.dialogs;
  dialogs.restore_list_area_for_dialog();
  p.scr.draw_title(kReadingTitle);
  dialogs.show_message_and_wait(screen::message_box::kMessageRow,
                                screen::message_box::kMessageColumn, kNotEnoughSpace);
  dialogs.restore_list_area();
  p.scr.set_text_window(screen::kFullScreen);
  p.dos_error.state = kDosFailed;
}

void choose_window_for_new_directory(Program& p) {
  DirectoryWindows& d = p.windows;
  Listing& current = d.window();
  Listing& w1 = d.slots[1];
  if (current.last_index - current.first_index == kLastPoolIndex || w1.first_index == kNoIndex) {
    clear_window(p, 0);
    clear_window(p, 1);
    d.slots[0].first_index = 0;
    d.slots[0].last_index = kLastPoolIndex;
    w1.first_index = w1.last_index = kNoIndex;
    d.current = d.current_slot = 0;
    return;
  }
  if (d.current == 1 && w1.entry_count() > 0) {
    hand_window_one_on(p);
  } else {
    const int first = w1.first_index;
    clear_window(p, 1);
    w1.first_index = first;
    w1.last_index = kLastPoolIndex;
  }
  d.current = d.current_slot = 1;
}

void read_directory(Program& p) {
  DirectoryWindows& d = p.windows;
  const int slot = d.current_slot;
  const bool shown = slot < kWindows && !d.background_reading;
  if (shown) {
    p.scr.restore_list_area(slot);
    d.views[size_t(slot)].highlight_row = 0;
    move_bar(p, 0);
  }
  if (dos_error_none(p)) {
    Listing& s = d.slots[size_t(slot)];
    const StartAt start =
        d.path_source == PathSource::kReread ? StartAt::kStartSector : StartAt::kPath;
    const ReadOutcome outcome = read_listing(p, d.pool, s, configured_filter(), start);
    report_pending_disk_error(p);
    if (outcome == ReadOutcome::kPoolFull && slot == 1) {
      give_up_window_zero(p);
      return;
    }
    if (outcome == ReadOutcome::kPoolFull) report_full_pool(p);
    if (p.dos_error.state != kDosCritical) {
      if (slot == 0) d.slots[1].first_index = s.last_index + 1;
      if (shown) {
        sort_window(p);
        // The sort ends the reading: what the reading met is no longer the state.
        clear_dos_error(p);
      }
    } else {
      clear_window(p, slot);
    }
  }
  if (shown) {
    move_bar(p, 0);
    redraw_counts(p);
  }
}

void re_read_directory(Program& p) {
  DirectoryWindows& d = p.windows;
  char path[kPathSize + 1];
  std::memcpy(path, d.window().path, sizeof path);
  const uint32_t start = d.window().start_sector;
  choose_window_for_new_directory(p);
  Listing& s = d.slot();
  std::memcpy(s.path, path, sizeof path);
  s.start_sector = start;
  const auto go_on = [&p] { return p.dos_error.state != kDosCritical; };
  if (go_on()) read_drive_geometry(p, s);
  if (go_on()) {
    load_fat_window(p, s);
    report_pending_disk_error(p);
  }
  d.path_source = PathSource::kReread;
  if (go_on()) read_directory(p);
  if (go_on()) show_path(p);
}

void remove_entry(DirectoryWindows& d, int& position, int& other) {
  std::array<FileEntry, kPoolEntries>& entries = d.pool.entries;
  std::array<int16_t, kPoolEntries>& order = d.pool.order;
  Listing& w = d.window();
  Listing& w1 = d.slots[1];
  if (position < w.first_index || position > w.last_index) return;
  const int removed = order[size_t(position)];
  const FileEntry& e = entries[size_t(removed)];
  if (e.tag() == tag::kTagged) {
    --w.tagged_count;
    w.tagged_size -= e.size();
  }
  if (e.is_directory()) {
    --w.directory_count;
  } else {
    --w.file_count;
    w.total_size -= e.size();
  }
  // The display order closes its gap and the pool moves down behind the entry. Window 1's
  // entries, when they lie behind, move down with them, so that each window keeps its entries
  // together.
  const int old_last = w.last_index;
  const bool window_one_behind = d.current == 0 && w1.first_index > old_last;
  const bool move_window_one = window_one_behind && w1.entry_count() > 0;
  const int end = move_window_one ? w1.last_index : old_last;
  for (int k = position; k < end; ++k) order[size_t(k)] = order[size_t(k + 1)];
  for (int k = removed; k < end; ++k) entries[size_t(k)] = entries[size_t(k + 1)];
  for (int k = w.first_index; k < end; ++k) {
    if (order[size_t(k)] > removed) --order[size_t(k)];
  }
  w.last_index = old_last - 1;
  if (window_one_behind && (move_window_one || w1.first_index == old_last + 1)) {
    --w1.first_index;
    if (move_window_one) --w1.last_index;
  }
  --position;
  --other;
}

}  // namespace tvn

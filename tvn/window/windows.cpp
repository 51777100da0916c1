// The two directory windows in the shared entry pool: choosing the window for a new directory,
// reading a directory into it, re-reading it, clearing it and taking an entry out of it.
#include <cstring>

#include "config/config_block.h"
#include "tvn/app/program.h"
#include "tvn/listing/listing.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

constexpr char kReadingTitle[] = "Reading Directory";
constexpr char kNotEnoughSpace[] = "Not enough space to read in entire directory";

void blank_path(Slot& s) {
  std::memset(s.path, ' ', kSlotPathSize);
  s.path[kSlotPathSize] = 0;
}

// Window 1 becomes the previous directory: its fields go to window 0 and its entries to the
// start of the pool.
void hand_window_one_on(Program& p) {
  DirectoryWindows& d = p.windows;
  Slot& w0 = d.slots[0];
  Slot& w1 = d.slots[1];
  const int count = w1.entry_count();
  const int first = w1.first_index;
  w0 = w1;
  p.scr.saved_picture(0) = p.scr.saved_picture(1);
  for (int k = 0; k < count; ++k) {
    d.pool[size_t(k)] = d.pool[size_t(first + k)];
    d.order[size_t(k)] = int16_t(d.order[size_t(first + k)] - first);
  }
  w0.first_index = 0;
  w0.last_index = count - 1;
  clear_window(p, 1);
  w1.first_index = w0.last_index + 1;
  w1.last_index = kLastPoolIndex;
}

// The reading of window 0 stops at a full pool: the user is told, and the entries read stay.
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

void store_entry(Program& p, const uint8_t* rec, int index) {
  DirectoryWindows& d = p.windows;
  Slot& s = d.slot();
  FileEntry& e = d.pool[size_t(index)];
  std::memcpy(e.bytes.data() + entry::kName, rec + record::kName, entry::kNameAndExtensionSize);
  // A first byte 05h stands for E5h, which marks deleted records.
  if (e.bytes[entry::kName] == record::kDeletedStandIn) e.bytes[entry::kName] = record::kDeleted;
  e.bytes[entry::kAttribute] = rec[record::kAttribute];
  pc::store16(e.bytes.data() + entry::kTime, pc::load16(rec + record::kTime));
  pc::store16(e.bytes.data() + entry::kDate, pc::load16(rec + record::kDate));
  pc::store32(e.bytes.data() + entry::kSize, pc::load32(rec + record::kSize));
  e.set_tag(tag::kUntagged);
  d.order[size_t(index)] = int16_t(index);
  if (e.is_directory()) {
    ++s.directory_count;
  } else {
    ++s.file_count;
    s.total_size += e.size();
  }
}

// Steps 3 and 4 of the reading: every accepted record into the pool. Returns the index of the
// next entry to store; `full` tells that the pool ran out.
int read_records(Program& p, bool& full) {
  DirectoryWindows& d = p.windows;
  const Slot& s = d.slot();
  begin_directory_read(p, tvn_configuration.search_spec, s.start_sector);
  int next = s.first_index;
  full = false;
  while (!directory_ended(p) && dos_error_none(p)) {
    if (match_record(p, d.pattern.data(), tvn_configuration.search_attributes)) {
      store_entry(p, current_record(p), next++);
      if (next >= kPoolEntries) {
        full = true;
        break;
      }
    }
    if (d.cursor.end_state == end_state::kEnd) break;
    next_directory_record(p);
  }
  return next;
}

}  // namespace

// At start-up window 0 may use the whole pool, window 1 has none, and window 0 is current.
DirectoryWindows::DirectoryWindows() {
  for (Slot& s : slots) blank_path(s);
  slots[0].first_index = 0;
  slots[0].last_index = kLastPoolIndex;
}

void clear_window(Program& p, int slot) {
  DirectoryWindows& d = p.windows;
  Slot& s = d.slots[size_t(slot)];
  s.directory_count = s.file_count = 0;
  s.total_size = 0;
  s.tagged_count = 0;
  s.tagged_size = 0;
  s.highlight_row = 0;
  s.top_offset = 0;
  s.start_sector = 0;
  s.geometry = DriveGeometry{};
  if (!d.background) blank_path(s);
  if (slot < kWindows) clear_picture(p, slot);
}

void choose_window_for_new_directory(Program& p) {
  DirectoryWindows& d = p.windows;
  Slot& current = d.window();
  Slot& w1 = d.slots[1];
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
  const bool shown = !d.background && slot < kWindows;
  if (shown) {
    p.scr.restore_list_area(slot);
    d.slots[size_t(slot)].highlight_row = 0;
    move_bar(p, 0);
  }
  if (dos_error_none(p)) {
    if (!d.dos_mode && d.path_source != PathSource::kReread)
      d.slots[size_t(slot)].start_sector = resolve_path(p);
    bool full = false;
    const int next = read_records(p, full);
    Slot& s = d.slots[size_t(slot)];
    if (full && slot == 1) {
      give_up_window_zero(p);
      return;
    }
    if (full) report_full_pool(p);
    if (p.dos_error.state != kDosCritical) {
      s.last_index = next - 1;
      if (slot == 0) d.slots[1].first_index = next;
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
  char path[kSlotPathSize + 1];
  std::memcpy(path, d.window().path, sizeof path);
  const uint32_t start = d.window().start_sector;
  choose_window_for_new_directory(p);
  Slot& s = d.slot();
  std::memcpy(s.path, path, sizeof path);
  s.start_sector = start;
  const auto go_on = [&p] { return p.dos_error.state != kDosCritical; };
  if (go_on()) read_drive_geometry(p);
  if (go_on()) load_fat_window(p);
  d.path_source = PathSource::kReread;
  if (go_on()) read_directory(p);
  if (go_on()) show_path(p);
}

void remove_entry(Program& p, int& position, int& other) {
  DirectoryWindows& d = p.windows;
  Slot& w = d.window();
  Slot& w1 = d.slots[1];
  if (position < w.first_index || position > w.last_index) return;
  const int removed = d.order[size_t(position)];
  const FileEntry& e = d.pool[size_t(removed)];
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
  for (int k = position; k < end; ++k) d.order[size_t(k)] = d.order[size_t(k + 1)];
  for (int k = removed; k < end; ++k) d.pool[size_t(k)] = d.pool[size_t(k + 1)];
  for (int k = w.first_index; k < end; ++k) {
    if (d.order[size_t(k)] > removed) --d.order[size_t(k)];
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

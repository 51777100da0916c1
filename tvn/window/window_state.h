// The state of the two directory windows and the destination, apart from the operations on them
// (windows.h), so that the program object can hold it.
#pragma once

#include <array>
#include <cstdint>

#include "tvn/listing/file_entry.h"
#include "tvn/listing/listing.h"

namespace tvn {

constexpr int kSlots = 3;
constexpr int kWindows = 2;
constexpr int kDestinationSlot = 2;  // the destination directory path of the copy commands
// A bar row at or above this draws no bar.
constexpr uint8_t kNoBarRow = 20;

// What the file list shows of a window's listing. The saved picture of each window is kept by
// the screen (Screen::saved_picture).
struct ListView {
  uint16_t top_offset = 0;    // the listing's entry on the first row
  uint8_t highlight_row = 0;  // the row of the highlighted entry
  uint8_t bar_row = 0;        // the row the bar is drawn on (kNoBarRow and above: none)
};

// How show_path and read_directory find the directory to read.
enum class PathSource : uint8_t {
  kCurrentDirectory,  // the drive letter, ":\" and DOS's current directory of the drive
  kGiven,             // the path the caller gave (`DirectoryWindows::given_path`)
  kReread,            // the path and the start sector of the previous reading stay
};

// The entry pool, the three listings (slots 0 and 1 the windows, slot 2 the destination) and
// the views of the two windows.
struct DirectoryWindows {
  DirectoryWindows();

  EntryPool pool;
  std::array<Listing, kSlots> slots{};
  std::array<ListView, kWindows> views{};
  uint8_t current = 0;       // the current directory window, shown on the main screen: 0 or 1
  uint8_t current_slot = 0;  // the slot that reading works on: a window, or the destination
  PathSource path_source = PathSource::kCurrentDirectory;
  char given_path[kPathSize + 1] = {};
  // Both windows show each entry's attributes instead of size, date and time (Attribute,
  // Display) until ESC switches it off.
  bool attribute_display = false;
  // A reading the user does not see (a directory copy's source directories): the window is
  // neither redrawn nor sorted, and a cleared window keeps its path.
  bool background_reading = false;

  Listing& slot() { return slots[current_slot]; }
  Listing& window() { return slots[current]; }
  const Listing& window() const { return slots[current]; }
  ListView& view() { return views[current]; }
  const ListView& view() const { return views[current]; }
  FileEntry& entry_at(int display_position) { return pool.entry_at(display_position); }
};

}  // namespace tvn

// Space on disk: the drive prompt in its box and the three figures.
#include "tvn/status/space.h"

#include <algorithm>

#include "pc/base/bytes.h"
#include "screen/dialogs.h"
#include "screen/texts.h"
#include "tvn/app/program.h"
#include "tvn/menu/menu.h"
#include "tvn/window/file_list.h"

namespace tvn {

namespace {

// Asks for a drive letter in a box over the saved screen, then shows that drive's total, used and
// available bytes until a key is pressed. space_command runs the dialogue, while disk_space only
// queries DOS and works out the figures. The figures come back in a DiskSpace and the outcome in a
// SpaceResult. Both functions share the DOS error state, which must be cleared before the query,
// and both ways out put the saved screen back.
constexpr int kTop = 13, kLeft = 20, kBottom = 24, kRight = 77;
constexpr char kTitle[] = "Space On Disk  ";
constexpr int kHintLine = 9;
constexpr char kHint[] = "Enter drive letter, or press ESC";
constexpr int kPromptLine = 5, kPromptColumn = 12;
constexpr char kPrompt[] = "Check space on drive: ";
constexpr int kInvalidLine = 8;
constexpr char kInvalidDrive[] = "Invalid drive.";
constexpr int kFirstClearedLine = 3, kLastClearedLine = 10;
constexpr int kLabelColumn = 14, kValueColumn = 31;
struct Figure {
  int line;
  const char* label;
  uint64_t DiskSpace::*value;
};
constexpr Figure kFigures[] = {{4, "Total space: ", &DiskSpace::total},
                               {6, "Total used: ", &DiskSpace::used},
                               {8, "Total available: ", &DiskSpace::available}};
constexpr int kPressKeyLine = 10, kPressKeyColumn = 16;

}  // namespace

// Writes `out` only once a query has succeeded, so the caller may use it only after kDone.
SpaceResult disk_space(Core& c, uint8_t drive, DiskSpace& out) {
  const char root[] = {char('A' + drive - 1), ':', '\\', 0};
  uint8_t record[pc::ext_free::kBytes];
  if (dos_extended_free_space(c, root, record, sizeof record)) {
    // Widened before multiplying, since the product of two 32-bit counts can overflow 32 bits.
    // With 512 bytes x 8 sectors, a cluster is 4096 bytes and 1000 clusters give 4096000.
    const uint64_t cluster = uint64_t(pc::load32(record + pc::ext_free::kBytesPerSector)) *
                             pc::load32(record + pc::ext_free::kSectorsPerCluster);
    out.total = pc::load32(record + pc::ext_free::kTotalClusters) * cluster;
    out.available = pc::load32(record + pc::ext_free::kFreeClusters) * cluster;
  } else {
    // Checked before the fallback, so a failed medium is not asked a second time.
    if (c.dos_error.state == kDosCritical) return SpaceResult::kCritical;
    // A DOS without the extended call: the classic one, whose counts are 16 bits.
    pc::FreeSpace fs;
    const bool ok = dos_free_space(c, drive, fs);
    if (c.dos_error.state == kDosCritical) return SpaceResult::kCritical;
    if (!ok) return SpaceResult::kInvalidDrive;
    const uint64_t cluster = uint64_t(fs.bytes_per_sector) * fs.sectors_per_cluster;
    out.total = fs.total_clusters * cluster;
    out.available = fs.free_clusters * cluster;
  }
  // The difference is unsigned: if DOS reports more free than total, the clamp gives 0 instead of
  // a huge number.
  out.used = out.total - std::min(out.available, out.total);
  return SpaceResult::kDone;
}

void space_command(Program& p) {
  screen::Screen& scr = p.scr;
  p.loop.menu_position = kMenuSpace;
  scr.save_screen();
  scr.set_text_window(kTop, kLeft, kBottom, kRight);
  scr.clear_text_window();
  scr.draw_box(kTop, kLeft, kBottom, kRight);
  scr.set_text_window(kTop + 1, kLeft + 1, kBottom - 1, kRight - 1);
  scr.draw_title(kTitle);
  scr.centre_text(kHintLine, kHint);
  const screen::Key k = p.dialogs.prompt_for_key(kPromptLine, kPromptColumn, kPrompt);
  if (!k.extended && k.value == screen::ascii::kEsc) {
    scr.restore_screen();
    return;
  }
  uint8_t letter = k.value;
  if (!k.extended && k.value == screen::ascii::kReturn) {
    letter = uint8_t(p.windows.window().drive_letter());
    // sizeof counts the NUL, hence the - 1: the 22-character prompt at column 12 puts the letter
    // at column 34.
    scr.go_to(kPromptLine, kPromptColumn + int(sizeof kPrompt) - 1);
    scr.echo_character(letter);
  }
  if (k.extended || p.dialogs.drive_value(letter) == 0) {
    scr.centre_text(kInvalidLine, kInvalidDrive);
    dos_character_output(p, screen::kBell);
  } else {
    for (int line = kFirstClearedLine; line <= kLastClearedLine; ++line) {
      const screen::TextWindow& w = scr.text_window();
      scr.fill_cells(screen::cell_offset(w.top + line - 1, w.left), screen::glyph::kBlank,
                     uint16_t(w.right - w.left + 1));
    }
    // disk_space takes a critical state as its own failure, so one left from earlier would give a
    // false kCritical.
    clear_dos_error(p);
    DiskSpace space;
    const SpaceResult r = disk_space(p, uint8_t(letter - 'A' + 1), space);
    if (r == SpaceResult::kInvalidDrive) {
      scr.centre_text(kInvalidLine, kInvalidDrive);
      dos_character_output(p, screen::kBell);
    } else if (r == SpaceResult::kDone) {
      for (const Figure& f : kFigures) {
        char value[list::kSizeWidth + 1];
        format_size_into(value, space.*f.value);
        scr.go_to(f.line, kLabelColumn);
        scr.write_normal_string(f.label);
        scr.go_to(f.line, kValueColumn);
        scr.write_normal_string(value);
      }
    }
  }
  scr.go_to(kPressKeyLine, kPressKeyColumn);
  scr.write_normal_string(screen::dialog_text::kPressAnyKey);
  // Drops keys typed ahead, which would otherwise close the box before it is read.
  scr.flush_keyboard();
  p.scr.keys().last_key = p.dialogs.read_key().value;
  clear_dos_error(p);
  scr.restore_screen();
}

}  // namespace tvn

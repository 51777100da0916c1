// Start-up: from the moment DOS starts TVN to the first time the command loop waits for a key.
#include <cctype>
#include <cstring>

#include "config/config_block.h"
#include "tvn/app/banner.h"
#include "tvn/app/dialog_hooks.h"
#include "tvn/app/program.h"
#include "tvn/tree/map_window.h"
#include "tvn/window/file_list.h"
#include "tvn/window/moves.h"

namespace tvn {

namespace {

constexpr uint16_t kMaxDataParagraphs = 0x0FFF;
constexpr uint8_t kCr = 0x0D, kLf = 0x0A;
constexpr uint16_t kEquipFloppiesPresent = 0x0001;
constexpr uint16_t kEquipFloppyCountBits = 0x00C0;
constexpr int kDriveA = 0, kDriveB = 1, kDriveC = 2;

constexpr const char kNotEnoughMemory[] = "not enough memory";
constexpr const char kOldDosMessage[] =
    "\n\nYou must use either DOS version 2.xx or 3.xx to run TARVO";
constexpr const char kNoDrivesMessage[] = "No drives available.  Unable to run TARVO.\n";
constexpr const char kNoWorkSegmentMessage[] =
    "\n\n\nThere is not enough memory to run this program.\n";

screen::ColourTable table_of(const uint8_t* bytes) {
  screen::ColourTable t{};
  std::memcpy(t.data(), bytes, t.size());
  return t;
}

bool starts_with(const std::string& arg, const char* option) {
  return arg.size() >= 2 && arg[0] == option[0] && arg[1] == option[1];
}

}  // namespace

[[noreturn]] void end_program(Program& p, int code) {
  // Before DOS 2 the program ends through the PSP's end-of-program entry; this machine's DOS
  // passes the code on from either way.
  p.m.terminate(code);
}

// Is there room for the data segment and its stack? If not, the program ends with its message.
bool check_memory(Program& p) {
  pc::Memory& mem = p.m.memory();
  const int top = mem.read16(p.start.psp_segment, pc::psp::kTopOfMemory);
  // Paragraphs are unsigned: a top of memory at or below the data segment leaves no room.
  const int diff = top - int(p.m.data_segment());
  bool ok = diff > 0;
  if (ok) {
    const int paragraphs = std::min<int>(diff - 1, kMaxDataParagraphs);
    ok = paragraphs * 16 >= kStackTop;
  }
  if (ok) return true;
  for (const char* c = kNotEnoughMemory; *c; ++c) dos_character_output(p, uint8_t(*c));
  dos_character_output(p, kCr);
  dos_character_output(p, kLf);
  p.m.terminate(kExitNoMemory);
}

// The command tail into arguments, argument 0 being the empty string.
void split_command_tail(Program& p) {
  pc::Memory& mem = p.m.memory();
  const uint16_t psp = p.start.psp_segment;
  mem.write8(psp, pc::psp::kLastTailByte, kCr);
  p.start.argv[0].clear();
  p.start.argc = 1;
  std::string current;
  for (uint16_t off = pc::psp::kTailText; off <= pc::psp::kLastTailByte; ++off) {
    const uint8_t c = mem.read8(psp, off);
    const bool end = (c == kCr || c == kLf);
    if (end || c == ' ' || c == '\t') {
      if (!current.empty() && p.start.argc < kMaxArguments) p.start.argv[p.start.argc++] = current;
      current.clear();
      if (end) break;
    } else {
      current.push_back(char(c));
    }
  }
}

void build_drive_table(Program& p) {
  const uint8_t remembered = dos_current_disk(p);
  for (int d = 0; d < kDrives; ++d) {
    dos_select_disk(p, uint8_t(d));
    p.start.drive_table[d] = (dos_current_disk(p) == d) ? kDirectDrive : kNoDrive;
  }
  dos_select_disk(p, remembered);
}

// Drive B: goes from the Drive table on a machine with one diskette drive (unless "/B" keeps
// it), and "/N" followed by letters makes those drives network drives.
void apply_drive_options(Program& p) {
  StartupState& s = p.start;
  const uint16_t equipment = p.m.equipment_list();
  const bool two_floppies =
      (equipment & kEquipFloppiesPresent) && (equipment & kEquipFloppyCountBits) != 0;
  if (!two_floppies) {
    bool keep_b = false;
    for (int i = 1; i < s.argc; ++i) keep_b = keep_b || starts_with(s.argv[i], "/B");
    s.drive_table[kDriveB] = keep_b ? kDirectDrive : kNoDrive;
    if (s.start_drive == 'B' && s.drive_table[kDriveB] == kNoDrive) {
      s.start_drive = 'A';
      p.m.memory().write8(pc::addr::kSingleFloppyDrive, 0);
    }
  }
  for (int i = 1; i < s.argc; ++i) {
    if (!starts_with(s.argv[i], "/N")) continue;
    for (size_t k = 2; k < s.argv[i].size(); ++k) {
      const char c = s.argv[i][k];
      if (c < 'A' || c > 'Z') continue;
      if (s.drive_table[c - 'A'] != kNoDrive) s.drive_table[c - 'A'] = kNetworkDrive;
    }
  }
}

// A start drive that the Drive table holds, or the end of the program.
void choose_start_drive(Program& p) {
  StartupState& s = p.start;
  if (s.drive_table[s.start_drive - 'A'] != kNoDrive) return;
  for (int d = kDriveC; d < kDrives; ++d) {
    if (s.drive_table[d] != kNoDrive) {
      s.start_drive = char('A' + d);
      return;
    }
  }
  if (s.drive_table[kDriveA] == kDirectDrive) {
    s.start_drive = 'A';
    return;
  }
  if (s.drive_table[kDriveB] == kDirectDrive) {
    s.start_drive = 'B';
    return;
  }
  screen::Screen& scr = p.scr;
  scr.restore_screen();
  scr.clear_text_window();
  scr.write_string(kNoDrivesMessage);
  remove_signature_stub(p);
  end_program(p, kExitNormal);
}

// The Original directory: "X:\" and the start drive's current directory, upper case.
void make_original_directory(Program& p) {
  StartupState& s = p.start;
  dos_select_disk(p, uint8_t(s.start_drive - 'A'));
  current_directory_path(p, s.start_drive, s.original_directory);
}

void allocate_work_segment(Program& p) {
  const uint16_t size = uint16_t(kStackTop / 16 + p.m.data_segment() - p.start.psp_segment + 1);
  uint16_t largest = 0, segment = 0;
  dos_resize(p, p.start.psp_segment, size, largest);  // a failure here is of no consequence
  if (!dos_allocate(p, kWorkSegmentParagraphs, segment, largest)) {
    p.scr.write_normal_string(kNoWorkSegmentMessage);
    remove_signature_stub(p);
    end_program(p, kExitNoWorkSegment);
  }
  p.start.work_segment = segment;
}

void start_up(Program& p) {
  StartupState& s = p.start;
  screen::Screen& scr = p.scr;
  s.psp_segment = p.m.psp_segment();
  check_memory(p);
  s.ends_through_dos = (dos_version(p) & 0xFF) >= 2;
  split_command_tail(p);

  // Start-up proper.
  p.loop.running = true;
  scr.state().initialising = true;
  scr.set_up_display(table_of(tvn_banner.mono_colours), table_of(tvn_banner.colour_colours));
  p.windows = DirectoryWindows{};
  p.reader = DirectoryReader{};
  if (s.argc > 1) {
    for (int i = 1; i < s.argc; ++i)
      for (char& c : s.argv[i]) c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  s.dos_major = uint8_t(dos_version(p) & 0xFF);
  scr.set_border_colour();
  if (s.dos_major < 2) {
    scr.write_normal_string(kOldDosMessage);
    end_program(p, kExitOldDos);
  }
  scr.use_class(screen::ColourClass::kNormal);
  install_signature_stub(p);
  install_error_handlers(p);
  connect_dialog_hooks(p);
  build_drive_table(p);
  dos_disk_reset(p);
  s.start_drive = char('A' + dos_current_disk(p));
  apply_drive_options(p);
  choose_start_drive(p);
  make_original_directory(p);
  allocate_work_segment(p);
  scr.set_text_window(screen::kFullScreen);
  scr.cursor_shape(screen::CursorShape::kHidden);
  scr.prepare_status_screen();
  scr.blank_display();
  scr.paint_main_screen();
  scr.save_list_area(0, false);
  scr.save_list_area(1, false);
  scr.set_status_startup_drive(s.start_drive);
  // Logging onto the start drive switches the display back on once its directory is shown.
  connect_file_list_hooks(p);
  log_onto_start_drive(p);
  if (tvn_configuration.log_files != 0) load_start_drive_map(p);
  scr.state().initialising = false;
}

}  // namespace tvn

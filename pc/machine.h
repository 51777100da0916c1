// The PC: memory, video, keyboard, timer, DOS and drives, driven by a front end.
//
// A program of this machine is a C++ function that receives the Machine and uses its services
// as a DOS program uses the BIOS and DOS. It ends by returning its exit code or by
// terminate(), which unwinds to the machine as DOS takes a process away.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/base/options.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/memory.h"
#include "pc/bios/printer.h"
#include "pc/bios/regs.h"
#include "pc/bios/timer.h"
#include "pc/bios/video.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"
#include "pc/drives/mount.h"
#include "pc/frontend/front_end.h"

namespace pc {

// Thrown by terminate() and by the keyboard when a key script runs dry; caught by machine_main.
struct ProgramExit {
  int code;
};

// How a program is laid out in memory when DOS loads it: the PSP, then its code, then its data
// segment (data and stack, up to 64 KB).
struct ProgramInfo {
  const char* name;          // DOS file name, "TVN.EXE"
  uint16_t code_paragraphs;  // size of the code segment
  uint16_t load_paragraphs;  // the least memory the program needs to be loaded at all
  // A command-line tool that never uses the screen or the keyboard runs without a front end
  // that takes the terminal (pc/machine_join.h, make_quiet_front_end).
  bool full_screen = true;
  // For --help: the program's own arguments as the usage line shows them, what the program is
  // and does with them (lines ended by a newline), and whether the machine's options follow.
  const char* arguments = "[PROGRAM ARGUMENTS]";
  const char* about = nullptr;
  bool lists_machine_options = true;
  // The dotted DOS names of the files the program keeps in the root of a drive for itself (a
  // map of its directories), which the machine keeps apart from the drives unless
  // --map-files says otherwise, and the wrapper that does it (pc::keep_root_files_apart,
  // pc/drives/host/kept_files.h; named here so that programs without map files link none of it).
  std::vector<std::string> map_files = {};
  KeepFilesApart keep_map_files = nullptr;
  // How a program that walks the trees of host drives (a search, a map scan) has the drives read
  // ahead of the walk (pc::make_walk_read_ahead, pc/drives/host/host_read_ahead.h; named here
  // so that programs that walk none link none of it).
  MakeReadAhead read_ahead = nullptr;
};

// What a program started through EXEC by another program of this machine takes from its
// parent (pc/machine_join.h): the shared memory block, and whether time is virtual.
struct ParentMachine {
  int memory_fd = -1;
  bool virtual_time = false;
};

class Machine final : public InputSink, public DosMachine {
 public:
  Machine(const Options& options, std::unique_ptr<FrontEnd> front_end);
  // Joins the parent's PC: its memory as it stands (vectors, BIOS data, arena and screen are
  // the parent's and are not reset).
  Machine(const Options& options, std::unique_ptr<FrontEnd> front_end, const ParentMachine& parent);
  ~Machine();

  Memory& memory() override { return *mem_; }
  // What the program asks of the video BIOS, DOS and the printer goes through these; each use
  // counts as work (the program is not idle, see key_waiting).
  Video& video() override {
    ++work_;
    return *video_;
  }
  Keyboard& keyboard() { return *keyboard_; }
  Timer& timer() override { return *timer_; }
  Dos& dos() {
    ++work_;
    return *dos_;
  }
  Printer& printer() {
    ++work_;
    return *printer_;
  }
  FrontEnd& front_end() { return *front_end_; }
  const Options& options() const { return options_; }

  // BIOS
  uint16_t equipment_list();  // int 11h
  uint16_t memory_size_kb();  // int 12h
  uint16_t read_key();        // int 16h, 00h: waits for a key
  // int 16h, 01h: zero flag clear when a key waits. It never waits itself while the program
  // works; a program that has done nothing but look at the keyboard for kIdleAfterMs (no DOS,
  // video or printer service, no wait, no change of the screen) is idle, and then each look
  // may wait up to kIdleWaitMs for a key, so that a polling loop costs the host next to
  // nothing. While it works, the terminal is read (and the screen shown) at most once a
  // millisecond.
  bool key_waiting(uint16_t& code);
  static constexpr uint64_t kIdleAfterMs = 20;
  static constexpr int kIdleWaitMs = 10;
  uint8_t shift_flags() override;  // int 16h, 02h
  // int 17h: function (AH) 0 print the character, 1 initialise, 2 status, for printer number
  // (DX) 0, LPT1; returns the status for AH. Other printers are ports with nothing attached.
  uint8_t printer_service(uint8_t function, uint8_t character, uint16_t printer_number = 0);

  // Ports: the CRT controller's, and the speaker's (timer channel 2 at 42h and 43h, the gate
  // and speaker bits of 61h).
  // Reads are always inlined: a program polls the status port before every character it
  // stores, and the size-optimised build would otherwise call out of line for each poll.
  void out8(uint16_t port, uint8_t value);
  [[gnu::always_inline]] uint8_t in8(uint16_t port) {
    return video_->owns_port(port) ? video_->port_read(port) : system_port_read(port);
  }

  // Waits for the given time (virtual time moves on at once in headless runs).
  void wait_ms(uint32_t ms);
  // Waits for the next timer tick, as a program halted until the next interrupt does.
  void wait_for_tick();
  // The user tick hook: interrupt 1Ch runs once for every timer tick that has passed since it
  // last ran. The machine calls it whenever time may have passed (waiting for time or keys);
  // a program that watches the clock in a loop calls it too.
  void run_tick_hooks();
  // Shows the screen through the front end.
  void present() override;

  // Native routines at PC addresses: the code an interrupt vector points at.
  using Handler = std::function<void(Regs&)>;
  void bind_native(FarPtr where, Handler h);
  void unbind_native(FarPtr where);
  // Runs interrupt n as INT n would: through its vector, to a native routine or to the
  // machine's built-in one. Returns false when the vector points at no routine at all.
  bool call_interrupt(uint8_t n, Regs& r) override;
  // Runs the routine at a PC address, as a handler that chains to the one before it jumps
  // there: a native routine or a built-in one. Returns false when no routine is there.
  bool call_routine(FarPtr where, Regs& r);
  // A place in the BIOS ROM segment for a built-in handler of interrupt n.
  static FarPtr builtin_vector(uint8_t n) {
    return FarPtr{addr::kBiosRomSeg, uint16_t(0x1000 + n * 4)};
  }

  // Input from the front end (pc/frontend/front_end.h).
  bool enter_key(uint16_t code) override;
  void ctrl_break() override;
  [[noreturn]] void end_run(int status) override;
  bool change_disk(char letter) override;  // 0: the first drive with several media
  bool key_in_buffer() override;
  void set_shift_flags(uint8_t flags) override;
  void printer_ready() override;  // paper put in, printer on line again

  // A child that EXEC starts (pc/dos/dos_machine.h).
  ChildTerminal lend_terminal(const std::string& host_program) override;
  void take_terminal_back(const ChildTerminal& terminal) override;
  bool child_cursor(int& row, int& col) override;
  std::string join_for_child(const ChildTerminal& terminal,
                             const std::string& dos_program) override;

  // The running program's process.
  uint16_t psp_segment() const override { return psp_; }
  uint16_t data_segment() const { return data_seg_; }
  // Loads a program: memory arena, PSP, environment, command tail; false when it does not fit
  // (DOS's error 8).
  // `program` is the program's DOS path, which DOS 3 and later put after the environment (a
  // word 1, then the path); empty when no drive holds the program.
  bool create_process(const ProgramInfo& info, const std::vector<std::string>& args,
                      const std::string& program = "");

  [[noreturn]] void terminate(int code);

  // Ends the process when a key script has run dry or the user left from the front end (the
  // program's main() sets it: it finishes the run and exits there, so that a headless run ends
  // without unwinding the program). Unset, the machine throws ProgramExit instead, for a program
  // run inside a test.
  void set_end_of_script(std::function<void(int)> end) { end_of_script_ = std::move(end); }

  // The diskette drives the equipment list reports.
  void set_floppy_count(int n);

 private:
  void reset_bios_data();
  uint8_t system_port_read(uint16_t port) const;  // every port but the CRT's
  Options options_;
  std::unique_ptr<Memory> mem_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<FrontEnd> front_end_;
  std::map<uint32_t, Handler> natives_;
  uint64_t natives_changes_ = 0;  // counts the binds and unbinds
  // What tick_hooked() found last: the tick vector, the routines then, and the answer.
  struct TickVector {
    uint32_t at = UINT32_MAX;
    uint64_t changes = UINT64_MAX;
    bool hooked = false;
  };
  TickVector tick_vector_;
  // The speaker: timer channel 2's divisor and port 61h. A tone is passed to the front end with
  // its length when it ends.
  struct Speaker {
    uint16_t divisor = 0;
    uint8_t divisor_low = 0;
    bool high_byte_next = false;
    uint8_t port61 = 0;
    bool sounding = false;
    unsigned hz = 0;
    uint64_t started_ms = 0;
  };
  void update_speaker();
  Speaker speaker_;
  uint64_t ticks_run_ = 0;  // ticks for which interrupt 1Ch has run
  bool in_tick_hook_ = false;
  uint16_t psp_ = 0;
  uint16_t data_seg_ = 0;
  int dry_polls_ = 0;
  // Idle detection (key_waiting): the work count at the last look, when the looks with nothing
  // between them began, the screen then, and when the front end was last looked at.
  uint64_t work_ = 0;
  uint64_t work_seen_ = ~uint64_t(0);
  uint64_t bare_since_ms_ = 0;
  uint64_t last_look_ms_ = ~uint64_t(0);
  std::array<uint8_t, kScreenBytes> idle_screen_{};
  int idle_wait_ms(uint64_t now);
  bool look_at_keyboard(uint16_t& code, int wait);  // key_waiting's question to the front end
  bool tick_hooked();
  int ms_to_next_tick();
  std::function<void(int)> end_of_script_;
  [[noreturn]] void script_ran_dry();
};

// Mounts the drives the options give (pc/drives/mount.h), sets up the diskette drives of the
// equipment list and selects the current drive and directory. False with a message when a
// drive cannot be mounted.
bool mount_drives(Machine& m, const Options& o, std::string& error, KeepFilesApart keep = nullptr,
                  MakeReadAhead read_ahead = nullptr);

// The program's main(): parses the machine options (a bad one exits with 64 and a message),
// builds the machine and its front end, mounts the drives, loads the program and runs `entry`.
// Started through EXEC of a program of this machine, it joins that PC (pc/machine_join.h). A
// program that ends with 0 reports where it left DOS when kExitDirectoryVariable names a file.
int machine_main(int argc, char** argv, const ProgramInfo& info, int (*entry)(Machine&));

// Waits, as a program does before each byte it stores into colour video memory, for the
// retrace interval in progress to end and for the next one to begin (the status port's bit 0).
// Never spins for ever: each of the two loops gives up after kRetracePolls reads of a port that
// does not answer. Inlined into store loops, where it costs a few instructions a byte.
constexpr int kRetracePolls = 0x10000;
[[gnu::always_inline]] inline void wait_for_retrace(Machine& machine, uint16_t status_port) {
  for (int i = 0; i < kRetracePolls; ++i) {
    if ((machine.in8(status_port) & Video::kStatusHorizontalRetrace) == 0) break;
  }
  for (int i = 0; i < kRetracePolls; ++i) {
    if ((machine.in8(status_port) & Video::kStatusHorizontalRetrace) != 0) break;
  }
}

}  // namespace pc

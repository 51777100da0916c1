#include "pc/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "pc/base/printable.h"
#include "pc/drives/mount.h"
#include "pc/frontend/headless.h"
#include "pc/frontend/key_entry.h"
#include "pc/frontend/make_front_end.h"
#include "pc/frontend/terminal.h"
#include "pc/machine_join.h"

extern char** environ;

namespace pc {

namespace {
constexpr uint16_t kFirstFreeSegment = 0x0900;  // DOS and its data lie below
constexpr uint16_t kParagraphsPerKb = 64;
constexpr size_t kMaxEnvironment = 0x7FF0;  // DOS limits the block to 32 KB
constexpr uint16_t kEquipFloppies = 0x0001;
constexpr uint16_t kEquipMonoVideo = 0x0030;
constexpr uint16_t kEquipColourVideo = 0x0020;
constexpr uint16_t kEquipOnePrinter = 0x4000;
constexpr uint16_t kLpt1PortAddress = 0x08;  // 0040:0008
constexpr uint16_t kLpt1Port = 0x378;
constexpr int kMaxDryPolls = 10000;  // polls of a used-up key script before the run ends

// The programmable interval timer's channel 2 and the speaker bits of port 61h.
constexpr uint16_t kTimer2Port = 0x42;
constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kSystemPort = 0x61;
constexpr uint8_t kSelectChannelMask = 0xC0;
constexpr uint8_t kSelectChannel2 = 0x80;
constexpr uint8_t kAccessMask = 0x30;
constexpr uint8_t kAccessHighOnly = 0x20;
constexpr uint8_t kTimer2Gate = 0x01;
constexpr uint8_t kSpeakerData = 0x02;
constexpr uint32_t kTimerClockHz = 1193182;
constexpr uint8_t kTickVector = 0x1C;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kCriticalAnswerFail = 3;
std::unique_ptr<Printer> make_printer(const Options& options) {
  auto printer = std::make_unique<Printer>(options.printer);
  for (const FaultOption& f : options.faults) {
    if (f.target != "LPT1") continue;
    printer->set_fault(f.kind == "paper" ? Printer::Fault::kPaper : Printer::Fault::kOffline,
                       f.first);
  }
  return printer;
}

// The host file this process runs, "" when it cannot be told.
std::string host_executable() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, size_t(n)) : std::string();
}

std::string command_interpreter() {
  if (const char* c = getenv("COMSPEC"); c && *c) return c;
  if (const char* s = getenv("SHELL"); s && *s) return s;
  return "/bin/sh";
}
}  // namespace

Machine::Machine(const Options& options, std::unique_ptr<FrontEnd> front_end)
    : options_(options), front_end_(std::move(front_end)) {
  mem_ = std::make_unique<Memory>();
  video_ = std::make_unique<Video>(*mem_);
  keyboard_ = std::make_unique<Keyboard>(*mem_);
  timer_ = std::make_unique<Timer>(*mem_, options.clock, options.keys.has_value());
  for (int n = 0; n < 256; ++n) mem_->set_vector(uint8_t(n), builtin_vector(uint8_t(n)));
  reset_bios_data();
  int mode = options.mono ? 7 : 3;
  if (options.video_mode) mode = *options.video_mode;
  video_->reset(uint8_t(mode));
  keyboard_->reset();
  dos_ = std::make_unique<Dos>(*this);
  dos_->set_version(options.dos_major, options.dos_minor);
  dos_->init_arena(kFirstFreeSegment, uint16_t(options.memory_kb * kParagraphsPerKb));
  dos_->set_dta(FarPtr{0, 0});
  ticks_run_ = timer_->ticks_since_start();
  printer_ = make_printer(options);
}

Machine::Machine(const Options& options, std::unique_ptr<FrontEnd> front_end,
                 const ParentMachine& parent)
    : options_(options), front_end_(std::move(front_end)) {
  mem_ = std::make_unique<Memory>(parent.memory_fd);
  video_ = std::make_unique<Video>(*mem_);
  keyboard_ = std::make_unique<Keyboard>(*mem_);
  timer_ = std::make_unique<Timer>(*mem_, options.clock, parent.virtual_time);
  dos_ = std::make_unique<Dos>(*this);
  dos_->set_version(options.dos_major, options.dos_minor);
  dos_->join_arena(kFirstFreeSegment);
  dos_->set_dta(FarPtr{0, 0});
  ticks_run_ = timer_->ticks_since_start();
  printer_ = make_printer(options);
}

Machine::~Machine() = default;

void Machine::reset_bios_data() {
  uint16_t equipment = (options_.mono ? kEquipMonoVideo : kEquipColourVideo) | kEquipOnePrinter;
  mem_->write16(addr::kBiosDataSeg, addr::kEquipmentWord, equipment);
  mem_->write16(addr::kBiosDataSeg, addr::kMemorySizeKb, uint16_t(options_.memory_kb));
  mem_->write16(addr::kBiosDataSeg, kLpt1PortAddress, kLpt1Port);
}

void Machine::set_floppy_count(int n) {
  uint16_t equipment = mem_->read16(addr::kBiosDataSeg, addr::kEquipmentWord) & 0xFF3E;
  if (n > 0) equipment |= kEquipFloppies | uint16_t((n - 1) << 6);
  mem_->write16(addr::kBiosDataSeg, addr::kEquipmentWord, equipment);
}

uint16_t Machine::equipment_list() {
  return mem_->read16(addr::kBiosDataSeg, addr::kEquipmentWord);
}
uint16_t Machine::memory_size_kb() {
  return mem_->read16(addr::kBiosDataSeg, addr::kMemorySizeKb);
}

void Machine::present() {
  if (video_->take_bell()) front_end_->tone(0, 0);
  front_end_->present(video_->view());
}

bool Machine::tick_hooked() {
  // Looked up again only when the vector or the routines changed: a program at work asks at
  // every look at the keyboard.
  const uint32_t at = mem_->vector(kTickVector).linear();
  if (at != tick_vector_.at || natives_changes_ != tick_vector_.changes) {
    tick_vector_ = TickVector{at, natives_changes_, natives_.contains(at)};
  }
  return tick_vector_.hooked;
}

int Machine::ms_to_next_tick() {
  const uint64_t now = timer_->elapsed_ms();
  const uint64_t due = Timer::ms_of_tick(timer_->ticks_since_start() + 1);
  return int(due > now ? due - now : 0);
}

uint16_t Machine::read_key() {
  ++work_;
  uint16_t code = 0;
  bool waited = false;
  while (!keyboard_->pop(code)) {
    // The program waits for the user: what it printed goes out now (a look at the keyboard
    // between characters does not send it), and so does what the drives hold back, since
    // anything may change a disk image while the machine waits; deferred reads take
    // their bytes now, as they were before the wait.
    if (!waited) {
      dos_->flush_drives();
      mem_->materialize();
    }
    printer_->flush();
    present();
    waited = true;
    // A program's tick hook sees its ticks while the machine waits.
    const bool more =
        front_end_->collect_input(*this, true, tick_hooked() ? ms_to_next_tick() : -1);
    run_tick_hooks();
    if (!more) script_ran_dry();
  }
  // Anything may have changed a disk image while the machine waited.
  if (waited) dos_->note_key_wait();
  return code;
}

// How long a look at the keyboard may wait for a key: 0 while the program works, kIdleWaitMs
// (or less, up to the next tick its hook must see) once it has done nothing but look for
// kIdleAfterMs. The screen is compared only then: a loop that draws is not idle.
int Machine::idle_wait_ms(uint64_t now) {
  if (work_ != work_seen_) {
    work_seen_ = work_;
    bare_since_ms_ = now;
    return 0;
  }
  if (now - bare_since_ms_ < kIdleAfterMs) return 0;
  const uint8_t* cells = video_->view().cells;
  if (std::memcmp(cells, idle_screen_.data(), idle_screen_.size()) != 0) {
    std::memcpy(idle_screen_.data(), cells, idle_screen_.size());
    bare_since_ms_ = now;
    return 0;
  }
  return tick_hooked() ? std::min(kIdleWaitMs, ms_to_next_tick()) : kIdleWaitMs;
}

bool Machine::key_waiting(uint16_t& code) {
  if (keyboard_->peek(code)) return true;
  if (timer_->is_virtual()) {
    // Virtual time: nothing to wait for and no screen to show before the end (a bell still
    // reaches the front end in its place among the tones).
    if (video_->take_bell()) front_end_->tone(0, 0);
  } else {
    const uint64_t now = timer_->elapsed_ms();
    const int wait = idle_wait_ms(now);
    // A program at work looks at the keyboard between files, directories or bytes: the
    // terminal is read and the screen shown once a millisecond at most.
    if (wait == 0 && now == last_look_ms_) {
      run_tick_hooks();
      return false;
    }
    last_look_ms_ = now;
    present();
    return look_at_keyboard(code, wait);
  }
  return look_at_keyboard(code, 0);
}

bool Machine::look_at_keyboard(uint16_t& code, int wait) {
  // A polling loop whose key script has run dry would poll for ever: the run ends there. A few
  // empty polls (flushing the keyboard, a pause cut short by no key) are no such loop.
  const bool more = front_end_->collect_input(*this, false, wait);
  run_tick_hooks();
  const bool waiting = keyboard_->peek(code);
  if (more || waiting) {
    dry_polls_ = 0;
  } else if (++dry_polls_ > kMaxDryPolls) {
    script_ran_dry();
  }
  return waiting;
}

void Machine::script_ran_dry() {
  end_run(kExitScriptDry);
}

void Machine::end_run(int status) {
  if (end_of_script_) end_of_script_(status);
  throw ProgramExit{status};
}

uint8_t Machine::shift_flags() {
  return keyboard_->shift_flags();
}

uint8_t Machine::printer_service(uint8_t function, uint8_t character, uint16_t printer_number) {
  ++work_;
  if (printer_number != 0) {
    return function == printer_function::kPrint
               ? uint8_t(printer_status::kNothingAttached | printer_status::kTimeOut)
               : printer_status::kNothingAttached;
  }
  switch (function) {
    case printer_function::kPrint:
      return printer_->print(character);
    case printer_function::kInitialise:
      return printer_->initialise();
    default:
      return printer_->status();
  }
}

void Machine::printer_ready() {
  printer_->put_right();
}

void Machine::out8(uint16_t port, uint8_t value) {
  ++work_;
  if (video_->owns_port(port)) {
    video_->port_write(port, value);
  } else if (port == kTimerControlPort) {
    // Only channel 2, the speaker's, is programmable here; its mode and counting are what the
    // speaker needs (a square wave), whatever the byte asks.
    if ((value & kSelectChannelMask) != kSelectChannel2) return;
    // Low then high byte (the only access the speaker's programs use); a high byte alone takes
    // a low byte of 0.
    speaker_.high_byte_next = (value & kAccessMask) == kAccessHighOnly;
    speaker_.divisor_low = 0;
  } else if (port == kTimer2Port) {
    // The count takes effect once it is complete: after its high byte.
    if (speaker_.high_byte_next) {
      speaker_.divisor = uint16_t((value << 8) | speaker_.divisor_low);
      speaker_.high_byte_next = false;
      update_speaker();
    } else {
      speaker_.divisor_low = value;
      speaker_.high_byte_next = true;
    }
  } else if (port == kSystemPort) {
    speaker_.port61 = value;
    update_speaker();
  }
}

uint8_t Machine::system_port_read(uint16_t port) const {
  return port == kSystemPort ? speaker_.port61 : 0xFF;
}

// The speaker sounds while the timer gate and the speaker bit are both set; a new divisor while
// it sounds is a new tone.
void Machine::update_speaker() {
  Speaker& s = speaker_;
  const bool on = (s.port61 & (kTimer2Gate | kSpeakerData)) == (kTimer2Gate | kSpeakerData);
  const unsigned hz = kTimerClockHz / (s.divisor ? s.divisor : 0x10000u);
  if (s.sounding && (!on || hz != s.hz)) {
    front_end_->tone(s.hz, unsigned(timer_->elapsed_ms() - s.started_ms));
    s.sounding = false;
  }
  if (on && !s.sounding) {
    s.sounding = true;
    s.hz = hz;
    s.started_ms = timer_->elapsed_ms();
  }
}

void Machine::wait_ms(uint32_t ms) {
  ++work_;
  present();
  if (timer_->is_virtual()) {
    timer_->advance(ms);
  } else {
    usleep(useconds_t(ms) * 1000);
  }
  run_tick_hooks();
}

void Machine::wait_for_tick() {
  const uint64_t next = timer_->ticks_since_start() + 1;
  const uint64_t now = timer_->elapsed_ms();
  const uint64_t due = Timer::ms_of_tick(next);
  wait_ms(uint32_t(due > now ? due - now : 0));
}

void Machine::run_tick_hooks() {
  if (in_tick_hook_) return;  // a hook that waits sees no ticks of its own
  const uint64_t now = timer_->ticks_since_start();
  // With no routine of a program behind the vector (the BIOS's own is an IRET) the ticks pass
  // without a call each.
  if (!tick_hooked()) {
    ticks_run_ = std::max(ticks_run_, now);
    return;
  }
  in_tick_hook_ = true;
  while (ticks_run_ < now) {
    ++ticks_run_;
    Regs r;
    call_interrupt(kTickVector, r);
  }
  in_tick_hook_ = false;
}

void Machine::bind_native(FarPtr where, Handler h) {
  natives_[where.linear()] = std::move(h);
  ++natives_changes_;
}
void Machine::unbind_native(FarPtr where) {
  natives_.erase(where.linear());
  ++natives_changes_;
}

bool Machine::call_interrupt(uint8_t n, Regs& r) {
  return call_routine(mem_->vector(n), r);
}

bool Machine::call_routine(FarPtr where, Regs& r) {
  if (auto it = natives_.find(where.linear()); it != natives_.end()) {
    Handler h = it->second;  // the handler may rebind vectors while it runs
    h(r);
    return true;
  }
  // The built-in routines of the BIOS and DOS do nothing that a program could observe here
  // (an IRET), except that DOS's own critical-error handler fails the call.
  if (where == builtin_vector(kCriticalErrorVector)) r.set_al(kCriticalAnswerFail);
  const uint32_t first = builtin_vector(0).linear(), last = builtin_vector(0xFF).linear();
  return where.linear() >= first && where.linear() <= last && (where.linear() - first) % 4 == 0;
}

bool Machine::enter_key(uint16_t code) {
  return pc::enter_key(*keyboard_, code);
}

bool Machine::key_in_buffer() {
  uint16_t code;
  return keyboard_->peek(code);
}

void Machine::set_shift_flags(uint8_t flags) {
  keyboard_->set_shift_flags(flags);
}

void Machine::ctrl_break() {
  keyboard_->push(0x0000);
  Regs r;
  call_interrupt(0x1B, r);
}

bool Machine::change_disk(char letter) {
  if (letter) {
    const int d = letter - 'A';
    Drive* drive = dos_->drive_at(d);
    return drive && drive->change_medium();
  }
  for (int d = 0; d < kDriveCount; ++d) {
    Drive* drive = dos_->drive_at(d);
    if (drive && drive->change_medium()) return true;
  }
  return false;
}

ChildTerminal Machine::lend_terminal(const std::string& host_program) {
  ChildTerminal t;
  t.lent = joins_this_machine(host_program) && front_end_->lend_screen(t.script_fd);
  if (!t.lent) front_end_->step_aside();
  return t;
}

void Machine::take_terminal_back(const ChildTerminal& terminal) {
  if (terminal.lent) {
    front_end_->take_screen_back(terminal.script_fd);
  } else {
    front_end_->come_back();
  }
}

bool Machine::child_cursor(int& row, int& col) {
  return front_end_->child_cursor(row, col);
}

std::string Machine::join_for_child(const ChildTerminal& terminal, const std::string& dos_program) {
  JoinDescription join = describe_for_child(*this);
  join.screen_lent = terminal.lent && terminal.script_fd < 0;
  join.script_fd = terminal.script_fd;
  join.program = dos_program;
  return encode_join(join);
}

bool mount_drives(Machine& m, const Options& o, std::string& error, KeepFilesApart keep,
                  MakeReadAhead read_ahead) {
  MountedDrives mounted;
  if (!make_drives(o, mounted, error, keep, read_ahead)) return false;
  Dos& dos = m.dos();
  for (int d = 0; d < kDriveCount; ++d) {
    if (mounted.drives[size_t(d)]) dos.mount(d, mounted.drives[size_t(d)]);
  }
  m.set_floppy_count(mounted.floppies);
  if (mounted.single_floppy) {
    dos.set_single_floppy(true);
    m.memory().write8(addr::kSingleFloppyDrive, 0);
  }
  // The current drive and directory: where --start says, else where make_drives found them.
  if (o.start) {
    const uint8_t drive = uint8_t(std::toupper(static_cast<unsigned char>((*o.start)[0])) - 'A');
    if (!dos.slot(drive).drive) {
      error = "--start " + *o.start + ": no such drive";
      return false;
    }
    if (o.start->size() > 2 && dos.change_directory(o.start->c_str()) != err::kNone) {
      error = "--start " + *o.start + ": no such directory";
      return false;
    }
    dos.select_disk(drive);
    return true;
  }
  dos.slot(mounted.current_drive).current = mounted.current_directory;
  dos.select_disk(uint8_t(mounted.current_drive));
  return true;
}

bool Machine::create_process(const ProgramInfo& info, const std::vector<std::string>& args,
                             const std::string& program) {
  // The environment block: the host's, with COMSPEC naming the command interpreter.
  std::string env;
  const std::string comspec = "COMSPEC=" + command_interpreter();
  env += comspec;
  env.push_back('\0');
  for (char** e = environ; e && *e; ++e) {
    if (strncmp(*e, "COMSPEC=", 8) == 0) continue;
    const size_t len = strlen(*e);
    if (env.size() + len + 2 > kMaxEnvironment) break;
    env.append(*e, len);
    env.push_back('\0');
  }
  env.push_back('\0');
  // DOS 3 and later: the count of strings that follow (1) and the program's path.
  constexpr uint8_t kDos3 = 3;
  if (options_.dos_major >= kDos3) {
    env.push_back(char(1));
    env.push_back('\0');
    env += program;
    env.push_back('\0');
  }
  const uint16_t env_paras = uint16_t((env.size() + 15) / 16);
  uint16_t env_seg = 0, largest = 0;
  if (dos_->allocate(env_paras, env_seg, largest) != err::kNone) return false;
  uint8_t* env_mem = mem_->at(env_seg, 0);
  memset(env_mem, 0, size_t(env_paras) * 16);
  memcpy(env_mem, env.data(), env.size());

  // DOS gives a program all the memory there is.
  uint16_t block = 0, unused = 0;
  dos_->allocate(0xFFFF, block, largest);
  if (largest < info.load_paragraphs || dos_->allocate(largest, block, unused) != err::kNone) {
    dos_->free(env_seg);
    return false;
  }
  psp_ = block;
  data_seg_ = uint16_t(block + psp::kParagraphs + info.code_paragraphs);
  uint8_t* psp = mem_->at(block, 0);
  memset(psp, 0, psp::kBytes);
  psp[0] = 0xCD;  // INT 20h
  psp[1] = 0x20;
  store16(psp + psp::kTopOfMemory, uint16_t(block + largest));
  store16(psp + psp::kEnvironment, env_seg);
  std::string tail;
  for (const std::string& a : args) {
    if (!tail.empty()) tail.push_back(' ');
    tail += a;
  }
  if (tail.size() > size_t(psp::kMaxTail)) tail.resize(psp::kMaxTail);
  psp[psp::kTail] = uint8_t(tail.size());
  memcpy(psp + psp::kTailText, tail.data(), tail.size());
  psp[psp::kTailText + tail.size()] = 0x0D;
  dos_->set_dta(FarPtr{block, psp::kTail});
  return true;
}

void Machine::terminate(int code) {
  throw ProgramExit{code};
}

int machine_main(int argc, char** argv, const ProgramInfo& info, int (*entry)(Machine&)) {
  const char* name = argc > 0 ? argv[0] : info.name;
  if (const char* slash = strrchr(name, '/')) name = slash + 1;
  // A program started through EXEC by a program of this machine joins its PC: the parent's
  // machine options come first, then the program's own command line.
  const std::optional<JoinDescription> join = join_from_environment();
  std::vector<char*> all_args(argv, argv + argc);
  std::vector<std::string> parent_args;
  if (join) {
    parent_args = join->machine_args;
    all_args.resize(1);
    for (std::string& a : parent_args) all_args.push_back(a.data());
    all_args.insert(all_args.end(), argv + 1, argv + argc);
    argc = int(all_args.size());
    argv = all_args.data();
  }
  Options options;
  std::string error;
  // Scripts and child programs say where map files go in the environment; an option wins.
  if (const char* map_files = getenv(kMapFilesVariable);
      map_files && *map_files && !parse_map_files(map_files, options.map_files)) {
    fprintf(stderr, "%s: $%s wants state, root or off, got '%s'\n", name, kMapFilesVariable,
            printable(map_files).c_str());
    return kExitBadOption;
  }
  options.map_file_names = info.map_files;
  if (!parse_options(argc, argv, options, error)) {
    fprintf(stderr, "%s: %s\n", name, printable(error).c_str());
    return kExitBadOption;
  }
  // An installed program has its product folder at a fixed place beside its own directory.
  const std::string self = host_executable();
  if (const size_t slash = self.rfind('/'); slash != std::string::npos) {
    add_product_drive(options, self.substr(0, slash + 1) + TVN_PRODUCT_FOLDER);
  }
  if (options.help) {
    std::string usage = std::string("usage: ") + name;
    if (info.lists_machine_options) usage += " [MACHINE OPTIONS]";
    if (*info.arguments) usage += std::string(" ") + info.arguments;
    printf("%s\n%s", usage.c_str(), info.about ? info.about : "");
    if (info.lists_machine_options) {
      printf(
          "\nMachine options come first; the program sees only what follows them (or --),\n"
          "as its DOS command line.\n%s",
          options_help().c_str());
    }
    return 0;
  }
  if (options.version) {
    printf("%s %s\n", name, TVN_VERSION);
    return 0;
  }
  std::unique_ptr<FrontEnd> fe;
  if (!info.full_screen) {
    fe = make_quiet_front_end();
  } else if (join && join->headless) {
    // The rest of the parent's key script when it lent it, else none.
    fe = HeadlessFrontEnd::from_lent_script(join->script_fd);
    if (!fe)
      fe =
          std::make_unique<HeadlessFrontEnd>(std::vector<ScriptStep>{}, std::nullopt, std::nullopt);
  } else if (join && join->screen_lent) {
    fe = TerminalFrontEnd::open(options, error, true);
  } else {
    fe = make_front_end(options, error);
  }
  if (!fe) {
    fprintf(stderr, "%s: %s\n", name, printable(error).c_str());
    return kExitBadOption;
  }
  // A terminal without colours gets the programs' monochrome screens, unless a mode was asked.
  if (fe->monochrome() && !options.video_mode) options.mono = true;
  std::unique_ptr<Machine> machine =
      join ? std::make_unique<Machine>(options, std::move(fe),
                                       ParentMachine{join->memory_fd, join->headless})
           : std::make_unique<Machine>(options, std::move(fe));
  Machine& m = *machine;
  const uint8_t single_floppy_byte = m.memory().read8(addr::kSingleFloppyDrive);
  if (!mount_drives(m, options, error, info.keep_map_files, info.read_ahead) ||
      !m.printer().open(error)) {
    fprintf(stderr, "%s: %s\n", name, printable(error).c_str());
    return kExitBadOption;
  }
  if (join) {
    m.memory().write8(addr::kSingleFloppyDrive, single_floppy_byte);
    take_parent_state(m, *join);
  }
  // The program's DOS path: the one EXEC ran, else where a drive holds this executable.
  std::string program_path = join ? join->program : std::string();
  if (program_path.empty() && !self.empty()) program_path = m.dos().dos_path_of_host_file(self);
  if (!m.create_process(info, options.program_args, program_path)) {
    fprintf(stderr, "%s: Program too big to fit in memory (--memory %d)\n", name,
            options.memory_kb);
    return kExitBadOption;
  }
  // The end of a run, however the program ended: its memory back to a parent it joined, the
  // screen dumped and the terminal given back, the directory it left DOS in reported.
  const auto end_of_run = [&](int code) {
    // As DOS closes a program's files when it ends: nothing the drives hold back is lost, and
    // a parent sharing the memory sees the bytes of every deferred read.
    m.dos().flush_drives();
    m.memory().materialize();
    if (join) give_back_process_memory(m);
    if (!m.front_end().finish(m.video().view(), code)) return kExitDumpFailed;
    if (code == 0 && !report_exit_directory(m)) {
      fprintf(stderr, "%s: cannot write the directory to $%s\n", name, kExitDirectoryVariable);
    }
    return code;
  };
  // A script that runs dry ends the process where the program waits: nothing of the program's
  // is left to unwind (every drive operation is complete when it returns).
  m.set_end_of_script([&](int code) {
    const int status = end_of_run(code);
    fflush(nullptr);
    std::exit(status);
  });
  int code = 0;
  m.front_end().start(m);
  try {
    code = entry(m);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    if (join) give_back_process_memory(m);
    m.front_end().finish(m.video().view(), 70);
    fprintf(stderr, "%s: %s\n", name, printable(e.what()).c_str());
    return 70;
  }
  return end_of_run(code);
}

}  // namespace pc

#include "pc/frontend/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "pc/base/printable.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/memory.h"
#include "pc/frontend/bios_keys.h"
#include "pc/frontend/screen_dump.h"
#include "pc/frontend/screen_fit.h"
#include "pc/frontend/terminfo.h"

namespace pc {

namespace {

constexpr const char* kTtyPath = "/dev/tty";
constexpr const char* kDefaultEnterScreen = "\x1b[?1049h";
constexpr const char* kDefaultLeaveScreen = "\x1b[?1049l";
// xterm's metaSendsEscape and modifyOtherKeys on; automatic margins off.
constexpr const char* kKeyModesOn = "\x1b[?1036h\x1b[>4;1m\x1b[?7l";
// Back to the terminal's usual modes: attributes, margins, key modes, cursor shape, cursor.
constexpr const char* kNormalModes = "\x1b[0m\x1b[r\x1b[?7h\x1b[>4m\x1b[?1036l\x1b[0 q\x1b[?25h";
constexpr const char* kAskCursorReport = "\x1b[6n";
constexpr const char* kLinuxTermPrefix = "linux";
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxQueuedKeys = 4096;
constexpr size_t kMaxSequence = 480;
// Where the locale is not known to the C library, its name tells the character set.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
// VT100's line-drawing set, for a terminal whose terminfo has acsc but no smacs.
constexpr const char* kDefaultLineDrawingOn = "\x1b(0";
constexpr const char* kDefaultLineDrawingOff = "\x1b(B";

// Keys that leave the program at a terminal too small for the screen, and the key that stops it.
constexpr uint16_t kLeaveKeys[] = {0x4400 /* F10 */, 0x011B /* ESC */, 0x1071 /* q */,
                                   0x1051 /* Q */, 0x2E03 /* Ctrl-C */};
constexpr uint16_t kCtrlZ = 0x2C1A;

// Terminfo capability names of the keys the decoder takes from terminfo.
struct CapKey {
  const char* cap;
  Press press;
};
const CapKey kCapKeys[] = {
    {"kf1", {Press::Kind::kFunction, 1, 0}},
    {"kf2", {Press::Kind::kFunction, 2, 0}},
    {"kf3", {Press::Kind::kFunction, 3, 0}},
    {"kf4", {Press::Kind::kFunction, 4, 0}},
    {"kf5", {Press::Kind::kFunction, 5, 0}},
    {"kf6", {Press::Kind::kFunction, 6, 0}},
    {"kf7", {Press::Kind::kFunction, 7, 0}},
    {"kf8", {Press::Kind::kFunction, 8, 0}},
    {"kf9", {Press::Kind::kFunction, 9, 0}},
    {"kf10", {Press::Kind::kFunction, 10, 0}},
    {"kf11", {Press::Kind::kFunction, 11, 0}},
    {"kf12", {Press::Kind::kFunction, 12, 0}},
    {"khome", {Press::Kind::kEdit, uint32_t(keys::EditKey::kHome), 0}},
    {"kend", {Press::Kind::kEdit, uint32_t(keys::EditKey::kEnd), 0}},
    {"kpp", {Press::Kind::kEdit, uint32_t(keys::EditKey::kPgUp), 0}},
    {"knp", {Press::Kind::kEdit, uint32_t(keys::EditKey::kPgDn), 0}},
    {"kich1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kIns), 0}},
    {"kdch1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kDel), 0}},
    {"kcuu1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kUp), 0}},
    {"kcud1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kDown), 0}},
    {"kcub1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kLeft), 0}},
    {"kcuf1", {Press::Kind::kEdit, uint32_t(keys::EditKey::kRight), 0}},
    {"kcbt", {Press::Kind::kTab, 0, keys::kShift}},
};

// What the signal handlers need, in plain memory they may touch.
struct SignalState {
  int fd = -1;
  termios saved{};
  termios raw{};
  char leave[kMaxSequence] = {};  // gives the terminal back
  size_t leave_len = 0;
  char enter[kMaxSequence] = {};  // takes it again
  size_t enter_len = 0;
  int wake[2] = {-1, -1};              // the self-pipe that wakes a waiting poll
  volatile sig_atomic_t raw_mode = 0;  // the terminal is in raw mode
  volatile sig_atomic_t screen = 0;    // the terminal shows the program's screen
  volatile sig_atomic_t aside = 0;     // a child process owns the terminal
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
};
SignalState g_sig;

// Every signal whose default action ends or stops the program, the real-time ones apart (they
// are taken from SIGRTMIN to SIGRTMAX at run time).
constexpr int kRestoringSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                     SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                     SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                     SIGPROF, SIGIO,   SIGPWR,    SIGSYS,  SIGTSTP};
struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG] = {};

void signal_write(const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(g_sig.fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

void wake_up() {
  const int saved = errno;
  const char b = 1;
  if (g_sig.wake[1] >= 0) (void)!write(g_sig.wake[1], &b, 1);
  errno = saved;
}

// Gives the terminal back from inside a signal handler: only async-signal-safe calls.
void restore_from_signal() {
  if (g_sig.screen) signal_write(g_sig.leave, g_sig.leave_len);
  if (g_sig.raw_mode) tcsetattr(g_sig.fd, TCSAFLUSH, &g_sig.saved);
  g_sig.screen = 0;
  g_sig.raw_mode = 0;
}

void on_stop() {
  const int saved = errno;
  const bool had_terminal = g_sig.raw_mode;
  if (had_terminal) restore_from_signal();
  raise(SIGSTOP);
  // Continued: take the terminal again and have the screen drawn anew (a joined child's too:
  // the shell drew on the terminal meanwhile).
  if (had_terminal) {
    tcsetattr(g_sig.fd, TCSANOW, &g_sig.raw);
    signal_write(g_sig.enter, g_sig.enter_len);
    g_sig.raw_mode = 1;
    g_sig.screen = 1;
  }
  g_sig.resumed = 1;
  wake_up();
  errno = saved;
}

void on_signal(int sig, siginfo_t* info, void*) {
  // A page of a deferred read (pc/bios/memory.h): the bytes are read in, the access goes on.
  if (sig == SIGSEGV && info && Memory::take_fault(info->si_addr)) return;
  if (sig == SIGTSTP) {
    on_stop();
    return;
  }
  // While a child process runs, Ctrl-C and Ctrl-\ at its terminal are for the child.
  if (g_sig.aside && (sig == SIGINT || sig == SIGQUIT)) return;
  restore_from_signal();
  sigaction(sig, &g_old_actions[sig], nullptr);
  g_installed[sig] = false;
  // A real fault happens again when the handler returns, now with the previous handler (the
  // sanitizers' report, or a core dump); everything else is sent again.
  const bool fault =
      (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGSYS) &&
      info && info->si_code > 0;
  if (!fault) raise(sig);
}

void on_winch(int) {
  g_sig.resized = 1;
  wake_up();
}

void install_handlers() {
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  std::vector<int> signals(std::begin(kRestoringSignals), std::end(kRestoringSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  for (int sig : signals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;  // keep it ignored
    sigaction(sig, &sa, &g_old_actions[sig]);
    g_installed[sig] = true;
  }
  struct sigaction winch {};
  winch.sa_handler = on_winch;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g_old_actions[SIGWINCH]);
  g_installed[SIGWINCH] = true;
}

void remove_handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) sigaction(sig, &g_old_actions[sig], nullptr);
    g_installed[sig] = false;
  }
}

void copy_sequence(char* dst, size_t& len, const std::string& s) {
  len = std::min(s.size(), kMaxSequence);
  memcpy(dst, s.data(), len);
}

// Is the character set of the user's locale UTF-8?
bool locale_is_utf8() {
  if (locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
    const std::string codeset = nl_langinfo_l(CODESET, l);
    freelocale(l);
    return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
  }
  // A locale the C library does not have: its name says it.
  for (const char* name : kLocaleVariables) {
    const char* v = getenv(name);
    if (!v || !*v) continue;
    std::string lower;
    for (const char* p = v; *p; ++p) lower += char(std::tolower(static_cast<unsigned char>(*p)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// Is this process in a job a shell can stop and continue? Its process group's leader was
// started by a process of another group of the same session (a shell with job control); a
// group with no such parent is orphaned, and nothing could bring it back.
bool under_job_control() {
  const pid_t group = getpgrp();
  pid_t parent = getppid();
  if (group != getpid()) {
    // The leader's parent, from /proc/LEADER/stat: "pid (name) state ppid ...".
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(group));
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char buf[512] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    const char* close_paren = strrchr(buf, ')');
    int ppid = 0;
    if (n == 0 || !close_paren || sscanf(close_paren + 1, " %*c %d", &ppid) != 1) return false;
    parent = pid_t(ppid);
  }
  return parent > 1 && getpgid(parent) != group && getsid(parent) == getsid(0);
}

int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::open(const Options& o, std::string& error,
                                                         bool joined) {
  const int fd = ::open(kTtyPath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no terminal (") + kTtyPath + ": " + strerror(errno) +
            "); use --keys FILE for a run without one";
    return nullptr;
  }
  if (!isatty(fd)) {
    ::close(fd);
    error = std::string(kTtyPath) + " is no terminal; use --keys FILE for a run without one";
    return nullptr;
  }
  auto fe = std::unique_ptr<TerminalFrontEnd>(new TerminalFrontEnd(fd, o));
  fe->joined_ = joined;
  if (joined) {
    // The terminal is in the parent's raw modes: a child of this one gets the terminal's
    // normal modes instead of those.
    termios& normal = fe->saved_;
    normal.c_iflag |= tcflag_t(BRKINT | ICRNL | IXON);
    normal.c_oflag |= tcflag_t(OPOST);
    normal.c_lflag |= tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    normal.c_cc[VMIN] = 1;
    normal.c_cc[VTIME] = 0;
    g_sig.saved = normal;
  }
  return fe;
}

TerminalFrontEnd::TerminalFrontEnd(int fd, const Options& o)
    : fd_(fd), dump_(o.dump), dump_attrs_(o.dump_attrs) {
  tcgetattr(fd_, &saved_);
  const char* term = getenv("TERM");
  decoder_ = KeyDecoder(uint8_t(saved_.c_cc[VERASE]));

  TerminfoKeys ti;
  const bool known = load_terminfo(fd_, ti);
  traits_.eight_colours = term && strncmp(term, kLinuxTermPrefix, strlen(kLinuxTermPrefix)) == 0;
  traits_.colours = !known || ti.colours >= 8;
  traits_.utf8 = locale_is_utf8();
  if (!traits_.utf8 && !ti.line_drawing_chars.empty()) {
    traits_.line_drawing_on =
        ti.line_drawing_on.empty() ? kDefaultLineDrawingOn : ti.line_drawing_on;
    traits_.line_drawing_off =
        ti.line_drawing_off.empty() ? kDefaultLineDrawingOff : ti.line_drawing_off;
    traits_.line_drawing_chars = ti.line_drawing_chars;
  }
  painter_ = AnsiPainter(traits_);
  for (const auto& [cap, bytes] : ti.keys) {
    if (bytes.size() < 2 || bytes[0] != '\x1b') continue;  // the built-in forms cover the rest
    for (const CapKey& k : kCapKeys) {
      if (cap == k.cap) decoder_.add_sequence(bytes, k.press);
    }
  }
  modes_on_ = std::string(kKeyModesOn) + "\x1b[?25l" +
              (traits_.line_drawing_on.empty() ? "" : ti.line_drawing_enable);
  const std::string enter =
      (ti.enter_screen.empty() ? kDefaultEnterScreen : ti.enter_screen) + modes_on_;
  const std::string leave =
      std::string(kNormalModes) + (ti.leave_screen.empty() ? kDefaultLeaveScreen : ti.leave_screen);

  raw_ = saved_;
  raw_.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw_.c_oflag &= ~tcflag_t(OPOST);
  raw_.c_cflag |= CS8;
  raw_.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;

  g_sig.fd = fd_;
  g_sig.saved = saved_;
  g_sig.raw = raw_;
  copy_sequence(g_sig.enter, g_sig.enter_len, enter);
  copy_sequence(g_sig.leave, g_sig.leave_len, leave);
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (started_) give_back_terminal();
  remove_handlers();
  for (int& w : g_sig.wake) {
    if (w >= 0) ::close(w);
    w = -1;
  }
  g_sig.fd = -1;
  ::close(fd_);
}

void TerminalFrontEnd::write_all(std::string_view bytes) {
  while (!bytes.empty() && !dead_) {
    const ssize_t w = ::write(fd_, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (w <= 0) {
      dead_ = true;
      return;
    }
    bytes.remove_prefix(size_t(w));
  }
}

void TerminalFrontEnd::take_terminal() {
  tcsetattr(fd_, TCSANOW, &raw_);
  g_sig.raw_mode = 1;
  write_all(std::string_view(g_sig.enter, g_sig.enter_len));
  g_sig.screen = 1;
  painter_.invalidate();
}

void TerminalFrontEnd::give_back_terminal() {
  if (!started_) return;
  started_ = false;
  if (joined_) return;  // the parent's, as it was
  if (g_sig.raw_mode && g_sig.screen) drain_input();
  if (g_sig.screen) write_all(std::string_view(g_sig.leave, g_sig.leave_len));
  g_sig.screen = 0;
  tcsetattr(fd_, TCSAFLUSH, &saved_);
  g_sig.raw_mode = 0;
}

void TerminalFrontEnd::start(InputSink& input) {
  (void)input;
  if (pipe2(g_sig.wake, O_NONBLOCK | O_CLOEXEC) != 0) g_sig.wake[0] = g_sig.wake[1] = -1;
  install_handlers();
  started_ = true;
  if (joined_) {
    // The terminal is in the parent's modes and on its screen: paint all of it, touch nothing
    // else, and leave nothing to undo on a crash.
    g_sig.raw_mode = 0;
    g_sig.screen = 0;
    painter_.invalidate();
  } else {
    take_terminal();
  }
  check_size();
  if (too_small_) show_too_small();
}

// Asks the terminal where its cursor is and throws away everything up to the answer, so that
// no late key report or reply reaches the shell.
void TerminalFrontEnd::drain_input() {
  write_all(kAskCursorReport);
  const int64_t deadline = now_ms() + kDrainMs;
  std::string seen;
  for (;;) {
    const int64_t left = deadline - now_ms();
    if (left <= 0 || dead_) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) {
      if (errno == EINTR) continue;
      return;
    }
    char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return;
    seen.append(buf, size_t(n));
    const size_t csi = seen.rfind("\x1b[");
    if (csi != std::string::npos && seen.find('R', csi) != std::string::npos) return;
    if (seen.size() > kReadChunk) seen.erase(0, seen.size() - 64);
  }
}

bool TerminalFrontEnd::check_size() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  }
  too_small_ = !terminal_fits(rows_, cols_);
  return !too_small_;
}

// The message, wrapped at words to the terminal's width, one line per row.
void TerminalFrontEnd::show_too_small() {
  const std::string text = "The screen needs " + std::to_string(kMinTerminalCols) + " x " +
                           std::to_string(kMinTerminalRows) + "; this terminal is " +
                           std::to_string(cols_) + " x " + std::to_string(rows_) +
                           ". Please make it larger, or press F10 to leave.";
  std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  const size_t width = size_t(std::max(cols_, 1));
  size_t at = 0;
  for (int row = 1; at < text.size() && row <= rows_; ++row) {
    size_t end = std::min(text.size(), at + width);
    if (end < text.size()) {
      const size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at) end = blank;
    }
    out += "\x1b[" + std::to_string(row) + ";1H" + text.substr(at, end - at);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  write_all(out);
  painter_.invalidate();
  shown_known_ = false;
}

// Where the screen goes for this view: centred, and on 24 rows with a row folded (the first
// while a child's output stays, which the terminal shows from its top).
void TerminalFrontEnd::place(const ScreenView& view) {
  int fold = -1;
  if (rows_ < kScreenRows) {
    fold = painter_.keeping_foreign()
               ? 0
               : row_to_fold(view, shown_known_ ? shown_cells_.data() : nullptr,
                             painter_.placement().fold);
  }
  painter_.place(place_screen(rows_, cols_, fold));
}

void TerminalFrontEnd::repaint() {
  painter_.invalidate();
  if (too_small_) {
    show_too_small();
  } else if (last_view_) {
    present(*last_view_);
  }
}

void TerminalFrontEnd::handle_signals() {
  if (g_sig.wake[0] >= 0) {
    char buf[64];
    while (::read(g_sig.wake[0], buf, sizeof buf) > 0) {
    }
  }
  bool again = false;
  if (g_sig.resized) {
    g_sig.resized = 0;
    check_size();
    again = true;
  }
  if (g_sig.resumed) {
    g_sig.resumed = 0;
    check_size();
    again = true;
  }
  if (again) repaint();
}

// Waits for a size that fits. Keys typed meanwhile are dropped, as the user cannot see what they
// would do; those that leave end the run here.
bool TerminalFrontEnd::wait_until_it_fits(InputSink& input) {
  queue_.clear();
  while (too_small_ && !dead_) {
    pollfd p[2] = {{g_sig.wake[0], POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) return false;
    if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) dead_ = true;
    if (p[1].revents & POLLIN) read_keys();
    for (const TermKey& k : queue_) {
      if (k.kind != TermKey::Kind::kKey) continue;
      if (std::find(std::begin(kLeaveKeys), std::end(kLeaveKeys), k.code) != std::end(kLeaveKeys)) {
        input.end_run(kExitTooSmall);
      }
      if (k.code == kCtrlZ && under_job_control()) kill(0, SIGTSTP);
    }
    queue_.clear();
    handle_signals();
  }
  return !dead_;
}

void TerminalFrontEnd::present(const ScreenView& view) {
  last_view_ = view;
  if (!started_ || too_small_ || dead_) return;
  place(view);
  const bool foreign = painter_.keeping_foreign();
  std::string out = painter_.paint(view);
  // The program repainted over a child's output: the fold is the screen's own again.
  if (foreign && !painter_.keeping_foreign() && rows_ < kScreenRows) {
    place(view);
    out += painter_.paint(view);
  }
  if (!out.empty()) write_all(out);
  if (view.cells) {
    memcpy(shown_cells_.data(), view.cells, shown_cells_.size());
    shown_known_ = true;
  }
}

// Takes every byte the terminal has sent so far (never waiting, but for the rest of a sequence
// begun) and queues the keys they make.
void TerminalFrontEnd::read_keys() {
  std::vector<TermKey> keys;
  for (;;) {
    char buf[kReadChunk];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) dead_ = true;
    if (n > 0) {
      decoder_.feed(std::string_view(buf, size_t(n)), keys);
      continue;
    }
    // Nothing more for now. An unfinished sequence gets the escape delay to go on.
    if (!decoder_.pending()) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kEscDelayMs) <= 0 || !(p.revents & POLLIN)) {
      decoder_.timeout(keys);
      break;
    }
  }
  for (const TermKey& k : keys) {
    if (queue_.size() < kMaxQueuedKeys) queue_.push_back(k);
  }
}

void TerminalFrontEnd::deliver(InputSink& input) {
  while (!queue_.empty()) {
    const TermKey k = queue_.front();
    switch (k.kind) {
      case TermKey::Kind::kKey:
        // Ctrl-Z stops the job, as the terminal's own Ctrl-Z does in its normal modes.
        if (k.code == kCtrlZ && under_job_control()) {
          kill(0, SIGTSTP);
          break;
        }
        if (!input.enter_key(k.code)) return;  // full: the key waits for room
        break;
      case TermKey::Kind::kCtrlBreak:
        input.ctrl_break();
        break;
      case TermKey::Kind::kDiskChange:
        input.change_disk(0);
        break;
      case TermKey::Kind::kPrinterReady:
        input.printer_ready();
        break;
    }
    queue_.pop_front();
  }
}

void TerminalFrontEnd::update_locks(InputSink& input) {
  if (!leds_known_) return;
  char flags = 0;
  if (ioctl(fd_, KDGKBLED, &flags) != 0) {
    leds_known_ = false;  // no Linux console: the lock states cannot be known
    return;
  }
  uint8_t s =
      input.shift_flags() & uint8_t(~(shift::kCapsLock | shift::kNumLock | shift::kScrollLock));
  if (flags & LED_CAP) s |= shift::kCapsLock;
  if (flags & LED_NUM) s |= shift::kNumLock;
  if (flags & LED_SCR) s |= shift::kScrollLock;
  input.set_shift_flags(s);
}

// A look at the keyboard never waits unless the machine says the program is idle (wait_ms);
// a wait ends at the first byte from the terminal, a signal (a resize) or the deadline.
bool TerminalFrontEnd::collect_input(InputSink& input, bool block, int wait_ms) {
  if (!started_) return false;
  const int64_t deadline = wait_ms < 0 ? -1 : now_ms() + wait_ms;
  for (;;) {
    handle_signals();
    if (dead_) return false;
    if (too_small_) {
      if (!wait_until_it_fits(input)) return false;
      continue;
    }
    read_keys();
    deliver(input);
    update_locks(input);
    if (dead_) return false;
    if (input.key_in_buffer() || (!block && !queue_.empty())) return true;
    int timeout = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - now_ms();
      if (left <= 0) return true;
      timeout = int(left);
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {g_sig.wake[0], POLLIN, 0}};
    if (poll(p, 2, timeout) < 0 && errno != EINTR) return false;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) dead_ = true;
  }
}

bool TerminalFrontEnd::lend_screen(int& script_fd) {
  script_fd = -1;
  if (!started_ || dead_) return false;
  if (last_view_) present(*last_view_);
  return true;
}

void TerminalFrontEnd::take_screen_back(int script_fd) {
  (void)script_fd;
  // The child painted on the screen: all of it is painted anew, and its key modes set again.
  write_all(modes_on_);
  decoder_.reset();
  painter_.invalidate();
  check_size();
  if (too_small_) show_too_small();
}

void TerminalFrontEnd::step_aside() {
  if (!started_) return;
  if (last_view_) present(*last_view_);
  // The child sees the screen as the program left it; keep a copy to compare with later.
  aside_view_ = last_view_.value_or(ScreenView{});
  if (aside_view_.cells) {
    memcpy(aside_cells_.data(), aside_view_.cells, aside_cells_.size());
    aside_view_.cells = aside_cells_.data();
  }
  std::string out = kNormalModes;
  if (last_view_) {
    const Placement& at = painter_.placement();
    const int row = std::max(painter_.terminal_row(last_view_->cursor_row), 0);
    out += "\x1b[" + std::to_string(at.top + row + 1) + ";" +
           std::to_string(at.left + last_view_->cursor_col + 1) + "H";
  }
  write_all(out);
  g_sig.aside = 1;
  tcsetattr(fd_, TCSANOW, &saved_);
  g_sig.raw_mode = 0;
}

void TerminalFrontEnd::come_back() {
  if (!started_) return;
  tcsetattr(fd_, TCSANOW, &raw_);
  g_sig.raw_mode = 1;
  g_sig.aside = 0;
  write_all(modes_on_);
  decoder_.reset();
  check_size();
  // The child's output is on the terminal from its top: on 24 rows the screen's first row is
  // the one left out until the program repaints.
  painter_.place(place_screen(rows_, cols_, 0));
  painter_.keep_foreign(aside_view_);
  child_cursor_ = ask_cursor_place();
  if (too_small_) show_too_small();
}

bool TerminalFrontEnd::child_cursor(int& row, int& col) {
  if (!child_cursor_) return false;
  row = child_cursor_->first;
  col = child_cursor_->second;
  return true;
}

// Asks the terminal where its cursor is. Keys typed before the answer are kept; a terminal that
// does not answer within the drain time leaves the place unknown.
std::optional<std::pair<int, int>> TerminalFrontEnd::ask_cursor_place() {
  write_all(kAskCursorReport);
  const int64_t deadline = now_ms() + kDrainMs;
  std::string seen;
  for (;;) {
    const int64_t left = deadline - now_ms();
    if (left <= 0 || dead_) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    // The answer: ESC [ row ; column R.
    for (size_t at = seen.find("\x1b["); at != std::string::npos; at = seen.find("\x1b[", at + 1)) {
      size_t i = at + 2;
      int row = 0, col = 0;
      while (i < seen.size() && std::isdigit(static_cast<unsigned char>(seen[i])) && row < 10000)
        row = row * 10 + (seen[i++] - '0');
      if (i >= seen.size() || seen[i] != ';') continue;
      ++i;
      while (i < seen.size() && std::isdigit(static_cast<unsigned char>(seen[i])) && col < 10000)
        col = col * 10 + (seen[i++] - '0');
      if (i >= seen.size() || seen[i] != 'R' || row < 1 || col < 1) continue;
      std::vector<TermKey> keys;
      decoder_.feed(std::string_view(seen).substr(0, at), keys);
      decoder_.feed(std::string_view(seen).substr(i + 1), keys);
      for (const TermKey& k : keys) {
        if (queue_.size() < kMaxQueuedKeys) queue_.push_back(k);
      }
      // The terminal's place on the screen.
      const Placement& on = painter_.placement();
      row -= on.top + 1;
      if (on.fold >= 0 && row >= on.fold) ++row;
      return std::pair<int, int>{std::clamp(row, 0, int(kScreenRows) - 1),
                                 std::clamp(col - on.left - 1, 0, int(kScreenCols) - 1)};
    }
    if (seen.size() > kReadChunk) break;
  }
  std::vector<TermKey> keys;
  decoder_.feed(seen, keys);
  for (const TermKey& k : keys) {
    if (queue_.size() < kMaxQueuedKeys) queue_.push_back(k);
  }
  return std::nullopt;
}

void TerminalFrontEnd::tone(unsigned hz, unsigned ms) {
  (void)hz;
  (void)ms;
  if (started_) write_all("\a");
}

bool TerminalFrontEnd::finish(const ScreenView& view, int status) {
  (void)status;
  present(view);
  give_back_terminal();
  std::string error;
  if (write_screen_dumps(view, dump_, dump_attrs_, error)) return true;
  fprintf(stderr, "%s\n", printable(error).c_str());
  return false;
}

}  // namespace pc

// DOS: EXEC (4B00h) on a Linux host. The program is a host program; DOS's part is to find it,
// turn the command tail into its arguments, give it its environment and directory, lend it the
// terminal and bring back its return code.
//
// - The program path: one that begins with "/" is a host path; any other is a DOS path, resolved
//   through the drives to the host file it stands for. A program on a disk image runs from a
//   private copy on the host (its bytes as DOS reads them, removed when it has ended); what the
//   host cannot run is error 11. One that does not exist is error 2, a directory or a host file
//   without execute permission error 5.
// - The command interpreter (the program that COMSPEC of the child's environment names) takes
//   the tail "/c TEXT" as `-c TEXT`, and an empty tail as an interactive shell. Every other
//   program gets the tail split at blanks and tabs into arguments; an argument that names an
//   existing file or directory of a host drive (resolved as DOS resolves a path, against the
//   current drive and directory) is passed as its host path. Arguments that begin with "/"
//   (switches, or host paths already) are passed as they are. An argument that names a file of
//   a disk image is passed as a private host copy of it; a copy the child changed is written
//   back to the image when it has ended and there is room for it (else the copy stays). The
//   text of the command and of the other arguments is the code page's; the host gets it in UTF-8.
// - The child starts in the host directory of DOS's current directory (for an image drive, the
//   host directory the machine started in).
// - Its environment is the DOS environment block (the parent's when the parameter block names
//   segment 0), plus the join variable (pc/machine_join.h) that lets a program of this machine
//   share this PC. The memory block's descriptor stays open in the child for that.
// - DOS needs a free block for the child's environment and PSP: with less than that free, EXEC
//   fails with error 8.
// - Before the child runs every drive writes back what it holds, and memory takes in the
//   bytes of every deferred read; after it (whether it ran or not) every drive takes its medium as
//   a disk that may have been changed.
// - The front end steps aside while the child runs and comes back after, whatever happens. The
//   child gets the signals in their default state and none blocked. Memory blocks that the
//   child took in the shared arena and left behind (a program of this machine that ended
//   without giving them back) are freed when it ends.
// - Return code (4Dh): AH 0 and AL the exit status for a normal end; AH 1 for a child ended by
//   SIGINT (the Ctrl-C end of DOS); AH 0 and AL 128 + the signal for any other signal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <list>

#include "pc/base/cp437.h"
#include "pc/base/spawn_attributes.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"
#include "pc/dos/internal.h"
#include "pc/dos/path.h"

extern char** environ;

namespace pc {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint32_t kMaxEnvironment = 0x8000;           // DOS's limit of an environment block
constexpr uint16_t kMinimumProgramParagraphs = 0x100;  // the least a child is loaded into
constexpr uint16_t kAllMemory = 0xFFFF;
constexpr uint8_t kReadOnly = 0;
constexpr uint16_t kCopyChunk = 0x8000;
constexpr const char* kComspec = "COMSPEC=";
constexpr const char* kSwitchC = "/c";
constexpr const char* kShellCommand = "-c";
constexpr uint8_t kEndNormal = 0, kEndCtrlC = 1;
constexpr int kSignalStatusBase = 128;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The strings of an environment block, up to its empty string. False when the block has no end
// within DOS's limit.
bool read_environment(const Memory& mem, uint16_t segment, std::vector<std::string>& out) {
  const uint32_t base = uint32_t(segment) << 4;
  std::string current;
  for (uint32_t i = 0; i < kMaxEnvironment && base + i < kAddressSpace; ++i) {
    const char c = char(mem.read8(base + i));
    if (c != '\0') {
      current.push_back(c);
      continue;
    }
    if (current.empty()) return true;
    out.push_back(std::move(current));
    current.clear();
  }
  return false;
}

// The text of a command tail: its length byte, at most 126 characters, ended early by a CR.
std::string read_tail(const Memory& mem, FarPtr tail) {
  const uint32_t at = tail.linear();
  const int length = std::min<int>(mem.read8(at), exec_block::kMaxTail);
  std::string text;
  for (int i = 0; i < length; ++i) {
    const char c = char(mem.read8(at + 1 + uint32_t(i)));
    if (c == char(kCr)) break;
    text.push_back(c);
  }
  return text;
}

FarPtr read_far(const Memory& mem, uint32_t at) {
  return FarPtr{mem.read16(at + 2), mem.read16(at)};
}

std::vector<std::string> split_tail(const std::string& tail) {
  std::vector<std::string> out;
  std::string current;
  for (char c : tail) {
    if (is_blank(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// "/c TEXT" (either case, blanks before and after the switch allowed): TEXT.
bool command_switch(const std::string& tail, std::string& text) {
  size_t i = 0;
  while (i < tail.size() && is_blank(tail[i])) ++i;
  if (tail.size() - i < 2 || tail[i] != kSwitchC[0] ||
      std::tolower(static_cast<unsigned char>(tail[i + 1])) != kSwitchC[1]) {
    return false;
  }
  i += 2;
  while (i < tail.size() && is_blank(tail[i])) ++i;
  text = tail.substr(i);
  return true;
}

bool only_blanks(const std::string& s) {
  return std::all_of(s.begin(), s.end(), is_blank);
}

uint16_t error_of_errno(int e) {
  switch (e) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return err::kPathNotFound;
    case ENOEXEC:
      return err::kBadFormat;
    case ENOMEM:
    case E2BIG:
      return err::kNotEnoughMemory;
    default:
      return err::kAccessDenied;
  }
}

// A host file that can be started: a regular file with execute permission.
uint16_t check_host_program(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return error_of_errno(errno);
  if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) return err::kAccessDenied;
  return err::kNone;
}

bool same_host_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool has_prefix(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The host file that a program on a disk image runs from: made only for this process (mode
// 0700 in $TMPDIR or /tmp) and removed with this object.
struct PrivateCopy {
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
  uint16_t create() {
    const char* dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tvn-exec-XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) return err::kAccessDenied;
    path = name;
    return fchmod(fd, S_IRWXU) == 0 ? err::kNone : err::kAccessDenied;
  }
  bool write(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      const ssize_t w = ::write(fd, bytes, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      bytes += w;
      n -= size_t(w);
    }
    return true;
  }
  // Closed before it runs: a file open for writing cannot be executed.
  bool finish() {
    const bool ok = ::close(fd) == 0;
    fd = -1;
    return ok;
  }
  int fd = -1;
  std::string path;
  // For a copy of a file given as an argument: the file, and the copy as the child got it.
  std::string dos_path;
  struct stat before {};
};

// Gives the terminal back even when the child cannot be started or waited for.
struct LendTerminal {
  LendTerminal(DosMachine& m, const std::string& host_program)
      : m_(m), terminal_(m.lend_terminal(host_program)) {}
  ~LendTerminal() { m_.take_terminal_back(terminal_); }
  LendTerminal(const LendTerminal&) = delete;
  LendTerminal& operator=(const LendTerminal&) = delete;
  const ChildTerminal& terminal() const { return terminal_; }

 private:
  DosMachine& m_;
  ChildTerminal terminal_;
};

uint16_t return_code_of(int status) {
  if (WIFEXITED(status)) return uint16_t((kEndNormal << 8) | (WEXITSTATUS(status) & 0xFF));
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return uint16_t(kEndCtrlC << 8);
  if (WIFSIGNALED(status)) return uint16_t((kSignalStatusBase + WTERMSIG(status)) & 0xFF);
  return 0;
}

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool Dos::host_name(const char* path, std::string& out) const {
  ResolvedPath r;
  if (resolve(path, r) != err::kNone || r.path.empty()) return false;
  Drive* drive = drive_at(r.drive);
  if (!drive) return false;
  const std::optional<std::string> host = drive->host_path(r.path);
  if (!host) return false;
  out = base_name(*host);
  return !out.empty();
}

std::string Dos::host_current_directory() const {
  Drive* drive = drive_at(current_drive_);
  if (!drive) return "/";
  DosPath path;
  const std::string& current = drives_[slot_index(current_drive_)].current;
  for (size_t start = 0; start < current.size();) {
    const size_t end = std::min(current.find('\\', start), current.size());
    if (end > start) path.push_back(current.substr(start, end - start));
    start = end + 1;
  }
  if (std::optional<std::string> host = drive->host_path(path)) return *host;
  return drive->host_start_directory();
}

namespace {
std::string dos_text(int drive, const DosPath& path) {
  return std::string(1, char('A' + drive)) + ":\\" + join_dos_path(path);
}
}  // namespace

std::string Dos::dos_path_of_host_file(const std::string& host) const {
  constexpr int kFirstHardDisk = 2;
  for (int i = 0; i < kDriveCount; ++i) {
    const int d = (i + kFirstHardDisk) % kDriveCount;
    Drive* drive = drive_at(d);
    if (!drive) continue;
    if (std::optional<DosPath> p = drive->dos_path_of_host(host)) return dos_text(d, *p);
  }
  return "";
}

uint16_t Dos::exec(const char* path, FarPtr parameter_block) {
  Memory& mem = m_.memory();
  if (!path || !Memory::in_range(parameter_block.linear(), exec_block::kSize)) {
    return err::kInvalidFunction;
  }
  const uint32_t block = parameter_block.linear();

  // The environment and the command tail.
  uint16_t env_segment = mem.read16(block + exec_block::kEnvironment);
  if (env_segment == 0) env_segment = mem.read16(m_.psp_segment(), psp::kEnvironment);
  std::vector<std::string> environment;
  if (!read_environment(mem, env_segment, environment)) return err::kBadEnvironment;
  const std::string tail = read_tail(mem, read_far(mem, block + exec_block::kTail));

  // A program on a disk image has no host file: it runs from a private copy on the host,
  // removed when it has ended.
  PrivateCopy program_copy;
  auto copy_out = [this](const std::string& name, std::string& host,
                         PrivateCopy& copy) -> uint16_t {
    uint16_t handle = 0;
    if (const uint16_t e = open(name.c_str(), kReadOnly, handle)) return e;
    uint16_t e = copy.create();
    std::vector<uint8_t> buf(kCopyChunk);
    while (e == err::kNone) {
      uint16_t got = 0;
      if ((e = read(handle, buf.data(), kCopyChunk, got)) != err::kNone || got == 0) break;
      if (!copy.write(buf.data(), got)) e = err::kAccessDenied;
    }
    close(handle);
    if (e == err::kNone && !copy.finish()) e = err::kAccessDenied;
    if (e == err::kNone) host = copy.path;
    return e;
  };

  // Host or DOS path: the host program it stands for.
  auto locate = [&](const std::string& name, std::string& host, bool program) -> uint16_t {
    if (name.empty()) return err::kFileNotFound;
    if (name[0] == '/') {
      host = name;
      return check_host_program(host);
    }
    ResolvedPath r;
    if (const uint16_t e = resolve(name.c_str(), r)) return e;
    Drive* d = drive_at(r.drive);
    DirEntry info;
    if (r.path.empty()) return err::kFileNotFound;
    if (const uint16_t e = run(r.drive, [&] { return d->stat(r.path, info); })) {
      return e == err::kPathNotFound ? e : err::kFileNotFound;
    }
    if (info.attr & attr::kDirectory) return err::kAccessDenied;
    std::optional<std::string> h = d->host_path(r.path);
    if (!h && !program) return err::kBadFormat;
    if (!h) return copy_out(name, host, program_copy);
    host = *h;
    return check_host_program(host);
  };
  std::string program;
  if (const uint16_t e = locate(path, program, true)) return e;
  // The program's DOS path, which DOS puts after the child's environment.
  std::string program_dos_path;
  if (path[0] == '/') {
    program_dos_path = dos_path_of_host_file(program);
  } else if (ResolvedPath r; resolve(path, r) == err::kNone) {
    program_dos_path = dos_text(r.drive, r.path);
  }

  // Files of disk images named as arguments, copied out for the child.
  std::list<PrivateCopy> argument_copies;
  // A copy the child changed becomes the file's content, on a medium checked again first. One
  // the medium has no room for (or that DOS refuses, a read-only file) is kept.
  auto write_back = [this](PrivateCopy& copy) {
    struct stat now {};
    FreeSpace space;
    ResolvedPath r;
    if (stat(copy.path.c_str(), &now) != 0 ||
        (now.st_size == copy.before.st_size && now.st_mtim.tv_sec == copy.before.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == copy.before.st_mtim.tv_nsec)) {
      return;
    }
    for_each_drive([](Drive& d) { d.medium_may_have_changed(); });
    const uint64_t cluster = resolve(copy.dos_path.c_str(), r) == err::kNone &&
                                     free_space(uint8_t(r.drive + 1), space) == err::kNone
                                 ? uint64_t(space.sectors_per_cluster) * space.bytes_per_sector
                                 : 0;
    uint16_t handle = 0;
    const int fd = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (cluster == 0 || fd < 0 ||
        uint64_t(now.st_size) >
            (space.free_clusters + (uint64_t(copy.before.st_size) + cluster - 1) / cluster) *
                cluster ||
        create(copy.dos_path.c_str(), attr::kArchive, handle) != err::kNone) {
      if (fd >= 0) ::close(fd);
      copy.path.clear();  // kept for the user
      return;
    }
    std::vector<uint8_t> buf(kCopyChunk);
    uint16_t done = 0;
    for (ssize_t got; (got = ::read(fd, buf.data(), kCopyChunk)) > 0;) {
      if (write(handle, buf.data(), uint16_t(got), done) != err::kNone || done != got) break;
    }
    close(handle);
    ::close(fd);
  };

  // The arguments.
  std::string comspec, interpreter;
  for (const std::string& s : environment) {
    if (has_prefix(s, kComspec)) comspec = s.substr(std::strlen(kComspec));
  }
  const bool is_interpreter = !comspec.empty() &&
                              locate(comspec, interpreter, false) == err::kNone &&
                              same_host_file(program, interpreter);
  std::vector<std::string> argv = {program};
  std::string command;
  if (is_interpreter && only_blanks(tail)) {
    // An interactive shell.
  } else if (is_interpreter && command_switch(tail, command)) {
    // The host speaks UTF-8: the code page's letters of the command become its characters.
    argv.insert(argv.end(), {kShellCommand, cp437_text_to_utf8(command)});
  } else {
    for (std::string& arg : split_tail(tail)) {
      ResolvedPath r;
      if (arg[0] != '/' && resolve(arg.c_str(), r) == err::kNone && !r.path.empty()) {
        if (std::optional<std::string> h = drive_at(r.drive)->host_path(r.path)) {
          arg = *h;
        } else if (PrivateCopy& copy = argument_copies.emplace_back();
                   copy_out(arg, arg, copy) == err::kNone) {
          copy.dos_path = dos_text(r.drive, r.path);
          stat(copy.path.c_str(), &copy.before);
        } else {
          argument_copies.pop_back();
        }
      } else {
        arg = cp437_text_to_utf8(arg);
      }
      argv.push_back(std::move(arg));
    }
  }

  // Where it starts, and room for it.
  const std::string directory = host_current_directory();
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err::kPathNotFound;
  uint16_t unused = 0, largest = 0;
  const uint32_t env_bytes = [&] {
    uint32_t n = 1;
    for (const std::string& s : environment) n += uint32_t(s.size()) + 1;
    return n;
  }();
  const uint32_t needed = (env_bytes + 15) / 16 + psp::kParagraphs + kMinimumProgramParagraphs;
  if (allocate(kAllMemory, unused, largest) == err::kNone) free(unused);
  if (largest < needed) return err::kNotEnoughMemory;

  // The child's host environment: DOS's, and how to join this PC.
  std::vector<std::string> envp;
  for (std::string& s : environment) {
    if (has_prefix(s, kJoinVariable) && s[std::strlen(kJoinVariable)] == '=') continue;
    if (has_prefix(s, kExitDirectoryVariable) && s[std::strlen(kExitDirectoryVariable)] == '=') {
      continue;
    }
    envp.push_back(s);
  }

  const std::vector<std::pair<uint16_t, uint16_t>> before = blocks_in_use();
  SpawnAttributes spawn;
  posix_spawn_file_actions_addchdir_np(&spawn.actions, directory.c_str());
  int status = 0;
  int spawn_error = 0;
  m_.present();
  // The child may change any disk: nothing is held back from it, and after it every drive takes
  // its medium as a disk that may have been changed.
  flush_drives();
  // It maps this memory: the bytes of every deferred read are taken in.
  mem.materialize();
  struct AfterChild {
    Dos& dos;
    ~AfterChild() {
      dos.for_each_drive([](Drive& d) { d.medium_may_have_changed(); });
    }
  } after_child{*this};
  {
    LendTerminal lent(m_, program);
    envp.push_back(std::string(kJoinVariable) + "=" +
                   m_.join_for_child(lent.terminal(), program_dos_path));
    std::vector<char*> c_argv = c_strings(argv), c_envp = c_strings(envp);
    pid_t pid = 0;
    spawn_error = posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attr, c_argv.data(),
                              c_envp.data());
    if (spawn_error == 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (spawn_error != 0) return error_of_errno(spawn_error);
  for (PrivateCopy& copy : argument_copies) write_back(copy);
  // The child's output moved the cursor on the real screen; the program goes on writing there
  // (its line feeds then scroll that output up, as on a PC).
  int row = 0, col = 0;
  if (m_.child_cursor(row, col)) {
    Video& v = m_.video();
    v.set_cursor_position(v.active_page(), uint8_t(row), uint8_t(col));
  }

  // What the child left in the arena goes back to it.
  for (const std::pair<uint16_t, uint16_t>& b : blocks_in_use()) {
    if (std::find(before.begin(), before.end(), b) == before.end()) free(b.first);
  }
  child_code_ = return_code_of(status);
  return err::kNone;
}

void build_exec_request(Memory& mem, const ExecPlaces& places, uint16_t environment,
                        const char* tail, const FcbParser& parse) {
  uint8_t* tail_bytes = mem.at(places.tail);
  const size_t length = std::min<size_t>(std::strlen(tail), exec_block::kMaxTail);
  tail_bytes[0] = uint8_t(length);
  std::memcpy(tail_bytes + 1, tail, length);
  tail_bytes[1 + length] = kCr;
  const std::string text(tail, length);
  uint8_t* first = mem.at(places.first_fcb);
  uint8_t* second = mem.at(places.second_fcb);
  std::memset(first, 0, fcb::kSize);
  std::memset(second, 0, fcb::kSize);
  int used = 0;
  parse(text.c_str(), fcb::kParseSkipSeparators, first, used);
  parse(text.c_str() + std::min<size_t>(size_t(used), text.size()), fcb::kParseSkipSeparators,
        second, used);
  uint8_t* block = mem.at(places.parameter_block);
  store16(block + exec_block::kEnvironment, environment);
  const auto store_far = [block](int at, FarPtr p) {
    store16(block + at, p.off);
    store16(block + at + 2, p.seg);
  };
  store_far(exec_block::kTail, places.tail);
  store_far(exec_block::kFirstFcb, places.first_fcb);
  store_far(exec_block::kSecondFcb, places.second_fcb);
}

void build_exec_request(Memory& mem, Dos& dos, const ExecPlaces& places, uint16_t environment,
                        const char* tail) {
  build_exec_request(mem, places, environment, tail,
                     [&dos](const char* text, uint8_t mode, uint8_t fcb[fcb::kSize], int& used) {
                       dos.parse_file_name(text, mode, fcb, used);
                     });
}

}  // namespace pc

/*
 * Hands a running PC from a parent program to its child. On the parent's side describe_for_child
 * gathers the state and encode_join writes it as one line of text; on the child's side
 * join_from_environment decodes that line and accepts it only if its descriptor passes
 * is_machine_memory. take_parent_state then needs the drives mounted, because it skips slots
 * without one. The encoder and decoder share no table of fields, so their order, count and version
 * must change together. The remaining functions recognise a program that can join, and clean up or
 * report when one ends.
 */
#include "pc/machine_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Neither separator can occur inside a field, since fields hold only decimal digits, a minus sign
// or hex digits.
constexpr char kFieldSeparator = ';';
constexpr char kListSeparator = ',';
constexpr int kFields = 9;
constexpr const char* kHexDigits = "0123456789abcdef";
constexpr const char* kMemoryLinkPrefix = "/memfd:";  // what /proc/self/fd shows for a memfd

// The note that marks a program of this machine: an ELF note, which the linker puts among
// the notes at the start of the file.
struct JoinNote {
  // The two sizes must equal the array lengths below. With three 4-byte numbers, 8 and 24 bytes
  // make 44 with no padding, so the note can be compared as raw bytes.
  uint32_t name_size = 8;
  uint32_t description_size = 24;
  uint32_t type = 0x50434A4E;  // "NJCP"
  char name[8] = "TVN-PC";
  char description[24] = "joins the parent's PC";
};
// The attributes keep the note in the executable even where nothing in the program refers to it;
// without it a parent would not recognise the program.
[[gnu::used, gnu::retain, gnu::section(".note.tvn-pc"),
  gnu::aligned(4)]] const JoinNote kJoinNote{};
constexpr size_t kNoteSearchBytes = 64 * 1024;

// Goes through unsigned char so that bytes above 127 give a valid index: 0xE9 becomes "e9".
std::string hex(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 15]);
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Refuses an odd length or a character that hex() never writes, capitals included. Empty text
// gives an empty string; after a failure `out` may hold the bytes decoded so far.
bool unhex(std::string_view s, std::string& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = hex_value(s[i]), lo = hex_value(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(char(hi * 16 + lo));
  }
  return true;
}

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece, not none.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// Takes digits only, with no sign. Nine digits at most keep the value below 1,000,000,000, which
// fits even a 32-bit long.
bool parse_number(std::string_view s, long& out) {
  if (s.empty() || s.size() > 9) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string host_cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// The parent's machine options as a child takes them: paths made absolute (the child starts
// elsewhere), the current directory as C: when no drive was given, the clock where the
// parent's stands now.
std::vector<std::string> child_machine_args(Machine& m) {
  Options o = m.options();
  if (o.drives.empty()) o.drives.push_back(DriveOption{'C', {host_cwd()}});
  for (DriveOption& d : o.drives) {
    for (std::string& path : d.paths) path = absolute(path);
  }
  // A printer value that starts with '|' is not treated as a path and stays as it is.
  if (o.printer && (*o.printer)[0] != '|') o.printer = absolute(*o.printer);
  if (o.clock) {
    const DosDateTime t = m.timer().now();
    // Seconds since the day count's origin: a time of 01:02:03 adds 3600 + 120 + 3 = 3723 to the
    // day's start.
    o.clock = days_from_civil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600 +
              t.minute * 60 + t.second;
  }
  return child_arguments(o);
}

}  // namespace

std::string encode_join(const JoinDescription& d) {
  std::string s = std::to_string(JoinDescription::kVersion);
  s += kFieldSeparator + std::to_string(d.memory_fd);
  // The std::string is needed here: a char added to a plain literal would move the pointer instead
  // of joining text.
  s += kFieldSeparator + std::string(d.headless ? "1" : "0");
  s += kFieldSeparator + std::to_string(d.current_drive);
  s += kFieldSeparator;
  for (size_t i = 0; i < d.machine_args.size(); ++i) {
    if (i) s += kListSeparator;
    s += hex(d.machine_args[i]);
  }
  s += kFieldSeparator;
  for (size_t i = 0; i < d.current_directories.size(); ++i) {
    if (i) s += kListSeparator;
    s += hex(d.current_directories[i]);
  }
  s += kFieldSeparator + std::string(d.screen_lent ? "1" : "0");
  s += kFieldSeparator + std::to_string(d.script_fd);
  s += kFieldSeparator + hex(d.program);
  return s;
}

bool decode_join(std::string_view text, JoinDescription& out) {
  const std::vector<std::string_view> f = split(text, kFieldSeparator);
  if (f.size() != kFields) return false;
  long version = 0, fd = 0, headless = 0, drive = 0;
  if (!parse_number(f[0], version) || version != JoinDescription::kVersion) return false;
  if (!parse_number(f[1], fd) || fd > INT_MAX) return false;
  if (!parse_number(f[2], headless) || headless > 1) return false;
  if (!parse_number(f[3], drive) || drive >= kDriveCount) return false;
  // Fields are collected in a local description, so `out` stays untouched unless the whole text is
  // valid.
  JoinDescription d;
  d.memory_fd = int(fd);
  d.headless = headless == 1;
  d.current_drive = uint8_t(drive);
  // An empty field means no options; split() would turn it into one empty option.
  if (!f[4].empty()) {
    for (std::string_view a : split(f[4], kListSeparator)) {
      std::string arg;
      if (!unhex(a, arg)) return false;
      d.machine_args.push_back(std::move(arg));
    }
  }
  // Here empty pieces count: each stands for a drive at its root, so there must be exactly one
  // piece per drive.
  const std::vector<std::string_view> dirs = split(f[5], kListSeparator);
  if (dirs.size() != size_t(kDriveCount)) return false;
  for (int i = 0; i < kDriveCount; ++i) {
    if (!unhex(dirs[size_t(i)], d.current_directories[size_t(i)])) return false;
  }
  long lent = 0, script = 0;
  if (!parse_number(f[6], lent) || lent > 1) return false;
  // parse_number takes no minus sign, so the value for "no script" is matched as text.
  if (f[7] == "-1") {
    script = -1;
  } else if (!parse_number(f[7], script) || script > INT_MAX) {
    return false;
  }
  d.screen_lent = lent == 1;
  d.script_fd = int(script);
  if (!unhex(f[8], d.program)) return false;
  out = std::move(d);
  return true;
}

bool joins_this_machine(const std::string& host_program) {
  const int fd = open(host_program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string head(kNoteSearchBytes, '\0');
  ssize_t got = 0;
  // A read may return fewer bytes than asked for, so reading goes on until the buffer is full, the
  // file ends or an error other than an interruption occurs.
  while (size_t(got) < head.size()) {
    const ssize_t n = read(fd, head.data() + got, head.size() - size_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  // Cuts off the unread rest, so that a short file is searched only as far as it was read.
  head.resize(size_t(got));
  const std::string_view note(reinterpret_cast<const char*>(&kJoinNote), sizeof kJoinNote);
  return head.find(note) != std::string::npos;
}

// Leaves screen_lent, script_fd and program at their defaults; they are not derived from the
// machine here.
JoinDescription describe_for_child(Machine& m) {
  JoinDescription d;
  d.memory_fd = m.memory().fd();
  d.headless = m.options().keys.has_value();
  d.machine_args = child_machine_args(m);
  d.current_drive = m.dos().current_disk();
  for (int i = 0; i < kDriveCount; ++i) d.current_directories[size_t(i)] = m.dos().slot(i).current;
  return d;
}

// A closed descriptor fails at fstat. An ordinary file of the right size passes that test but not
// the second, which wants the link name of a memfd.
bool is_machine_memory(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kAddressSpace) {
    return false;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[PATH_MAX] = {};
  // readlink adds no terminating zero; the cleared buffer with one byte held back supplies it.
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 && std::strncmp(target, kMemoryLinkPrefix, std::strlen(kMemoryLinkPrefix)) == 0;
}

std::optional<JoinDescription> join_from_environment() {
  const char* v = getenv(kJoinVariable);
  if (!v) return std::nullopt;
  JoinDescription d;
  if (!decode_join(v, d) || !is_machine_memory(d.memory_fd)) return std::nullopt;
  return d;
}

void take_parent_state(Machine& m, const JoinDescription& d) {
  Dos& dos = m.dos();
  for (int i = 0; i < kDriveCount; ++i) {
    if (dos.slot(i).drive) dos.slot(i).current = d.current_directories[size_t(i)];
  }
  dos.select_disk(d.current_drive);
}

void give_back_process_memory(Machine& m) {
  Dos& dos = m.dos();
  const uint16_t psp = m.psp_segment();
  if (psp == 0) return;
  // Read before the loop, which frees the PSP's own block along with the rest. The PSP and
  // environment are matched by segment as well, whatever owner their blocks carry.
  const uint16_t environment = m.memory().read16(psp, psp::kEnvironment);
  for (const auto& [segment, owner] : dos.blocks_in_use()) {
    if (owner == psp || segment == psp || segment == environment) dos.free(segment);
  }
}

std::unique_ptr<FrontEnd> make_quiet_front_end() {
  return std::make_unique<NullFrontEnd>();
}

bool report_exit_directory(Machine& m) {
  const char* file = getenv(kExitDirectoryVariable);
  // An unset or empty variable means that nobody asked for the directory, which counts as success.
  if (!file || !*file) return true;
  // Replaces any earlier content, and fails if the last part of the path is a symbolic link. A new
  // file is readable and writable by its owner only.
  const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string dir = m.dos().host_current_directory();
  const bool ok = write(fd, dir.data(), dir.size()) == ssize_t(dir.size());
  // close comes first in the test so that the descriptor is released even after a short write, and
  // its own error counts as a failure too.
  return close(fd) == 0 && ok;
}

}  // namespace pc

/*
 * Gives the tests two independent views of one FAT image: through the project's own driver, and
 * through dosfstools and mtools run as shell commands. Commands are built as strings by quote(),
 * tool() and mtools() and executed by run(), whose captured text the parsers turn into values.
 * Both listing functions produce the same map, with directories keyed by a trailing slash, so
 * callers can compare them directly. Nothing is shared between calls, and the external programs
 * see just what has reached the image file.
 */
#include "fat_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace fattest {

// Inside single quotes the shell treats everything literally except the quote itself, so that one
// is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Gives -1 when the shell cannot be started or ends by a signal, which keeps these apart from exit
// codes 0 to 255.
int run(const std::string& command, std::string* out) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // Comes after reading to the end of the pipe; a command with much output would otherwise block
  // on a full pipe and not finish.
  int status = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sbin directories are often not in an ordinary user's PATH, so they are tried first. If
// nothing is found, the bare name leaves the search to the shell.
std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    std::string p = std::string(dir) + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return name;
}

// The image option has to follow the program name, so the first word is split off: "mdir -a -/ ::"
// becomes "mdir -i 'r.img' -a -/ ::". The rest keeps its leading space, which separates it from
// the image.
std::string mtools(const std::string& command, const std::string& image) {
  std::istringstream words(command);
  std::string program, rest;
  words >> program;
  std::getline(words, rest);
  return "MTOOLS_SKIP_CHECK=1 " + program + " -i " + quote(image) + rest;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check that separately.
std::string read_host(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_host(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

std::string pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, the lowest eight every 256 steps. Taking
    // bits 16 to 23 avoids a repeat at sector distance, which would hide swapped sectors.
    s[i] = char(x >> 16);
  }
  return s;
}

// Empty parts are dropped, so "D1/" equals "D1" and "" is the root as a path without parts;
// list_into() relies on both.
pc::DosPath dos_path(const std::string& slash_path) {
  pc::DosPath p;
  std::istringstream in(slash_path);
  std::string part;
  while (std::getline(in, part, '/'))
    if (!part.empty()) p.push_back(part);
  return p;
}

// Returns null when the image cannot be mounted; the error text is not passed on.
std::shared_ptr<pc::FatDrive> mount(const std::string& image, const pc::MediumFaults& f) {
  std::string error;
  auto vol = pc::mount_image(image, f, error);
  if (!vol) return nullptr;
  return std::make_shared<pc::FatDrive>(vol);
}

// If creation fails, *written is left untouched. A short write ends the loop with an ok status, so
// callers detect a full disk by comparing *written with the size. chunk must not be 0, or the loop
// would not advance.
pc::Status write_file(pc::Drive& d, const std::string& path, const std::string& data,
                      uint32_t chunk, uint32_t* written) {
  std::unique_ptr<pc::File> f;
  pc::Status st = d.create_file(dos_path(path), 0, "", f);
  if (!st.ok()) return st;
  uint32_t total = 0;
  for (size_t at = 0; at < data.size(); at += chunk) {
    uint32_t n = uint32_t(std::min<size_t>(chunk, data.size() - at)), done = 0;
    st = f->write(reinterpret_cast<const uint8_t*>(data.data() + at), n, done);
    total += done;
    if (!st.ok() || done < n) break;
  }
  if (written) *written = total;
  pc::Status c = f->close();
  // The file is closed even after a failed write, and the write's error takes precedence over that
  // of the close.
  return st.ok() ? c : st;
}

pc::Status read_file(pc::Drive& d, const std::string& path, std::string& out) {
  std::unique_ptr<pc::File> f;
  pc::Status st = d.open_file(dos_path(path), 0, f);
  if (!st.ok()) return st;
  out.clear();
  uint8_t buf[7000];  // not a multiple of the sector size: partial sectors are read too
  for (;;) {
    uint32_t done = 0;
    st = f->read(buf, sizeof buf, done);
    if (!st.ok()) return st;
    out.append(reinterpret_cast<char*>(buf), done);
    // A short count marks the end. A file of exactly 14000 bytes takes a third read that returns
    // 0.
    if (done < sizeof buf) break;
  }
  return f->close();
}

namespace {

// Turns the space-padded directory form into the usual one: "F003    DAT" becomes "F003.DAT". For
// a field of spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases it whole.
std::string shown(const char name[11]) {
  std::string base(name, 8), ext(name + 8, 3);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

// Walks every directory once: a directory whose key was seen (a damaged image that loops) is
// not entered again, however deep the tree.
void list_into(pc::Drive& d, const std::string& prefix, std::map<std::string, Listed>& out,
               std::set<uint32_t>& seen) {
  uint32_t key = 0;
  if (!d.open_directory(dos_path(prefix), key).ok() || !seen.insert(key).second) return;
  pc::DirEntry e;
  // Entries are read by index until the drive reports no more; that status is the normal end of
  // the loop.
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) {
    std::string name = shown(e.name);
    if (name == "." || name == ".." || (e.attr & pc::attr::kVolume)) continue;
    bool dir = e.attr & pc::attr::kDirectory;
    out[prefix + name + (dir ? "/" : "")] = Listed{dir, dir ? 0 : e.size};
    if (dir) list_into(d, prefix + name + "/", out, seen);
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::map<std::string, Listed> our_listing(pc::Drive& d) {
  std::map<std::string, Listed> out;
  std::set<uint32_t> seen;
  list_into(d, "", out, seen);
  return out;
}

// Parses line by line, with dir carrying the directory of the latest header over to the entries
// below it.
std::map<std::string, Listed> mdir_listing(const std::string& image) {
  std::string text;
  run(mtools("mdir -a -/ ::", image), &text);
  std::map<std::string, Listed> out;
  std::istringstream in(text);
  std::string line, dir;
  const std::string header = "Directory for ::/";
  while (std::getline(in, line)) {
    if (line.rfind(header, 0) == 0) {
      dir = line.substr(header.size());
      // The root's header ends after the slash and leaves dir empty; "Directory for ::/D7" gives
      // "D7/".
      if (!dir.empty()) dir = upper(dir) + "/";
      continue;
    }
    // Entry lines have fixed columns: the name in 0 to 7, the extension in 9 to 11. Blank lines
    // and indented totals are dropped here.
    if (line.size() < 13 || line[0] == ' ') continue;
    std::string base = line.substr(0, 8), ext = line.substr(9, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    std::string name = upper(ext.empty() ? base : base + "." + ext);
    if (name == "." || name == "..") continue;
    std::istringstream rest(line.substr(12));
    std::string size;
    rest >> size;
    bool is_dir = size == "<DIR>";
    // The digits-only test also keeps std::stoul from throwing on other text.
    if (!is_dir && (size.empty() || size.find_first_not_of("0123456789") != std::string::npos))
      continue;  // "Total files listed:" and the like
    out[dir + name + (is_dir ? "/" : "")] = Listed{is_dir, is_dir ? 0 : uint32_t(std::stoul(size))};
  }
  return out;
}

bool fsck_clean(const std::string& image, std::string* report) {
  return run(tool("fsck.fat") + " -n " + quote(image), report) == 0;
}

bool fsck_clusters(const std::string& image, uint32_t& used, uint32_t& total) {
  std::string text;
  run(tool("fsck.fat") + " -n " + quote(image), &text);
  // Searches from the end, since messages above the summary may mention clusters too. From "r.img:
  // 12 files, 200/713 clusters" the part parsed is ", 200/713 clusters", giving used 200 and total
  // 713.
  size_t slash = text.rfind(" clusters");
  if (slash == std::string::npos) return false;
  size_t start = text.rfind(", ", slash);
  if (start == std::string::npos) return false;
  return std::sscanf(text.c_str() + start, ", %u/%u clusters", &used, &total) == 2;
}

}  // namespace fattest

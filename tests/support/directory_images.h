// Helpers of the directory and file list tests: FAT images made by mkfs.fat and filled by mtools,
// host files with fixed times, a copy of TVN whose configuration asks for other search
// attributes, and the parts of a dumped screen that the file list draws.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "support/headless_run.h"
#include "support/test_machine.h"

namespace listing {

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command quietly; true when it succeeded.
inline bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string mtools(const std::string& image, const std::string& command,
                          const std::string& args) {
  return "MTOOLS_SKIP_CHECK=1 " + command + " -i " + quote(image) + " " + args;
}

// A FAT image: `mkfs_args` such as "-F 12" and its size in KB.
inline std::string make_image(const std::string& dir, const std::string& mkfs_args, int kilobytes) {
  const std::string image = dir + "/disk.img";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(image);
  shell("mkfs.fat -C --invariant " + mkfs_args + " " + quote(image) + " " +
        std::to_string(kilobytes));
  return image;
}

// A FAT image of that name in `dir`.
inline std::string make_named_image(const std::string& dir, const std::string& name,
                                    const std::string& mkfs_args, int kilobytes) {
  const std::string image = dir + "/" + name;
  shell("mkfs.fat -C --invariant " + mkfs_args + " " + quote(image) + " " +
        std::to_string(kilobytes));
  return image;
}

// Whether the dumped screen shows the text; its row n (1-based), and a row without its trailing
// blanks.
inline bool screen_has(const testing_support::RunResult& r, const std::string& text) {
  return testing_support::join(r.screen).find(text) != std::string::npos;
}
inline std::string screen_row(const testing_support::RunResult& r, int n) {
  return n >= 1 && size_t(n) <= r.screen.size() ? r.screen[size_t(n - 1)] : "";
}
inline std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

inline bool mmd(const std::string& image, const std::string& dos_path) {
  return shell(mtools(image, "mmd", quote("::" + dos_path)));
}

// Copies host files into a directory of the image, keeping their times.
inline bool mcopy(const std::string& image, const std::vector<std::string>& host_files,
                  const std::string& dos_directory) {
  std::string files;
  for (const std::string& f : host_files) files += quote(f) + " ";
  return shell(mtools(image, "mcopy", "-m " + files + quote("::" + dos_directory)));
}

inline bool mattrib(const std::string& image, const std::string& flags,
                    const std::string& dos_path) {
  return shell(mtools(image, "mattrib", flags + " " + quote("::" + dos_path)));
}

// A file of an image as mtools reads it, "<none>" when it is not there.
inline std::string on_image(const std::string& image, const std::string& name) {
  const std::string out = testing_support::make_temp_dir("got") + "/file";
  if (!shell(mtools(image, "mcopy", "-n " + quote("::/" + name) + " " + quote(out)))) {
    return "<none>";
  }
  return testing_support::read_file(out);
}

inline bool fsck_clean(const std::string& image) {
  return shell("fsck.fat -n " + quote(image));
}

// A host file of `size` bytes with the given modification time ("2020-03-04 13:05:09").
inline std::string host_file(const std::string& dir, const std::string& name, size_t size,
                             const std::string& time = "2020-03-04 13:05:09") {
  const std::string path = dir + "/" + name;
  std::filesystem::create_directories(dir);
  testing_support::write_file(path, std::string(size, 'x'));
  shell("touch -d " + quote(time) + " " + quote(path));
  return path;
}

// The names STEM01 ... STEMnn, numbered with as many digits as `count` has, so that the order
// of their names is the order of their numbers.
inline std::vector<std::string> numbered(const std::string& stem, int count,
                                         const std::string& extension = "") {
  const size_t width = std::to_string(count).size();
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    out.push_back(stem + std::string(width - n.size(), '0') + n + extension);
  }
  return out;
}

// `count` empty host files of those names, all with one time.
inline std::vector<std::string> host_files(const std::string& dir, const std::string& stem,
                                           int count, const std::string& extension = "") {
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  for (const std::string& name : numbered(stem, count, extension)) {
    paths.push_back(host_file(dir, name, 0));
  }
  return paths;
}

// A copy of TVN whose configuration block holds another search attribute set, sort method and
// log-file option, made once for each set of values. The log files are off unless asked for:
// a log file written at start-up would join the listings that the file list tests check.
inline std::string tvn_configured(uint8_t attributes, uint8_t sort_method, uint8_t log_files = 0) {
  static std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::string> made;
  std::string& exe = made[{attributes, sort_method, log_files}];
  if (!exe.empty()) return exe;
  const std::string dir = testing_support::make_temp_dir("configured");
  const std::string path = dir + "/TVN.EXE";
  std::filesystem::copy_file(TVN_BIN, path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  auto m = test::make_machine({}, {{'C', pc::make_host_drive(dir)}});
  config::FieldArea image;
  config::BlockLocation where;
  if (config::read_configuration(m->dos(), "TVN.EXE", image, where) != config::FileError::kNone) {
    return "";
  }
  image[config::field::kSearchAttributes] = attributes;
  image[config::field::kSortMethod] = sort_method;
  image[config::field::kLogFiles] = log_files;
  if (config::write_configuration(m->dos(), "TVN.EXE", image) != config::FileError::kNone) {
    return "";
  }
  exe = path;
  return exe;
}

constexpr uint8_t kDefaultSearchSet = config::search::kNormal | config::search::kDirectory;

// TVN as configured by default, but without log files.
inline std::string tvn_without_log_files() {
  return tvn_configured(config::search::kNormal | config::search::kDirectory, config::kSortName);
}

// TVN listing directories in the order read.
inline std::string unsorted_tvn(uint8_t attributes = kDefaultSearchSet) {
  return tvn_configured(attributes, config::kSortNone);
}

// The 80 cells of a dumped UTF-8 line.
inline std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

// Columns `first` to `last` (1-based) of a dumped line.
inline std::string columns(const std::string& line, int first, int last) {
  const std::vector<std::string> c = cells(line);
  std::string out;
  for (int i = first; i <= last && i <= int(c.size()); ++i) out += c[size_t(i - 1)];
  return out;
}

constexpr int kFirstListRow = 8;  // screen row of list row 0
constexpr int kListRows = 17;

// The name column of each list row ("README  .TXT"; blanks for an empty row).
inline std::vector<std::string> names(const testing_support::RunResult& r) {
  std::vector<std::string> out;
  for (int row = 0; row < kListRows && size_t(kFirstListRow - 1 + row) < r.screen.size(); ++row) {
    out.push_back(columns(r.screen[size_t(kFirstListRow - 1 + row)], 33, 44));
  }
  return out;
}

// The list row on which the bar stands (highlight attribute at column 32), or -1.
inline int bar_row(const testing_support::RunResult& r, const std::string& highlight = "70") {
  int found = -1;
  for (int row = 0; row < kListRows; ++row) {
    const size_t line = size_t(kFirstListRow - 1 + row);
    if (line < r.attrs.size() && r.attrs[line].substr(2 * 31, 2) == highlight) {
      if (found >= 0) return -2;  // two bars
      found = row;
    }
  }
  return found;
}

// The counts panel: files, total size, directories, tagged, tagged size.
struct Counts {
  std::string files, total, directories, tagged, tagged_size;
};
inline Counts counts(const testing_support::RunResult& r) {
  auto field = [&r](int row, int first, int last) {
    if (r.screen.size() < size_t(row)) return std::string("(no screen)");
    std::string s = columns(r.screen[size_t(row - 1)], first, last);
    s.erase(0, s.find_first_not_of(' '));
    return s;
  };
  return {field(8, 2, 5), field(8, 16, 26), field(10, 2, 5), field(12, 2, 5), field(12, 16, 26)};
}

inline std::string path_field(const testing_support::RunResult& r) {
  if (r.screen.size() < 4) return "(no screen)";
  std::string s = columns(r.screen[3], 14, 80);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace listing

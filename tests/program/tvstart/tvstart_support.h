// Helpers of the TVSTART tests: a source directory holding the seven product files, runs of
// TVSTART and TVN headless, the text and attributes of screen cells, the recorded tones, and a
// FAT image with a given free space.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace tvstart_test {

using testing_support::read_file;
using testing_support::RunResult;
using testing_support::write_file;

inline const std::vector<std::string>& product_names() {
  static const std::vector<std::string> names = {
      "TVCOLOR.COM", "TVN.EXE", "TVN.HLP", "TVSTART.EXE", "TVE.EXE", "README.TXT", "BRANMOR.TXT"};
  return names;
}

// A colour-setup program of this test: a host script that ends with `code`.
inline std::string colour_program(int code) {
  return "#!/bin/sh\nexit " + std::to_string(code) + "\n";
}

// Fills `dir` with stand-ins of the product files, each with its own content and the time
// 2021-05-06 07:08:10. TVN.EXE is the built TVN when `real_tvn` is set, else 100000 bytes that
// take several reads of the copy buffer.
inline void make_products(const std::string& dir, bool real_tvn = false) {
  std::filesystem::create_directories(dir);
  for (const std::string& name : product_names()) {
    std::string content = name + " of the test\r\n";
    if (name == "TVN.EXE") {
      if (real_tvn) {
        content = read_file(TVN_BIN);
      } else {
        content.clear();
        for (int i = 0; i < 100000; ++i) content.push_back(char((i * 7919) >> 3));
      }
    }
    if (name == "TVCOLOR.COM") content = colour_program(0);
    const std::string path = dir + "/" + name;
    write_file(path, content);
    chmod(path.c_str(), name == "TVCOLOR.COM" ? 0755 : 0644);
    listing::shell("touch -d '2021-05-06 07:08:10' " + listing::quote(path));
  }
}

// A FAT image of `kilobytes` ("-F 16" and the like) whose free space is then cut to exactly
// `free_bytes` by a filler file (a multiple of the cluster size).
inline std::string image_with_free_space(const std::string& dir, const std::string& mkfs_args,
                                         int kilobytes, long free_bytes) {
  const std::string image = listing::make_image(dir, mkfs_args, kilobytes);
  FILE* f = popen(("MTOOLS_SKIP_CHECK=1 mdir -i " + listing::quote(image) + " ::").c_str(), "r");
  long free_now = 0;
  char line[256];
  while (f && fgets(line, sizeof line, f)) {
    const std::string l = line;
    if (l.find("bytes free") == std::string::npos) continue;
    std::string digits;
    for (char c : l.substr(0, l.find("bytes free")))
      if (c >= '0' && c <= '9') digits.push_back(c);
    free_now = std::atol(digits.c_str());
  }
  if (f) pclose(f);
  const long filler = free_now - free_bytes;
  if (filler > 0) {
    const std::string host = dir + "/FILLER.BIN";
    write_file(host, std::string(size_t(filler), 'f'));
    listing::mcopy(image, {host}, "/");
  }
  return image;
}

// The cells of a dumped row, one UTF-8 character each.
inline std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

// The text of `length` cells from a row and column.
inline std::string text_at(const RunResult& r, int row, int column, int length) {
  if (row >= int(r.screen.size())) return "";
  const std::vector<std::string> c = cells(r.screen[size_t(row)]);
  std::string out;
  for (int i = column; i < column + length && i < int(c.size()); ++i) out += c[size_t(i)];
  return out;
}
// Does the row hold the text from the column on?
inline bool shows(const RunResult& r, int row, int column, const std::string& text) {
  return text_at(r, row, column, int(cells(text).size())) == text;
}
// The row from column 1 to 77, blanks at its end taken away.
inline std::string body_row(const RunResult& r, int row) {
  std::string s = text_at(r, row, 1, 77);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline std::string attribute_at(const RunResult& r, int row, int column) {
  if (row >= int(r.attrs.size()) || r.attrs[size_t(row)].size() < size_t(column * 2 + 2)) return "";
  return r.attrs[size_t(row)].substr(size_t(column * 2), 2);
}
// Do all n cells from the row and column have the attribute?
inline bool attributes_are(const RunResult& r, int row, int column, int n, const std::string& a) {
  for (int i = 0; i < n; ++i)
    if (attribute_at(r, row, column + i) != a) return false;
  return true;
}

struct Tone {
  unsigned hz, ms;
};

// Runs TVSTART headless with the machine arguments and the key script, in `cwd` when given;
// the tones of the run land in `tones`.
inline RunResult run_tvstart(const std::vector<std::string>& args, const std::string& keys,
                             const std::string& cwd = "", std::vector<Tone>* tones = nullptr) {
  const std::string dir = testing_support::make_temp_dir("tones");
  std::vector<std::string> all = {"--tones", dir + "/tones"};
  all.insert(all.end(), args.begin(), args.end());
  RunResult r = testing_support::run_headless(TVSTART_BIN, all, keys, cwd);
  if (tones) {
    tones->clear();
    std::istringstream in(read_file(dir + "/tones"));
    Tone t{};
    while (in >> t.hz >> t.ms) tones->push_back(t);
  }
  return r;
}

// The number of whole ticks a tone of `ms` lasted.
inline int ticks_of(unsigned ms) {
  return int(std::lround(ms / 54.9254));
}

inline bool same_bytes(const std::string& a, const std::string& b) {
  return read_file(a) == read_file(b) && std::filesystem::exists(a);
}

inline long mtime_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return long(st.st_mtime);
}

}  // namespace tvstart_test

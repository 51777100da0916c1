// Reads every file of a disk image through the FAT driver, as a program reads them through
// DOS: 32 KB at a time. With an output directory the files are copied there (as mcopy -s
// does), else only read. Prints the files and bytes read.
//   fat_cat IMAGE [OUTDIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/drives/fat_drive.h"

namespace {

constexpr uint32_t kChunk = 32768;

struct Totals {
  uint64_t files = 0, bytes = 0;
};

std::string shown(const char* n) {
  std::string base(n, 8), ext(n + 8, 3);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

bool copy_file(pc::Drive& d, const pc::DosPath& p, const std::string& out, Totals& t) {
  std::unique_ptr<pc::File> f;
  if (!d.open_file(p, 0, f).ok()) return false;
  std::unique_ptr<std::ofstream> host;
  if (!out.empty()) host = std::make_unique<std::ofstream>(out, std::ios::binary);
  static uint8_t buf[kChunk];
  for (;;) {
    uint32_t done = 0;
    if (!f->read(buf, kChunk, done).ok()) return false;
    if (host) host->write(reinterpret_cast<char*>(buf), done);
    t.bytes += done;
    if (done < kChunk) break;
  }
  ++t.files;
  return f->close().ok();
}

bool walk(pc::Drive& d, const pc::DosPath& dir, const std::string& out, Totals& t) {
  uint32_t key = 0;
  if (!d.open_directory(dir, key).ok()) return false;
  if (!out.empty()) std::filesystem::create_directories(out);
  pc::DirEntry e;
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) {
    std::string name = shown(e.name);
    if (name == "." || name == ".." || (e.attr & pc::attr::kVolume)) continue;
    pc::DosPath p = dir;
    p.push_back(name);
    std::string host = out.empty() ? out : out + "/" + name;
    bool ok = (e.attr & pc::attr::kDirectory) ? walk(d, p, host, t) : copy_file(d, p, host, t);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [OUTDIR]\n", argv[0]);
    return 2;
  }
  std::string error;
  auto vol = pc::mount_image(argv[1], {}, error);
  if (!vol) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  pc::FatDrive drive(vol);
  Totals t;
  if (!walk(drive, {}, argc > 2 ? argv[2] : "", t)) {
    std::fprintf(stderr, "%s: a file could not be read\n", argv[1]);
    return 1;
  }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(t.files),
              static_cast<unsigned long long>(t.bytes));
  return 0;
}

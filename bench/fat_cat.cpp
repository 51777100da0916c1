// Reads every file of a disk image, as a program reads them: 32 KB at a time. With --dos the
// files go through DOS's services on a machine (find first and next, open, read, close), else
// straight through the FAT drive. With an output directory the files are copied there (as
// mcopy -s does), else only read. Prints the files and bytes read.
//   fat_cat [--dos] IMAGE [OUTDIR]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/drives/image/fat_drive.h"
#include "pc/drives/image/image_drive.h"
#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"

namespace {

constexpr uint32_t kChunk = 32768;
// Both walks share this one buffer. They recurse, but a file is read and written to its end before
// the next one starts, so no chunk is lost.
uint8_t buffer[kChunk];

struct Totals {
  uint64_t files = 0, bytes = 0;
};

// Returns null for an empty path, which is how a run that only reads is marked. The stream closes
// the host file when its owner goes out of scope.
std::unique_ptr<std::ofstream> host_file(const std::string& out) {
  return out.empty() ? nullptr : std::make_unique<std::ofstream>(out, std::ios::binary);
}

// --- Through the drive.

std::string shown(const char* n) {
  std::string base(n, 8), ext(n + 8, 3);
  // For an all-blank part find_last_not_of returns npos, and npos + 1 wraps to 0, so erase empties
  // the string.
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

bool copy_file(pc::Drive& d, const pc::DosPath& p, const std::string& out, Totals& t) {
  std::unique_ptr<pc::File> f;
  if (!d.open_file(p, 0, f).ok()) return false;
  auto host = host_file(out);
  for (;;) {
    uint32_t done = 0;
    if (!f->read(buffer, kChunk, done).ok()) return false;
    if (host) host->write(reinterpret_cast<char*>(buffer), done);
    t.bytes += done;
    // A short read marks the end of the file. A file of exactly 65536 bytes takes three reads: two
    // full ones and one of 0 bytes, which adds nothing.
    if (done < kChunk) break;
  }
  ++t.files;
  return f->close().ok();
}

bool walk(pc::Drive& d, const pc::DosPath& dir, const std::string& out, Totals& t) {
  uint32_t key = 0;
  if (!d.open_directory(dir, key).ok()) return false;
  // The host directory must exist before its files are opened, because std::ofstream does not
  // create directories.
  if (!out.empty()) std::filesystem::create_directories(out);
  pc::DirEntry e;
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) {
    std::string name = shown(e.name);
    // Following . or .. would walk the same directories again without end, and a volume label has
    // no contents to copy.
    if (name == "." || name == ".." || (e.attr & pc::attr::kVolume)) continue;
    pc::DosPath p = dir;
    p.push_back(name);
    // An empty path stays empty all the way down; adding the name to it would turn a reading run
    // into a copying one.
    std::string host = out.empty() ? out : out + "/" + name;
    bool ok = (e.attr & pc::attr::kDirectory) ? walk(d, p, host, t) : copy_file(d, p, host, t);
    if (!ok) return false;
  }
  return true;
}

// --- Through DOS.

constexpr uint16_t kDtaSegment = 0x2000;
constexpr uint8_t kEverything = pc::attr::kHidden | pc::attr::kSystem | pc::attr::kDirectory;

bool dos_copy_file(pc::Dos& dos, const std::string& path, const std::string& out, Totals& t) {
  uint16_t h = 0;
  if (dos.open(path.c_str(), 0, h) != 0) return false;
  auto host = host_file(out);
  for (;;) {
    uint16_t done = 0;
    if (dos.read(h, buffer, kChunk, done) != 0) return false;
    if (host) host->write(reinterpret_cast<char*>(buffer), done);
    t.bytes += done;
    if (done < kChunk) break;
  }
  ++t.files;
  return dos.close(h) == 0;
}

// Each level of directories searches on its own record.
bool dos_walk(pc::Machine& m, const std::string& dir, int depth, const std::string& out,
              Totals& t) {
  pc::Dos& dos = m.dos();
  // The records lie side by side, depth 0 at offset 0 and depth 1 at kDtaSize. A search keeps its
  // position in its record, so a subdirectory's search must not write over its parent's.
  const pc::FarPtr dta{kDtaSegment, uint16_t(depth * pc::kDtaSize)};
  if (!out.empty()) std::filesystem::create_directories(out);
  dos.set_dta(dta);
  // The step sets the record address again before find_next, since a walk into a subdirectory
  // leaves it at the deeper record. A continue goes through the step as well.
  for (uint16_t e = dos.find_first((dir + "\\*.*").c_str(), kEverything); e == 0;
       dos.set_dta(dta), e = dos.find_next()) {
    const uint8_t* rec = m.memory().at(dta);
    const std::string name(reinterpret_cast<const char*>(rec + pc::dta::kName));
    if (name == "." || name == "..") continue;
    const std::string path = dir + "\\" + name, host = out.empty() ? out : out + "/" + name;
    bool ok = (rec[pc::dta::kAttribute] & pc::attr::kDirectory)
                  ? dos_walk(m, path, depth + 1, host, t)
                  : dos_copy_file(dos, path, host, t);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool through_dos = argc > 1 && std::strcmp(argv[1], "--dos") == 0;
  if (through_dos) ++arg;
  if (argc <= arg) {
    std::fprintf(stderr, "usage: %s [--dos] IMAGE [OUTDIR]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[arg], out = argc > arg + 1 ? argv[arg + 1] : "";
  std::string error;
  Totals t;
  bool ok = false;
  if (through_dos) {
    auto drive = pc::make_image_drive({image}, {}, error);
    if (drive) {
      pc::Machine m(pc::Options{}, std::make_unique<pc::NullFrontEnd>());
      // Drive 0 is A:, the drive named by the walk's starting path.
      m.dos().mount(0, drive);
      ok = dos_walk(m, "A:", 0, out, t);
    }
  } else if (auto vol = pc::mount_image(image, {}, error)) {
    pc::FatDrive drive(vol);
    ok = walk(drive, {}, out, t);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: a file could not be read\n", image.c_str());
    return 1;
  }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(t.files),
              static_cast<unsigned long long>(t.bytes));
  return 0;
}

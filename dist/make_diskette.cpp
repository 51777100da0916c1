// Builds the distribution diskette: formats a blank FAT volume and writes the product files
// onto it through this machine's FAT drive, as DOS's COPY would (contents, date and time).
//
//   make_diskette OUTPUT.IMG SOURCE-DIRECTORY NAME...
//
// The volume is the 1.44 MB diskette when the files fit on it. Files too large for a diskette
// are refused, or with --fit get the smallest FAT16 volume that holds them and a warning
// (--fit-quietly: without one, for the programs of a build with sanitizers). Every name is a
// DOS name of a file in the source directory. On any failure the output is not left behind and
// the exit status is 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/host/host_drive.h"
#include "pc/drives/image/fat_format.h"
#include "pc/drives/image/image_drive.h"
#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"

namespace {

constexpr int kDriveA = 0, kDriveB = 1;
constexpr uint8_t kReadOnly = 0;
constexpr uint8_t kNormal = 0;
constexpr uint16_t kChunk = 0x8000;
constexpr uint32_t kDisketteSerial = 0x19880412;
constexpr char kLabel[] = "TARVO";
constexpr uint16_t kLabelDate = (8 << 9) | (4 << 5) | 12;  // 12 April 1988
constexpr uint16_t kLabelTime = 10 << 11;                  // 10:00

bool fail(const std::string& why) {
  std::fprintf(stderr, "make_diskette: %s\n", why.c_str());
  return false;
}

bool copy_file(pc::Dos& dos, const std::string& name) {
  const std::string from = "B:\\" + name, to = "A:\\" + name;
  uint16_t in = 0, out = 0;
  if (dos.open(from.c_str(), kReadOnly, in) != pc::err::kNone) return fail("cannot open " + name);
  if (dos.create(to.c_str(), kNormal, out) != pc::err::kNone) {
    dos.close(in);
    return fail("cannot create " + name + " on the diskette");
  }
  std::vector<uint8_t> buf(kChunk);
  bool ok = true;
  for (;;) {
    uint16_t got = 0, put = 0;
    if (dos.read(in, buf.data(), kChunk, got) != pc::err::kNone) {
      ok = fail("cannot read " + name);
      break;
    }
    if (got == 0) break;
    if (dos.write(out, buf.data(), got, put) != pc::err::kNone || put != got) {
      ok = fail("the diskette is full at " + name);
      break;
    }
  }
  uint16_t time = 0, date = 0;
  if (ok && (dos.get_file_time(in, time, date) != pc::err::kNone ||
             dos.set_file_time(out, time, date) != pc::err::kNone)) {
    ok = fail("cannot copy the date of " + name);
  }
  dos.close(in);
  if (dos.close(out) != pc::err::kNone && ok) ok = fail("cannot close " + name);
  return ok;
}

// Files too large for a diskette: refused, or a FAT16 volume, with a warning or without.
enum class Fit { kNever, kWarn, kQuiet };

bool make(const std::string& output, const std::string& source,
          const std::vector<std::string>& names, Fit fit) {
  // Each file takes whole clusters of the diskette's data area.
  constexpr uint64_t kDisketteClusters = 2847, kClusterBytes = 512;
  uint64_t bytes = 0, clusters = 0;
  for (const std::string& n : names) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(source + "/" + n, ec);
    if (ec) return fail("no file " + source + "/" + n);
    bytes += size;
    clusters += (size + kClusterBytes - 1) / kClusterBytes;
  }
  pc::VolumeFormat format = pc::diskette_1440k();
  if (clusters > kDisketteClusters) {
    const std::string why = "the files (" + std::to_string(bytes) + " bytes, " +
                            std::to_string(clusters) + " clusters) do not fit on a 1.44 MB " +
                            "diskette (" + std::to_string(kDisketteClusters) + " clusters of " +
                            std::to_string(kClusterBytes) + " bytes)";
    if (fit == Fit::kNever) return fail(why);
    if (fit == Fit::kWarn)
      std::fprintf(stderr, "make_diskette: warning: %s; %s is a FAT16 volume instead\n",
                   why.c_str(), output.c_str());
    format = pc::fat16_volume_for(bytes, uint32_t(names.size()));
  }
  format.serial = kDisketteSerial;
  format.label = kLabel;
  format.label_date = kLabelDate;
  format.label_time = kLabelTime;
  std::string error;
  const std::vector<uint8_t> blank = pc::format_fat_volume(format, error);
  if (blank.empty()) return fail(error);
  const std::string partial = output + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blank.data()), std::streamsize(blank.size()));
    if (!out.flush()) return fail("cannot write " + partial);
  }
  bool ok = true;
  {
    std::shared_ptr<pc::Drive> image = pc::make_image_drive({partial}, {}, error);
    if (!image) {
      ok = fail(error);
    } else {
      pc::Machine m(pc::Options{}, std::make_unique<pc::NullFrontEnd>());
      m.dos().mount(kDriveA, image);
      m.dos().mount(kDriveB, pc::make_host_drive(source));
      for (const std::string& n : names)
        if (ok) ok = copy_file(m.dos(), n);
    }
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, output, ec);
  if (!ok || ec) {
    std::filesystem::remove(partial, ec);
    return ok ? fail("cannot rename " + partial) : false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Fit fit = Fit::kNever;
  if (!args.empty() && (args[0] == "--fit" || args[0] == "--fit-quietly")) {
    fit = args[0] == "--fit" ? Fit::kWarn : Fit::kQuiet;
    args.erase(args.begin());
  }
  if (args.size() < 3) {
    std::fputs("usage: make_diskette [--fit|--fit-quietly] OUTPUT.IMG SOURCE-DIRECTORY NAME...\n",
               stderr);
    return 2;
  }
  const std::vector<std::string> names(args.begin() + 2, args.end());
  return make(args[0], args[1], names, fit) ? 0 : 1;
}

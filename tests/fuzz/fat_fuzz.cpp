// Fuzz target: the boot sector, FAT and directory parsing of the FAT driver, and its writes on
// whatever volume the input describes. Nothing may crash, hang or touch memory it should not.
//
// Input: one selector byte, then the first bytes of the image. The selector picks the image's
// size (160 KB to 2.2 MB) and whether a master boot record with one FAT partition at sector 8
// comes before the input.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/memory.h"
#include "pc/drives/image/fat_drive.h"

namespace {

constexpr uint32_t kSizes[] = {163840, 368640, 1474560, 2228224};
constexpr uint32_t kPartitionSector = 8;
constexpr int kMaxDepth = 6;
constexpr int kMaxEntries = 1500;
constexpr uint32_t kMaxRead = 1 << 20;

struct Budget {
  int entries = kMaxEntries;
  uint32_t read = kMaxRead;
};

void read_file(pc::Drive& d, const pc::DosPath& p, Budget& b) {
  std::unique_ptr<pc::File> f;
  if (!d.open_file(p, 0, f).ok()) return;
  uint8_t buf[4096];
  uint32_t done = 0;
  while (b.read > 0 && f->read(buf, sizeof buf, done).ok() && done > 0)
    b.read -= std::min(b.read, done);
  f->close();
}

std::string shown(const char* n) {
  std::string base(n, 8), ext(n + 8, 3);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

void walk(pc::Drive& d, const pc::DosPath& dir, int depth, Budget& b) {
  uint32_t key = 0;
  if (depth > kMaxDepth || !d.open_directory(dir, key).ok()) return;
  pc::DirEntry e;
  for (uint32_t i = 0; b.entries > 0 && d.read_directory(key, i, e).ok(); ++i) {
    --b.entries;
    std::string name = shown(e.name);
    if (name.empty() || name == "." || name == ".." || (e.attr & pc::attr::kVolume)) continue;
    pc::DosPath p = dir;
    p.push_back(name);
    pc::DirEntry st;
    d.stat(p, st);
    if (e.attr & pc::attr::kDirectory)
      walk(d, p, depth + 1, b);
    else
      read_file(d, p, b);
  }
}

void write_some(pc::Drive& d) {
  const std::string text(3000, 'w');
  std::unique_ptr<pc::File> f;
  uint32_t done = 0;
  if (d.create_file({"FUZZ.TXT"}, 0, "", f).ok()) {
    f->write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), done);
    f->set_position(100);
    f->write(nullptr, 0, done);
    f->close();
  }
  d.make_directory({"FUZZDIR"});
  d.rename({"FUZZ.TXT"}, {"FUZZDIR", "MOVED.TXT"});
  d.remove_file({"FUZZDIR", "MOVED.TXT"});
  d.remove_directory({"FUZZDIR"});
  pc::FreeSpace fs;
  d.free_space(fs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  ++data, --size;
  std::vector<uint8_t> img(kSizes[selector & 3], 0);
  size_t at = 0;
  if (selector & 4) {
    uint8_t* e = img.data() + pc::mbr::kPartitionTable;
    e[pc::mbr::kType] = 0x06;
    pc::store32(e + pc::mbr::kFirstSector, kPartitionSector);
    pc::store32(e + pc::mbr::kSectorCount, uint32_t(img.size() / 512 - kPartitionSector));
    img[510] = 0x55, img[511] = 0xAA;
    at = kPartitionSector * 512;
  }
  std::memcpy(img.data() + at, data, std::min(size, img.size() - at));

  std::string error;
  auto vol = pc::mount_store(std::make_unique<pc::MemoryImage>(std::move(img)), {}, error);
  if (!vol) return 0;
  pc::FatDrive d(vol);
  d.set_clock([](uint16_t& t, uint16_t& dt) { t = 0, dt = 0x21; });
  Budget b;
  walk(d, {}, 0, b);
  write_some(d);
  Budget again;
  walk(d, {}, 0, again);
  std::vector<uint8_t> sector(vol->layout().bytes_per_sector * 2u);
  d.read_sectors(0, 2, sector.data());
  d.read_sectors(vol->layout().total_sectors - 1, 2, sector.data());
  return 0;
}

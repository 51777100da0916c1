// The FAT driver on images built in memory: DOS semantics, damaged volumes, media faults.
#include "pc/drives/image/fat_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pc/bios/memory.h"
#include "support/killed_store.h"

namespace {

using pc::Status;

// A 1.44 MB floppy as a format program leaves it: 512-byte sectors and clusters, two FATs of
// 9 sectors, 224 root entries; cluster n starts at sector 31 + n.
constexpr uint32_t kSectors = 2880, kRootSector = 19, kDataSector = 33;
constexpr uint32_t kFatSector = 1, kFatSectors = 9;

std::vector<uint8_t> blank_floppy() {
  std::vector<uint8_t> img(kSectors * 512, 0);
  uint8_t* b = img.data();
  b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
  pc::store16(b + pc::bpb::kBytesPerSector, 512);
  b[pc::bpb::kSectorsPerCluster] = 1;
  pc::store16(b + pc::bpb::kReservedSectors, 1);
  b[pc::bpb::kFatCount] = 2;
  pc::store16(b + pc::bpb::kRootEntries, 224);
  pc::store16(b + pc::bpb::kTotalSectors16, kSectors);
  b[pc::bpb::kMedia] = 0xF0;
  pc::store16(b + pc::bpb::kSectorsPerFat, kFatSectors);
  b[510] = 0x55, b[511] = 0xAA;
  for (uint32_t f = 0; f < 2; ++f) {
    uint8_t* fat = b + (kFatSector + f * kFatSectors) * 512;
    fat[0] = 0xF0, fat[1] = 0xFF, fat[2] = 0xFF;
  }
  return img;
}

// Raw edits of a floppy image, as a damaged disk would have them.
struct Floppy {
  std::vector<uint8_t> img = blank_floppy();
  void set_fat(uint32_t n, uint32_t v) {
    for (uint32_t f = 0; f < 2; ++f) {
      uint8_t* fat = img.data() + (kFatSector + f * kFatSectors) * 512;
      uint8_t* p = fat + n + n / 2;
      if (n & 1) {
        p[0] = uint8_t((p[0] & 0x0F) | ((v & 0x0F) << 4));
        p[1] = uint8_t(v >> 4);
      } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t((p[1] & 0xF0) | ((v >> 8) & 0x0F));
      }
    }
  }
  uint8_t* entry(uint32_t sector, uint32_t index) { return img.data() + sector * 512 + index * 32; }
  void put(uint8_t* e, const char* name11, uint8_t attr, uint16_t cluster, uint32_t size) {
    std::memcpy(e, name11, 11);
    e[pc::dirent::kAttr] = attr;
    pc::store16(e + pc::dirent::kCluster, cluster);
    pc::store32(e + pc::dirent::kSize, size);
  }
  void fill_cluster(uint32_t n, uint8_t byte) {
    std::memset(img.data() + (kDataSector + n - 2) * 512, byte, 512);
  }
  std::shared_ptr<pc::FatDrive> mount(pc::MediumFaults f = {}, bool writable = true) {
    std::string error;
    auto vol = pc::mount_store(std::make_unique<pc::MemoryImage>(img, writable), f, error);
    EXPECT_TRUE(vol) << error;
    return vol ? std::make_shared<pc::FatDrive>(vol) : nullptr;
  }
};

Status write_all(pc::Drive& d, const pc::DosPath& p, const std::string& data) {
  std::unique_ptr<pc::File> f;
  Status st = d.create_file(p, 0, "", f);
  uint32_t done = 0;
  if (st.ok()) st = f->write(reinterpret_cast<const uint8_t*>(data.data()), data.size(), done);
  if (st.ok() && done != data.size()) st = Status::fail(pc::err::kGeneralFailure);
  if (st.ok()) st = f->close();
  return st;
}

Status read_all(pc::Drive& d, const pc::DosPath& p, std::string& out) {
  std::unique_ptr<pc::File> f;
  Status st = d.open_file(p, 0, f);
  if (!st.ok()) return st;
  out.assign(f->size() + 10, '\0');
  uint32_t done = 0;
  st = f->read(reinterpret_cast<uint8_t*>(out.data()), out.size(), done);
  out.resize(done);
  return st;
}

std::string name_of(const pc::DirEntry& e) {
  return std::string(e.name, 11);
}

std::vector<std::string> listing(pc::Drive& d, const pc::DosPath& dir) {
  std::vector<std::string> names;
  uint32_t key = 0;
  if (!d.open_directory(dir, key).ok()) return names;
  pc::DirEntry e;
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) names.push_back(name_of(e));
  return names;
}

TEST(FatDirectory, lists_in_slot_order_skipping_deleted_and_long_name_entries) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "DISK LABEL ", pc::attr::kVolume, 0, 0);
  fl.put(fl.entry(kRootSector, 1), "ZED     TXT", pc::attr::kArchive, 0, 0);
  fl.put(fl.entry(kRootSector, 2), "\xE5OLD    TXT", 0, 0, 0);
  fl.put(fl.entry(kRootSector, 3), "Ao\0n\0g\0 \0\0\0", pc::dirent::kLongName, 0, 0);
  fl.put(fl.entry(kRootSector, 4),
         "\x05"
         "ATE    TXT",
         0, 0, 0);
  fl.put(fl.entry(kRootSector, 5), "lower   txt", 0, 0, 0);
  fl.put(fl.entry(kRootSector, 7), "AFTEREND   ", 0, 0, 0);  // past the first unused slot
  auto d = fl.mount();
  EXPECT_EQ(listing(*d, {}), (std::vector<std::string>{"DISK LABEL ", "ZED     TXT",
                                                       "\xE5"
                                                       "ATE    TXT",
                                                       "lower   txt"}));
  pc::DirEntry e;
  EXPECT_TRUE(d->stat({"\xE5"
                       "ATE.TXT"},
                      e)
                  .ok());
  // A name stored in lower case is returned as stored and still found by its DOS path.
  ASSERT_TRUE(d->stat({"LOWER.TXT"}, e).ok());
  EXPECT_EQ(std::string(e.name, 11), "lower   txt");
  EXPECT_EQ(d->stat({"DISK LAB.EL"}, e).error, pc::err::kFileNotFound);  // a label is no file
}

TEST(FatDirectory, new_file_takes_the_first_deleted_or_unused_slot) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "ZED     TXT", pc::attr::kArchive, 0, 0);
  fl.put(fl.entry(kRootSector, 1), "\xE5OLD    TXT", 0, 0, 0);
  fl.put(fl.entry(kRootSector, 2), "YES     TXT", 0, 0, 0);
  auto d = fl.mount();
  ASSERT_TRUE(write_all(*d, {"NEW.TXT"}, "n").ok());
  ASSERT_TRUE(write_all(*d, {"NEXT.TXT"}, "x").ok());
  ASSERT_TRUE(write_all(*d, {"YES.TXT"}, "y").ok());  // an existing name keeps its slot
  EXPECT_EQ(listing(*d, {}),
            (std::vector<std::string>{"ZED     TXT", "NEW     TXT", "YES     TXT", "NEXT    TXT"}));
}

TEST(FatDirectory, new_directory_has_dot_entries_and_its_own_listing) {
  Floppy fl;
  auto d = fl.mount();
  uint16_t stamp_time = 0x6000, stamp_date = 0x5A21;
  d->set_clock([&](uint16_t& t, uint16_t& dt) { t = stamp_time, dt = stamp_date; });
  ASSERT_TRUE(d->make_directory({"SUB"}).ok());
  ASSERT_TRUE(d->make_directory({"SUB", "INNER"}).ok());
  EXPECT_EQ(listing(*d, {"SUB"}),
            (std::vector<std::string>{".          ", "..         ", "INNER      "}));
  pc::DirEntry e;
  ASSERT_TRUE(d->stat({"SUB"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kDirectory);
  EXPECT_EQ(e.time, stamp_time);
  EXPECT_EQ(e.date, stamp_date);
  EXPECT_EQ(d->make_directory({"SUB"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(d->make_directory({"NONE", "X"}).error, pc::err::kPathNotFound);
  EXPECT_EQ(d->remove_directory({"SUB"}).error, pc::err::kAccessDenied);  // not empty
  ASSERT_TRUE(write_all(*d, {"SUB", "INNER", "F.TXT"}, "x").ok());
  EXPECT_EQ(d->remove_directory({"SUB", "INNER", "F.TXT"}).error, pc::err::kAccessDenied);
  EXPECT_EQ(d->open_directory({"SUB", "INNER", "F.TXT"}, *std::make_unique<uint32_t>()).error,
            pc::err::kPathNotFound);
}

TEST(FatDirectory, subdirectory_grows_by_zeroed_clusters_and_root_is_fixed) {
  Floppy fl;
  // Garbage where the subdirectory's second cluster will come from.
  for (uint32_t c = 2; c < 40; ++c) fl.fill_cluster(c, 0x5A);
  auto d = fl.mount();
  ASSERT_TRUE(d->make_directory({"SUB"}).ok());
  for (int i = 0; i < 40; ++i) {  // 16 entries a cluster: three clusters
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->create_file({"SUB", "F" + std::to_string(i)}, 0, "", f).ok()) << i;
    f->close();
  }
  EXPECT_EQ(listing(*d, {"SUB"}).size(), 42u);
  int made = 0;
  for (;; ++made) {
    std::unique_ptr<pc::File> f;
    Status st = d->create_file({"R" + std::to_string(made)}, 0, "", f);
    if (!st.ok()) {
      EXPECT_EQ(st.error, pc::err::kAccessDenied);
      break;
    }
  }
  EXPECT_EQ(made, 223);  // 224 entries, SUB holds one
}

TEST(FatFile, writes_reads_seeks_truncates_and_extends_with_zeros) {
  Floppy fl;
  auto d = fl.mount();
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
  uint32_t done = 0;
  const std::string first(1300, 'a');
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(first.data()), first.size(), done).ok());
  f->set_position(2000);  // past the end: the gap reads as zeros
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("end"), 3, done).ok());
  EXPECT_EQ(f->size(), 2003u);
  f->set_position(700);
  ASSERT_TRUE(f->write(nullptr, 0, done).ok());  // truncate at the position
  EXPECT_EQ(f->size(), 700u);
  f->set_position(1100);
  ASSERT_TRUE(f->write(nullptr, 0, done).ok());  // and extend
  ASSERT_TRUE(f->close().ok());
  std::string got;
  ASSERT_TRUE(read_all(*d, {"A.BIN"}, got).ok());
  EXPECT_EQ(got, std::string(700, 'a') + std::string(400, '\0'));
  pc::FreeSpace fs;
  ASSERT_TRUE(d->free_space(fs).ok());
  EXPECT_EQ(fs.free_clusters, fs.total_clusters - 3);

  // Create truncates and gives the clusters back.
  ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
  ASSERT_TRUE(f->close().ok());
  ASSERT_TRUE(d->free_space(fs).ok());
  EXPECT_EQ(fs.free_clusters, fs.total_clusters);
}

TEST(FatFile, handles_of_one_file_share_it_and_an_open_file_is_not_removed) {
  Floppy fl;
  auto d = fl.mount();
  std::unique_ptr<pc::File> w, r;
  ASSERT_TRUE(d->create_file({"S.TXT"}, 0, "", w).ok());
  ASSERT_TRUE(d->open_file({"S.TXT"}, 0, r).ok());
  uint32_t done = 0;
  ASSERT_TRUE(w->write(reinterpret_cast<const uint8_t*>("shared"), 6, done).ok());
  EXPECT_EQ(r->size(), 6u);
  EXPECT_EQ(d->remove_file({"S.TXT"}).error, pc::err::kAccessDenied);
  uint8_t buf[8];
  EXPECT_EQ(r->write(buf, 1, done).error, pc::err::kAccessDenied);  // opened for reading
  ASSERT_TRUE(d->rename({"S.TXT"}, {"T.TXT"}).ok());
  ASSERT_TRUE(w->write(reinterpret_cast<const uint8_t*>("!"), 1, done).ok());
  ASSERT_TRUE(w->close().ok());
  ASSERT_TRUE(r->close().ok());
  std::string got;
  ASSERT_TRUE(read_all(*d, {"T.TXT"}, got).ok());
  EXPECT_EQ(got, "shared!");
  EXPECT_TRUE(d->remove_file({"T.TXT"}).ok());
}

TEST(FatFile, close_stamps_a_written_file_unless_its_time_was_set) {
  Floppy fl;
  auto d = fl.mount();
  d->set_clock([](uint16_t& t, uint16_t& dt) { t = 0x1234, dt = 0x4321; });
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(d->create_file({"T.TXT"}, 0, "", f).ok());
  uint32_t done = 0;
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("x"), 1, done).ok());
  ASSERT_TRUE(f->set_time(0x0800, 0x2021).ok());
  ASSERT_TRUE(f->close().ok());
  pc::DirEntry e;
  ASSERT_TRUE(d->stat({"T.TXT"}, e).ok());
  EXPECT_EQ(e.time, 0x0800);
  EXPECT_EQ(e.date, 0x2021);
  EXPECT_EQ(e.attr, pc::attr::kArchive);
  ASSERT_TRUE(d->open_file({"T.TXT"}, 2, f).ok());
  ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("y"), 1, done).ok());
  ASSERT_TRUE(f->close().ok());
  ASSERT_TRUE(d->stat({"T.TXT"}, e).ok());
  EXPECT_EQ(e.time, 0x1234);
  EXPECT_EQ(e.date, 0x4321);
}

TEST(FatFile, read_only_files_refuse_writing_and_removal) {
  Floppy fl;
  auto d = fl.mount();
  ASSERT_TRUE(write_all(*d, {"R.TXT"}, "r").ok());
  ASSERT_TRUE(d->set_attributes({"R.TXT"}, pc::attr::kReadOnly | pc::attr::kHidden).ok());
  std::unique_ptr<pc::File> f;
  EXPECT_EQ(d->open_file({"R.TXT"}, 1, f).error, pc::err::kAccessDenied);
  EXPECT_EQ(d->create_file({"R.TXT"}, 0, "", f).error, pc::err::kAccessDenied);
  EXPECT_EQ(d->remove_file({"R.TXT"}).error, pc::err::kAccessDenied);
  EXPECT_TRUE(d->open_file({"R.TXT"}, 0, f).ok());
  EXPECT_EQ(d->set_attributes({"R.TXT"}, pc::attr::kVolume).error, pc::err::kAccessDenied);
  EXPECT_EQ(d->set_attributes({"R.TXT"}, pc::attr::kDirectory).error, pc::err::kAccessDenied);
  pc::DirEntry e;
  ASSERT_TRUE(d->stat({"R.TXT"}, e).ok());
  EXPECT_EQ(e.attr, pc::attr::kReadOnly | pc::attr::kHidden);
}

// A file A.BIN of three clusters (2, 3, 4) whose chain or entry is then damaged. A damaged
// chain fails the read as the critical error "sector not found", as a sector that cannot be read
// does, so that whoever copies the file is told and stops; an impossible entry is refused with
// the damaged volume's DOS error.
struct Damage {
  const char* what;
  std::function<void(Floppy&)> apply;
  bool chain;
};

const Damage kDamages[] = {
    {"chain loops", [](Floppy& f) { f.set_fat(4, 2); }, true},
    {"chain leaves the volume", [](Floppy& f) { f.set_fat(3, 3000); }, true},
    {"chain runs into a free cluster", [](Floppy& f) { f.set_fat(3, 0); }, true},
    {"chain runs into a bad cluster", [](Floppy& f) { f.set_fat(3, 0xFF7); }, true},
    {"chain shorter than the size", [](Floppy& f) { f.set_fat(3, 0xFFF); }, true},
    {"start cluster outside the volume",
     [](Floppy& f) { pc::store16(f.entry(kRootSector, 0) + pc::dirent::kCluster, 4000); }, false},
    {"start cluster 1",
     [](Floppy& f) { pc::store16(f.entry(kRootSector, 0) + pc::dirent::kCluster, 1); }, false},
    {"no start cluster with a size",
     [](Floppy& f) { pc::store16(f.entry(kRootSector, 0) + pc::dirent::kCluster, 0); }, false},
    {"size larger than the volume",
     [](Floppy& f) { pc::store32(f.entry(kRootSector, 0) + pc::dirent::kSize, 0xFFFFFFF0u); },
     false},
};

class FatDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FatDamage, fails_the_read_and_leaves_the_drive_usable) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "A       BIN", 0, 2, 1536);
  fl.set_fat(2, 3), fl.set_fat(3, 4), fl.set_fat(4, 0xFFF);
  GetParam().apply(fl);
  auto d = fl.mount();
  std::string got;
  Status st = read_all(*d, {"A.BIN"}, got);
  if (GetParam().chain) {
    EXPECT_TRUE(st.is_critical()) << GetParam().what;
    EXPECT_EQ(st.critical, pc::crit::kSectorNotFound);
    EXPECT_FALSE(st.write);
  } else {
    EXPECT_EQ(st.error, pc::kDamagedVolumeError) << GetParam().what;
    EXPECT_FALSE(st.is_critical());
  }
  // Appending fails with a DOS error; removing it frees what can be followed, and ends.
  std::unique_ptr<pc::File> f;
  if (d->open_file({"A.BIN"}, 2, f).ok()) {
    f->set_position(f->size());
    uint32_t done = 0;
    EXPECT_FALSE(f->write(reinterpret_cast<const uint8_t*>("x"), 1, done).ok());
    f->close();
  }
  f.reset();
  d->remove_file({"A.BIN"});
  ASSERT_TRUE(write_all(*d, {"B.BIN"}, std::string(5000, 'b')).ok());
  ASSERT_TRUE(read_all(*d, {"B.BIN"}, got).ok());
  EXPECT_EQ(got, std::string(5000, 'b'));
}

INSTANTIATE_TEST_SUITE_P(Chains, FatDamage, ::testing::ValuesIn(kDamages));

TEST(FatDamageDirectory, looping_or_broken_directories_end_with_an_error) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "LOOP       ", pc::attr::kDirectory, 2, 0);
  fl.put(fl.entry(kRootSector, 1), "OUTSIDE    ", pc::attr::kDirectory, 3500, 0);
  fl.put(fl.entry(kRootSector, 2), "FREE       ", pc::attr::kDirectory, 5, 0);
  fl.set_fat(2, 3), fl.set_fat(3, 2);  // every slot used, and the chain comes back
  fl.fill_cluster(2, 'X'), fl.fill_cluster(3, 'Y');
  auto d = fl.mount();
  uint32_t key = 0;
  ASSERT_TRUE(d->open_directory({"LOOP"}, key).ok());
  pc::DirEntry e;
  uint32_t i = 0;
  EXPECT_EQ(d->read_directory(key, i, e).error, pc::kDamagedVolumeError);
  EXPECT_EQ(d->stat({"LOOP", "X"}, e).error, pc::kDamagedVolumeError);
  EXPECT_EQ(d->make_directory({"LOOP", "NEW"}).error, pc::kDamagedVolumeError);
  EXPECT_EQ(d->open_directory({"OUTSIDE"}, key).error, pc::kDamagedVolumeError);
  ASSERT_TRUE(d->open_directory({"FREE"}, key).ok());
  EXPECT_EQ(d->read_directory(key, i = 0, e).error, pc::kDamagedVolumeError);
}

TEST(FatMedium, truncated_image_gives_the_general_disk_error_where_sectors_are_missing) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "FAR     BIN", 0, 2000, 512);
  fl.set_fat(2000, 0xFFF);
  fl.img.resize(1000 * 512);  // sectors from 1000 on are missing
  auto d = fl.mount();
  ASSERT_TRUE(d);
  std::string got;
  Status st = read_all(*d, {"FAR.BIN"}, got);
  ASSERT_TRUE(st.is_critical());
  EXPECT_EQ(st.critical, pc::crit::kSectorNotFound);
  std::vector<uint8_t> buf(512);
  EXPECT_TRUE(d->read_sectors(999, 1, buf.data()).ok());
  EXPECT_EQ(d->read_sectors(1000, 1, buf.data()).critical, pc::crit::kSectorNotFound);
  EXPECT_EQ(d->read_sectors(kSectors, 1, buf.data()).critical, pc::crit::kSectorNotFound);
}

TEST(FatMedium, faults_give_the_critical_codes_of_a_pc) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "A       TXT", 0, 2, 3);
  fl.set_fat(2, 0xFFF);
  std::memcpy(fl.img.data() + kDataSector * 512, "abc", 3);
  auto protect = fl.mount({true, false, {}});
  std::string got;
  EXPECT_TRUE(read_all(*protect, {"A.TXT"}, got).ok());
  Status st = write_all(*protect, {"B.TXT"}, "b");
  EXPECT_EQ(st.critical, pc::crit::kWriteProtect);
  EXPECT_TRUE(st.write);
  EXPECT_EQ(protect->make_directory({"D"}).critical, pc::crit::kWriteProtect);
  EXPECT_EQ(protect->remove_file({"A.TXT"}).critical, pc::crit::kWriteProtect);
  EXPECT_EQ(fl.mount({}, false)->remove_file({"A.TXT"}).critical, pc::crit::kWriteProtect);

  auto absent = fl.mount({false, true, {}});
  uint32_t key = 0;
  EXPECT_EQ(absent->open_directory({}, key).critical, pc::crit::kNotReady);
  pc::DiskGeometry g;
  EXPECT_EQ(absent->geometry(g).critical, pc::crit::kNotReady);

  auto bad = fl.mount({false, false, {{kDataSector, kDataSector}}});
  st = read_all(*bad, {"A.TXT"}, got);
  ASSERT_TRUE(st.is_critical());
  EXPECT_NE(st.critical, pc::crit::kWriteProtect);
  EXPECT_NE(st.critical, pc::crit::kNotReady);
  std::vector<uint8_t> buf(512 * 2);
  EXPECT_TRUE(bad->read_sectors(kDataSector - 2, 2, buf.data()).ok());
  EXPECT_TRUE(bad->read_sectors(kDataSector - 1, 2, buf.data()).is_critical());
}

// A write goes out as one transfer of the sector it begins in (changed in the cache), its whole
// sectors and the sector it ends in; when that transfer fails, the cache gives back what the
// medium holds, not the bytes that never reached it.
TEST(FatMedium, failed_write_leaves_the_file_and_its_sectors_as_they_were) {
  Floppy fl;
  fl.put(fl.entry(kRootSector, 0), "A       BIN", 0, 2, 300);
  fl.set_fat(2, 0xFFF);
  std::memset(fl.img.data() + kDataSector * 512, 'x', 300);
  // The file's next cluster, 3, lies on a bad sector; so does the one after it.
  auto d = fl.mount({false, false, {{kDataSector + 1, kDataSector + 2}}});
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(d->open_file({"A.BIN"}, 2, f).ok());
  f->set_position(300);
  const std::string more(600, 'y');
  uint32_t done = 0;
  Status st = f->write(reinterpret_cast<const uint8_t*>(more.data()), more.size(), done);
  EXPECT_EQ(st.critical, pc::crit::kWriteFault);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(f->size(), 300u);
  EXPECT_TRUE(f->close().ok());
  std::string got;
  ASSERT_TRUE(read_all(*d, {"A.BIN"}, got).ok());
  EXPECT_EQ(got, std::string(300, 'x'));
  std::vector<uint8_t> sector(512);
  ASSERT_TRUE(d->read_sectors(kDataSector, 1, sector.data()).ok());
  EXPECT_EQ(std::string(sector.begin() + 300, sector.end()), std::string(212, '\0'));
}

TEST(FatMedium, geometry_is_the_boot_sectors) {
  Floppy fl;
  auto d = fl.mount();
  pc::DiskGeometry g;
  ASSERT_TRUE(d->geometry(g).ok());
  EXPECT_EQ(g.bytes_per_sector, 512);
  EXPECT_EQ(g.sectors_per_cluster, 1);
  EXPECT_EQ(g.reserved_sectors, 1);
  EXPECT_EQ(g.fat_count, 2);
  EXPECT_EQ(g.root_entries, 224);
  EXPECT_EQ(g.total_sectors, kSectors);
  EXPECT_EQ(g.sectors_per_fat, kFatSectors);
  EXPECT_EQ(g.media, 0xF0);
  EXPECT_EQ(g.first_root_sector, kRootSector);
  EXPECT_EQ(g.first_data_sector, kDataSector);
  EXPECT_EQ(g.cluster_count, kSectors - kDataSector);
  // What DOS writes is in the sectors at once: the entry, and both FAT copies.
  ASSERT_TRUE(write_all(*d, {"NEW.TXT"}, "z").ok());
  std::vector<uint8_t> s(512);
  ASSERT_TRUE(d->read_sectors(kRootSector, 1, s.data()).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data()), 11), "NEW     TXT");
  for (uint32_t fat : {kFatSector, kFatSector + kFatSectors}) {
    ASSERT_TRUE(d->read_sectors(fat, 1, s.data()).ok());
    EXPECT_EQ(pc::load16(s.data() + 3) & 0xFFF, 0xFFF) << fat;  // cluster 2 ends its chain
  }
}

// Cluster 341's FAT12 entry is bytes 511 and 512 of the FAT: its two halves lie in two
// sectors, and both copies of the FAT get both.
TEST(FatTable, twelve_bit_entry_across_a_sector_boundary_keeps_its_neighbours) {
  Floppy fl;
  fl.set_fat(340, 0x123);
  fl.set_fat(342, 0x456);
  std::string error;
  auto vol = pc::mount_store(std::make_unique<pc::MemoryImage>(fl.img), {}, error);
  ASSERT_TRUE(vol);
  ASSERT_TRUE(vol->fat_set(341, 0xABC).ok());
  ASSERT_TRUE(vol->commit().ok());
  uint32_t v = 0;
  for (uint32_t n : {340u, 341u, 342u}) {
    ASSERT_TRUE(vol->fat_get(n, v).ok());
    EXPECT_EQ(v, n == 340 ? 0x123u : n == 341 ? 0xABCu : 0x456u) << n;
  }
  std::vector<uint8_t> s(1024);
  for (uint32_t fat : {kFatSector, kFatSector + kFatSectors}) {
    ASSERT_TRUE(vol->read_sectors(fat, 2, s.data()).ok());
    EXPECT_EQ(s[511] >> 4, 0xC) << fat;  // low nibble of an odd entry: high half of byte 511
    EXPECT_EQ(s[512], 0xAB) << fat;
    EXPECT_EQ(s[511] & 0x0F, 0x1) << fat;  // cluster 340's top nibble stays
  }
}

// --- What a file being written holds back ----------------------------------------------------

// A floppy whose image bytes the test keeps (writes counted, and cut off on demand), and what a
// fresh mount of those bytes finds: the image as another program would see it now.
struct HeldFloppy {
  Floppy fl;
  testing_support::KilledStore* store = nullptr;
  std::shared_ptr<pc::FatDrive> mount(pc::MediumFaults f = {}) {
    auto s = std::make_unique<testing_support::KilledStore>(fl.img, -1);
    store = s.get();
    std::string error;
    auto vol = pc::mount_store(std::move(s), f, error);
    EXPECT_TRUE(vol) << error;
    return vol ? std::make_shared<pc::FatDrive>(vol) : nullptr;
  }
  // The file's bytes on the image; "(none)" when it has no entry there.
  std::string on_image(const pc::DosPath& p) {
    std::string got;
    Status st = Floppy{img_copy()}.mount()->stat(p, *std::make_unique<pc::DirEntry>());
    if (st.error == pc::err::kFileNotFound) return "(none)";
    EXPECT_TRUE(read_all(*Floppy{img_copy()}.mount(), p, got).ok());
    return got;
  }
  uint16_t free_on_image() {
    pc::FreeSpace fs;
    EXPECT_TRUE(Floppy{img_copy()}.mount()->free_space(fs).ok());
    return fs.free_clusters;
  }
  std::vector<uint8_t> img_copy() const { return fl.img; }
};

Status write_in_chunks(pc::File& f, const std::string& data, uint32_t chunk, uint32_t& written) {
  written = 0;
  for (size_t at = 0; at < data.size(); at += chunk) {
    uint32_t done = 0;
    const uint32_t n = uint32_t(std::min<size_t>(chunk, data.size() - at));
    Status st = f.write(reinterpret_cast<const uint8_t*>(data.data() + at), n, done);
    written += done;
    if (!st.ok() || done < n) return st;
  }
  return Status::success();
}

std::string bytes_pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + size_t(seed) * 17 + i / 509) & 0xFF);
  return s;
}

// The points where DOS writes what a file holds back, for a file A.BIN that holds `data`.
struct Point {
  const char* what;
  std::function<void(pc::FatDrive&, pc::File&)> run;
};
std::vector<Point> flush_points(const std::string& data) {
  return {
      {"close", [](pc::FatDrive&, pc::File& f) { EXPECT_TRUE(f.close().ok()); }},
      {"flush", [](pc::FatDrive& d, pc::File&) { EXPECT_TRUE(d.flush().ok()); }},
      {"another call on the volume",
       [](pc::FatDrive& d, pc::File&) {
         pc::DirEntry e;
         EXPECT_EQ(d.stat({"OTHER.TXT"}, e).error, pc::err::kFileNotFound);
       }},
      {"a search",
       [](pc::FatDrive& d, pc::File&) {
         EXPECT_EQ(listing(d, {}), std::vector<std::string>{"A       BIN"});
       }},
      {"a second handle's read",
       [data](pc::FatDrive& d, pc::File&) {
         std::string got;
         EXPECT_TRUE(read_all(d, {"A.BIN"}, got).ok());
         EXPECT_TRUE(got == data);
       }},
  };
}

// While a file is written, everything on the volume sees it as written so far; each point where
// DOS writes its buffers puts it on the image whole, with every FAT sector it needs.
TEST(FatHeld, a_file_being_written_is_seen_through_the_volume_and_reaches_the_image_at_each_flush) {
  const std::string data = bytes_pattern(3000, 1);
  for (const Point& point : flush_points(data)) {
    SCOPED_TRACE(point.what);
    HeldFloppy h;
    auto d = h.mount();
    const uint16_t free_before = h.free_on_image();
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
    uint32_t written = 0;
    ASSERT_TRUE(write_in_chunks(*f, data, 700, written).ok());
    EXPECT_EQ(f->size(), data.size());
    pc::DirEntry e;
    ASSERT_TRUE(d->stat({"A.BIN"}, e).ok());
    EXPECT_EQ(e.size, data.size());
    point.run(*d, *f);
    EXPECT_TRUE(h.on_image({"A.BIN"}) == data);
    EXPECT_EQ(h.free_on_image(), free_before - 6);
    f->close();
  }
}

// A write that fails, or a disk that fills, in the middle of a long file keeps every byte the
// file's earlier writes reported, on the image too, and the clusters of the write that failed
// are free again.
TEST(FatHeld, a_long_write_cut_short_keeps_what_the_earlier_writes_wrote) {
  struct Case {
    const char* what;
    pc::MediumFaults faults;
    size_t size;   // bytes the test tries to write, in chunks of 4000
    size_t kept;   // bytes the file must hold
    int critical;  // of the write that stops, -1 for a short count
  };
  const uint32_t total = kSectors - kDataSector;  // clusters of the floppy
  const Case cases[] = {
      // Cluster 20 (the file's bytes 9216 to 9727) lies on a bad sector: the third chunk fails.
      {"bad sector",
       {false, false, {{kDataSector + 18, kDataSector + 18}}},
       20000,
       8000,
       pc::crit::kWriteFault},
      {"disk full", {}, size_t(total) * 512 + 3000, size_t(total) * 512, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldFloppy h;
    auto d = h.mount(c.faults);
    const std::string data = bytes_pattern(c.size, 2);
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->create_file({"LONG.BIN"}, 0, "", f).ok());
    uint32_t written = 0;
    Status st = write_in_chunks(*f, data, 4000, written);
    EXPECT_EQ(st.critical, c.critical);
    EXPECT_EQ(written, c.kept);
    EXPECT_EQ(f->size(), c.kept);
    ASSERT_TRUE(f->close().ok());
    EXPECT_TRUE(h.on_image({"LONG.BIN"}) == data.substr(0, c.kept));
    EXPECT_EQ(h.free_on_image(), total - (c.kept + 511) / 512);
  }
}

// Nothing is held back: a write whose data or commit cannot be written is the critical error of
// that write, and the image is as the write found it (the file as its earlier writes left it,
// every other file whole), however many of the write's own writes reached it. Here the store
// takes `reached` writes and then none (as a dying process), so the write cannot roll itself
// back; the next call on the volume does.
TEST(FatHeld, a_write_that_fails_leaves_the_image_as_the_write_found_it) {
  const std::string data = bytes_pattern(3000, 3);
  // The third write: the data (one write), FAT copy 1, FAT copy 2, the entry.
  for (int reached = 0; reached < 4; ++reached) {
    SCOPED_TRACE(reached);
    HeldFloppy h;
    auto d = h.mount();
    ASSERT_TRUE(write_all(*d, {"OLD.TXT"}, "old").ok());
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->create_file({"NEW.BIN"}, 0, "", f).ok());
    uint32_t written = 0;
    ASSERT_TRUE(write_in_chunks(*f, data.substr(0, 2000), 1000, written).ok());
    EXPECT_TRUE(h.on_image({"NEW.BIN"}) == data.substr(0, 2000));
    const uint16_t free_before = h.free_on_image();
    h.store->set_budget(reached);
    uint32_t done = 0;
    Status st = f->write(reinterpret_cast<const uint8_t*>(data.data() + 2000), 1000, done);
    EXPECT_EQ(st.critical, pc::crit::kWriteFault);
    EXPECT_TRUE(st.write);
    EXPECT_EQ(done, 0u);
    h.store->set_budget(-1);
    pc::DirEntry e;
    EXPECT_TRUE(d->stat({"OLD.TXT"}, e).ok());
    EXPECT_EQ(f->size(), 2000u);
    EXPECT_TRUE(h.on_image({"NEW.BIN"}) == data.substr(0, 2000));
    EXPECT_EQ(h.on_image({"OLD.TXT"}), "old");
    EXPECT_EQ(h.free_on_image(), free_before);
    // The file goes on from where it stands.
    ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>(data.data() + 2000), 1000, done).ok());
    EXPECT_TRUE(f->close().ok());
    EXPECT_TRUE(h.on_image({"NEW.BIN"}) == data);
  }
}

// A new file's entry and a date set wait for the file's next call, which writes them with its
// own changes; every other call, a flush and the close write them first. Until then the image
// is as before them: no entry, the old date.
TEST(FatHeld, a_create_and_a_date_set_reach_the_image_with_the_next_call) {
  const std::string data = bytes_pattern(3000, 4);
  auto date_on_image = [](HeldFloppy& h) {
    pc::DirEntry e;
    EXPECT_TRUE(Floppy{h.img_copy()}.mount()->stat({"A.BIN"}, e).ok());
    return e.date;
  };
  const std::vector<Point> empty = flush_points(""), with_data = flush_points(data);
  for (size_t i = 0; i < empty.size(); ++i) {
    SCOPED_TRACE(empty[i].what);
    {
      HeldFloppy h;
      auto d = h.mount();
      std::unique_ptr<pc::File> f;
      ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
      EXPECT_EQ(h.on_image({"A.BIN"}), "(none)");
      empty[i].run(*d, *f);
      EXPECT_EQ(h.on_image({"A.BIN"}), "");
      f->close();
    }
    HeldFloppy h;
    auto d = h.mount();
    d->set_clock([](uint16_t& time, uint16_t& date) { time = 0x1000, date = 0x3021; });
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
    uint32_t written = 0;
    ASSERT_TRUE(write_in_chunks(*f, data, 3000, written).ok());
    EXPECT_TRUE(h.on_image({"A.BIN"}) == data);
    ASSERT_TRUE(f->set_time(0x2000, 0x2C21).ok());
    EXPECT_EQ(date_on_image(h), 0x3021);
    with_data[i].run(*d, *f);
    EXPECT_EQ(date_on_image(h), 0x2C21);
    f->close();
    EXPECT_EQ(date_on_image(h), 0x2C21);
  }
}

// A first write that fails takes the held create with it; the file is then made on its own, and
// stays open: it is on the image, empty, and takes the writes that follow.
TEST(FatHeld, a_first_write_that_fails_leaves_the_new_file_made_and_open) {
  HeldFloppy h;
  // The first free cluster (2) cannot be written.
  auto d = h.mount({false, false, {{kDataSector, kDataSector}}});
  std::unique_ptr<pc::File> f;
  ASSERT_TRUE(d->create_file({"A.BIN"}, 0, "", f).ok());
  uint32_t done = 0;
  const std::string data = bytes_pattern(3000, 5);
  Status st = f->write(reinterpret_cast<const uint8_t*>(data.data()), 3000, done);
  EXPECT_EQ(st.critical, pc::crit::kWriteFault);
  EXPECT_EQ(h.on_image({"A.BIN"}), "");
  EXPECT_EQ(f->size(), 0u);
  EXPECT_TRUE(f->close().ok());
  EXPECT_EQ(h.on_image({"A.BIN"}), "");
  EXPECT_TRUE(d->remove_file({"A.BIN"}).ok());
  EXPECT_EQ(h.on_image({"A.BIN"}), "(none)");
}

// --- The name index ----------------------------------------------------------------------------

// After every change of a directory, the drive that keeps its name index up to date finds each
// name where a drive mounted afresh on the same image, which walks the directory once, finds
// it (the same entry, or none).
TEST(FatNameIndex, finds_every_name_where_a_fresh_walk_of_the_directory_does) {
  HeldFloppy h;
  h.fl.put(h.fl.entry(kRootSector, 0), "readme  txt", 0, 0, 0);  // stored in lower case
  h.fl.put(h.fl.entry(kRootSector, 1), "DUP     TXT", 0, 0, 0);
  h.fl.put(h.fl.entry(kRootSector, 2), "\xE5GONE   TXT", 0, 0, 0);
  h.fl.put(h.fl.entry(kRootSector, 3), "DUP     TXT", 0, 0, 0);  // damaged: the name twice
  // Slot 4 is the end mark; a stale entry lies after it, seen once the end mark is taken.
  h.fl.put(h.fl.entry(kRootSector, 5), "GHOST   TXT", 0, 0, 0);
  auto d = h.mount();
  const std::vector<pc::DosPath> names = {
      {"README.TXT"}, {"DUP.TXT"}, {"GONE.TXT"},     {"GHOST.TXT"},    {"A.TXT"},       {"B.TXT"},
      {"C.TXT"},      {"SUB"},     {"SUB", "X.TXT"}, {"SUB", "Y.TXT"}, {"NEW", "X.TXT"}};
  struct Step {
    const char* what;
    std::function<Status(pc::FatDrive&)> run;
  };
  const Step steps[] = {
      {"create into a deleted slot", [](pc::FatDrive& d) { return write_all(d, {"A.TXT"}, "a"); }},
      {"create onto the end mark", [](pc::FatDrive& d) { return write_all(d, {"B.TXT"}, "b"); }},
      {"remove the first of two names", [](pc::FatDrive& d) { return d.remove_file({"DUP.TXT"}); }},
      {"rename in the directory", [](pc::FatDrive& d) { return d.rename({"A.TXT"}, {"C.TXT"}); }},
      {"create the old name again", [](pc::FatDrive& d) { return write_all(d, {"A.TXT"}, "a2"); }},
      {"make a directory", [](pc::FatDrive& d) { return d.make_directory({"SUB"}); }},
      {"move into it",
       [](pc::FatDrive& d) {
         return d.rename({"C.TXT"}, {"SUB", "X.TXT"});
       }},
      {"create in it",
       [](pc::FatDrive& d) {
         return write_all(d, {"SUB", "Y.TXT"}, "y");
       }},
      {"empty and remove it",
       [](pc::FatDrive& d) {
         Status st = d.remove_file({"SUB", "X.TXT"});
         if (st.ok()) st = d.remove_file({"SUB", "Y.TXT"});
         return st.ok() ? d.remove_directory({"SUB"}) : st;
       }},
      {"a new directory on its cluster", [](pc::FatDrive& d) { return d.make_directory({"NEW"}); }},
      {"remove the stale entry", [](pc::FatDrive& d) { return d.remove_file({"GHOST.TXT"}); }},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.run(*d).ok()) << step.what;
    auto fresh = Floppy{h.img_copy()}.mount();
    for (const pc::DosPath& p : names) {
      pc::FileIdentity kept, walked;
      const Status a = d->identify(p, kept), b = fresh->identify(p, walked);
      EXPECT_EQ(a.error, b.error) << step.what << ": " << p.back();
      EXPECT_EQ(kept.object, walked.object) << step.what << ": " << p.back();
      EXPECT_EQ(kept.slot, walked.slot) << step.what << ": " << p.back();
    }
  }
  EXPECT_EQ(listing(*d, {}), (std::vector<std::string>{"readme  txt", "A       TXT", "NEW        ",
                                                       "DUP     TXT", "B       TXT"}));
}

}  // namespace

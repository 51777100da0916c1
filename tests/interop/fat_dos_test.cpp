// DOS's file services on disk-image drives, checked with mtools and fsck.fat.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

#include "fat_tools.h"
#include "pc/base/bytes.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/image/image_drive.h"
#include "support/test_machine.h"

namespace {

using fattest::mtools;
using fattest::pattern;
using fattest::quote;
using fattest::run;
namespace err = pc::err;
namespace attr = pc::attr;

// Where DOS leaves each search result; the tests read the found name from this place in the
// machine's memory.
constexpr pc::FarPtr kDta{0x2000, 0};

// A machine with a 720 KB FAT12 image as A:, filled by mtools before it is mounted. The tests
// change it through DOS and then read the same image file with mtools and fsck.fat while the
// machine is still running, so what DOS has finished must already be in the file.
class DosOnImage : public testing::Test {
 protected:
  void SetUp() override {
    img_ = t_.file("a.img");
    // The root directory gets just 32 entries, few enough for a test to fill; the volume label
    // takes one of them.
    ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 -r 32 -n DOSIMG " +
                  quote(img_) + " 720"),
              0);
    fattest::write_host(t_.file("Long File Name.txt"), pattern(3000, 1));
    fattest::write_host(t_.file("lower.txt"), "lower\r\n");
    // UTIL is made before the two files are copied in, which gives it the earlier slot that the
    // search test expects.
    ASSERT_EQ(run(mtools("mmd ::/DOS ::/DOS/UTIL", img_)), 0);
    ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("Long File Name.txt")) + " " +
                             quote(t_.file("lower.txt")) + " ::/DOS/",
                         img_)),
              0);
    ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("lower.txt")) + " ::/HIDDEN.TXT", img_)), 0);
    ASSERT_EQ(run(mtools("mattrib +h ::/HIDDEN.TXT", img_)), 0);
    std::string why;
    auto drive = pc::make_image_drive({img_}, {}, why);
    ASSERT_TRUE(drive) << why;
    m_ = test::make_machine({}, {{'A', drive}});
    dos().set_dta(kDta);
  }
  pc::Dos& dos() { return m_->dos(); }
  // Collects names until a search call returns an error. The normal end and a failed first search
  // look alike here: both just end the list.
  std::vector<std::string> find_all(const char* pattern, uint8_t attributes) {
    std::vector<std::string> names;
    for (uint16_t e = dos().find_first(pattern, attributes); e == 0; e = dos().find_next())
      names.emplace_back(reinterpret_cast<const char*>(m_->memory().at(kDta) + pc::dta::kName));
    return names;
  }
  std::string mcopy_out(const std::string& path) {
    const std::string out = t_.file("out.bin");
    // Without this a failed copy could pass off the bytes of an earlier call as its own, since the
    // exit status of mcopy isn't looked at.
    std::remove(out.c_str());
    run(mtools("mcopy -n ::/" + path + " " + quote(out), img_));
    return fattest::read_host(out);
  }
  void expect_clean() {
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img_, &report)) << report;
  }

  // Declared first and so destroyed last: the machine and its drive are gone before the directory
  // object that holds their image.
  fattest::TempDir t_;
  std::string img_;
  std::unique_ptr<pc::Machine> m_;
};

TEST_F(DosOnImage, searches_list_the_image_in_slot_order_with_dos_attribute_rules) {
  EXPECT_EQ(find_all("A:\\DOS\\*.*", attr::kDirectory),
            (std::vector<std::string>{".", "..", "UTIL", "LONGFI~1.TXT", "LOWER.TXT"}));
  // The root holds just a directory, a hidden file and the label, and none of them matches a
  // search without attributes.
  EXPECT_EQ(find_all("A:\\*.*", 0), (std::vector<std::string>{}));
  // The hidden and directory bits add such entries to the ordinary ones, but the label stays out.
  EXPECT_EQ(find_all("A:\\*.*", attr::kHidden | attr::kDirectory),
            (std::vector<std::string>{"DOS", "HIDDEN.TXT"}));
  // The volume bit alone turns the search into one for the label.
  EXPECT_EQ(find_all("A:\\*.*", attr::kVolume), (std::vector<std::string>{"DOSIMG"}));
}

TEST_F(DosOnImage, files_written_through_dos_are_read_back_by_mtools) {
  uint16_t h = 0, done = 0;
  const std::string data = pattern(50000, 2);
  ASSERT_EQ(dos().create("A:\\DOS\\UTIL\\DATA.BIN", 0, h), 0);
  for (size_t at = 0; at < data.size(); at += 10000) {
    ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>(data.data() + at), 10000, done), 0);
    EXPECT_EQ(done, 10000);
  }
  uint32_t pos = 0;
  // Method 0 counts from the start of the file, so the four bytes land inside it and its length
  // stays at 50000.
  ASSERT_EQ(dos().seek(h, 0, 100, pos), 0);
  ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>("HERE"), 4, done), 0);
  // Set after the last write, so the close that follows must keep this time and not stamp its own.
  ASSERT_EQ(dos().set_file_time(h, 0x5000, 0x2A21), 0);
  ASSERT_EQ(dos().close(h), 0);
  std::string expected = data;
  expected.replace(100, 4, "HERE");
  EXPECT_EQ(mcopy_out("DOS/UTIL/DATA.BIN"), expected);
  ASSERT_EQ(dos().open("A:\\DOS\\UTIL\\DATA.BIN", 0, h), 0);
  uint16_t time = 0, date = 0;
  ASSERT_EQ(dos().get_file_time(h, time, date), 0);
  EXPECT_EQ(time, 0x5000);
  EXPECT_EQ(date, 0x2A21);
  dos().close(h);

  // A rename across directories moves the file; the source is named by the alias of "Long File
  // Name.txt".
  ASSERT_EQ(dos().rename("A:\\DOS\\LONGFI~1.TXT", "A:\\DOS\\UTIL\\MOVED.TXT"), 0);
  ASSERT_EQ(dos().set_attributes("A:\\DOS\\UTIL\\MOVED.TXT", attr::kReadOnly), 0);
  // The read-only attribute set just before is what makes DOS refuse.
  EXPECT_EQ(dos().remove("A:\\DOS\\UTIL\\MOVED.TXT"), err::kAccessDenied);
  ASSERT_EQ(dos().remove("A:\\DOS\\LOWER.TXT"), 0);
  expect_clean();
  EXPECT_EQ(mcopy_out("DOS/UTIL/MOVED.TXT"), pattern(3000, 1));
  EXPECT_EQ(fattest::our_listing(*m_->dos().drive_at(0)), fattest::mdir_listing(img_));
}

TEST_F(DosOnImage, directories_full_root_full_disk_and_free_space_as_dos_has_them) {
  ASSERT_EQ(dos().make_directory("A:\\NEW"), 0);
  ASSERT_EQ(dos().change_directory("A:\\NEW"), 0);
  EXPECT_EQ(dos().remove_directory("A:\\NEW"), err::kCurrentDirectory);
  // Leaves NEW first, as the current directory can't be removed.
  ASSERT_EQ(dos().change_directory("A:\\"), 0);
  // Refused because DOS still holds UTIL and two files.
  EXPECT_EQ(dos().remove_directory("A:\\DOS"), err::kAccessDenied);
  ASSERT_EQ(dos().remove_directory("A:\\NEW"), 0);

  uint16_t h = 0, done = 0;
  int made = 0;
  // The increment runs after the refused create as well: 29 files leave `made` at 30, hence the
  // one taken off below.
  for (uint16_t e = 0; e == 0; ++made) {
    e = dos().create(("A:\\F" + std::to_string(made) + ".TXT").c_str(), 0, h);
    if (e == 0) {
      dos().close(h);
    } else {
      EXPECT_EQ(e, err::kAccessDenied);
    }
  }
  EXPECT_EQ(made - 1, 32 - 3);  // label, DOS and HIDDEN.TXT hold three entries

  // A full disk: the write count falls short, without an error.
  const std::string block = pattern(60000, 3);
  // In a subdirectory because the root has no entry left.
  ASSERT_EQ(dos().create("A:\\DOS\\FULL.BIN", 0, h), 0);
  uint32_t total = 0;
  for (;;) {
    ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>(block.data()), 60000, done), 0);
    total += done;
    // The short count is what ends the loop. The 720 KB image has room for at most twelve full
    // blocks of 60000 bytes.
    if (done < 60000) break;
  }
  ASSERT_EQ(dos().close(h), 0);
  pc::FreeSpace fs;
  ASSERT_EQ(dos().free_space(1, fs), 0);
  EXPECT_EQ(fs.free_clusters, 0);
  uint32_t used = 0, all = 0;
  // fsck.fat counts the clusters on its own, so the figures from DOS are checked against a second
  // source.
  ASSERT_TRUE(fattest::fsck_clusters(img_, used, all));
  EXPECT_EQ(fs.total_clusters, all);
  EXPECT_EQ(used, all);
  expect_clean();
  // The file must hold exactly what the write calls said they took, the last short one included.
  EXPECT_EQ(mcopy_out("DOS/FULL.BIN").size(), total);
}

// 7303h on both kinds of drive: an image's own counts, a host file system's true size (no 2 GB
// clamp), and DOS's refusals.
TEST(DosOnImages, extended_free_space_gives_every_drive_its_true_counts) {
  fattest::TempDir t, host;
  const std::string img = t.file("big.img");
  // FAT16 with 64 KB clusters: a volume of nearly 4 GB (a sparse file).
  ASSERT_EQ(
      run(fattest::tool("mkfs.fat") + " -C --invariant -F 16 -s 128 " + quote(img) + " 4000000"),
      0);
  std::string why;
  auto drive = pc::make_image_drive({img}, {}, why);
  ASSERT_TRUE(drive) << why;
  auto m = test::make_machine({}, {{'D', drive}, {'C', pc::make_host_drive(host.path)}});
  // Four bytes more than the record needs, to show below that the size field gives the record's
  // own length and not the buffer's.
  uint8_t rec[pc::ext_free::kBytes + 4];
  ASSERT_EQ(m->dos().extended_free_space("D:\\", rec, sizeof rec), 0);
  uint32_t used = 0, all = 0;
  ASSERT_TRUE(fattest::fsck_clusters(img, used, all));
  EXPECT_EQ(pc::load16(rec + pc::ext_free::kSize), pc::ext_free::kBytes);
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kSectorsPerCluster), 128u);
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kBytesPerSector), 512u);
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kTotalClusters), all);
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kFreeClusters), all - used);
  // Clusters times 128 sectors: the sectors of the data area, without the FATs and the root
  // directory.
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kTotalSectors), all * 128u);
  pc::FreeSpace classic;
  // Drives count from 1 for A: in this call, so 4 is D:.
  ASSERT_EQ(m->dos().free_space(4, classic), 0);
  EXPECT_EQ(classic.total_clusters, all);

  ASSERT_EQ(m->dos().extended_free_space("C:\\", rec, pc::ext_free::kBytes), 0);
  struct statvfs v {};
  ASSERT_EQ(statvfs(host.path.c_str(), &v), 0);
  // Widened before the multiplication, so that the sizes compared below are worked out in 64 bits.
  const uint64_t cluster = uint64_t(pc::load32(rec + pc::ext_free::kSectorsPerCluster)) *
                           pc::load32(rec + pc::ext_free::kBytesPerSector);
  const uint64_t total = uint64_t(v.f_blocks) * v.f_frsize;
  // The drive can report whole clusters only, so the host's total is rounded down first: 10000000
  // bytes in clusters of 32768 are 305 clusters, or 9994240 bytes.
  EXPECT_EQ(pc::load32(rec + pc::ext_free::kTotalClusters) * cluster, total / cluster * cluster);
  // Other programs may change the host's free space between the two calls, so it is checked just
  // against the total.
  EXPECT_LE(pc::load32(rec + pc::ext_free::kFreeClusters),
            pc::load32(rec + pc::ext_free::kTotalClusters));

  // One byte less than the record is refused, while exactly its length was accepted above.
  EXPECT_EQ(m->dos().extended_free_space("C:\\", rec, pc::ext_free::kBytes - 1), err::kBadLength);
  EXPECT_EQ(m->dos().extended_free_space("Q:\\", rec, sizeof rec), err::kInvalidDrive);
}

// A copy through DOS (open the source, create the same DOS name elsewhere) keeps the long name:
// host to image, image to image, image to host; a move inside the image keeps it too.
TEST(DosOnImages, copies_and_moves_keep_the_long_names) {
  // `t` holds the images, `host` the file to copy and `back` the place where the last copy
  // arrives.
  fattest::TempDir t, host, back;
  const std::string one = t.file("one.img"), two = t.file("two.img");
  for (const std::string& img : {one, two})
    ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 " + quote(img) + " 1440"), 0);
  ASSERT_EQ(run(mtools("mmd ::/SUB", one)), 0);
  fattest::write_host(host.file("A long file name.txt"), "long");
  std::string why;
  auto a = pc::make_image_drive({one}, {}, why), b = pc::make_image_drive({two}, {}, why);
  ASSERT_TRUE(a && b) << why;
  auto m = test::make_machine({}, {{'A', a},
                                   {'B', b},
                                   {'C', pc::make_host_drive(host.path)},
                                   {'D', pc::make_host_drive(back.path)}});
  pc::Dos& dos = m->dos();
  m->dos().set_dta(kDta);
  ASSERT_EQ(dos.find_first("C:\\A*.TXT", 0), 0);
  // The short name is asked of DOS instead of being written into the test, which leaves the choice
  // of alias to the host drive.
  const std::string alias(reinterpret_cast<const char*>(m->memory().at(kDta) + pc::dta::kName));
  // The source must be open before the target is created, and stay open meanwhile, for that is how
  // the new file can get the long name. One read of 64 bytes is enough for the four bytes copied
  // here.
  auto copy = [&](const std::string& from, const std::string& to) {
    uint16_t in = 0, out = 0, done = 0;
    uint8_t buf[64];
    ASSERT_EQ(dos.open(from.c_str(), 0, in), 0) << from;
    ASSERT_EQ(dos.create(to.c_str(), 0, out), 0) << to;
    ASSERT_EQ(dos.read(in, buf, sizeof buf, done), 0);
    ASSERT_EQ(dos.write(out, buf, done, done), 0);
    dos.close(in);
    ASSERT_EQ(dos.close(out), 0);
  };
  // Each copy starts from the one before, so a long name lost at any stage would be missing at the
  // end as well.
  copy("C:\\" + alias, "A:\\" + alias);
  copy("A:\\" + alias, "B:\\" + alias);
  copy("B:\\" + alias, "D:\\" + alias);
  ASSERT_EQ(dos.rename(("A:\\" + alias).c_str(), ("A:\\SUB\\" + alias).c_str()), 0);
  std::string listing;
  run(mtools("mdir -a -/ -b ::", one), &listing);
  EXPECT_EQ(listing, "::/SUB/\n::/SUB/A long file name.txt\n");
  run(mtools("mdir -a -/ -b ::", two), &listing);
  EXPECT_EQ(listing, "::/A long file name.txt\n");
  // Opened by its long name, so this checks the name and the bytes together.
  EXPECT_EQ(fattest::read_host(back.file("A long file name.txt")), "long");
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(one, &report)) << report;
  EXPECT_TRUE(fattest::fsck_clean(two, &report)) << report;
}

TEST(DosOnImages, the_disk_change_puts_in_the_next_image) {
  fattest::TempDir t;
  const std::string one = t.file("one.img"), two = t.file("two.img");
  // Different labels make it possible to tell which image is in the drive.
  for (const auto& [img, label] : {std::pair{one, "ONE"}, std::pair{two, "TWO"}})
    ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 -n " + label + " " +
                  quote(img) + " 360"),
              0);
  std::string why;
  auto drive = pc::make_image_drive({one, two}, {}, why);
  ASSERT_TRUE(drive) << why;
  auto m = test::make_machine({}, {{'A', drive}});
  m->dos().set_dta(kDta);
  // Searches anew at each call, so it shows the disk that is in the drive at that moment.
  auto label = [&] {
    EXPECT_EQ(m->dos().find_first("A:\\*.*", attr::kVolume), 0);
    return std::string(reinterpret_cast<const char*>(m->memory().at(kDta) + pc::dta::kName));
  };
  EXPECT_EQ(label(), "ONE");
  EXPECT_TRUE(m->change_disk('A'));
  EXPECT_EQ(label(), "TWO");
  // After the last image the change goes round to the first again.
  EXPECT_TRUE(m->change_disk('A'));
  EXPECT_EQ(label(), "ONE");
}

// DOS keeps its character devices in every directory: their names, with any extension, are
// refused (error 5) as the name of a new file, a new directory or a rename's target, on an image
// and on a host directory alike; names that only look like them are ordinary names.
TEST(DosOnImages, device_names_are_refused_for_create_make_directory_and_rename) {
  fattest::TempDir t;
  const std::string img = t.file("a.img"), host = t.file("host");
  ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 " + quote(img) + " 360"), 0);
  std::filesystem::create_directories(host);
  std::string why;
  auto image = pc::make_image_drive({img}, {}, why);
  ASSERT_TRUE(image) << why;
  auto m = test::make_machine({}, {{'A', image}, {'C', pc::make_host_drive(host)}});
  pc::Dos& dos = m->dos();
  // Besides the plain names: an extension, lower and mixed case, a trailing dot and a device name
  // inside a subdirectory.
  const char* const kDevices[] = {"CON",  "PRN",  "AUX",     "NUL", "CLOCK$",  "COM1", "COM4",
                                  "LPT1", "LPT3", "NUL.TXT", "con", "Aux.Dat", "PRN.", "SUB\\LPT2"};
  // Near misses: numbers past COM4 and LPT3, a letter too many, and COM without its number or
  // CLOCK without its "$".
  const char* const kOrdinary[] = {"COM5", "LPT4", "CONS", "NULL.TXT", "COM", "CLOCK"};
  for (const char drive : {'A', 'C'}) {
    const std::string root = std::string(1, drive) + ":\\";
    uint16_t h = 0;
    // Needed before the loop, so that "SUB\LPT2" is refused for its name and not for a missing
    // directory.
    ASSERT_EQ(dos.make_directory((root + "SUB").c_str()), 0);
    // The source of each rename tried below; as these must all fail, the file is still there for
    // the next one.
    ASSERT_EQ(dos.create((root + "FILE.TXT").c_str(), 0, h), 0);
    dos.close(h);
    for (const char* name : kDevices) {
      SCOPED_TRACE(root + name);
      const std::string path = root + name;
      EXPECT_EQ(dos.create(path.c_str(), 0, h), err::kAccessDenied);
      EXPECT_EQ(dos.make_directory(path.c_str()), err::kAccessDenied);
      EXPECT_EQ(dos.rename((root + "FILE.TXT").c_str(), path.c_str()), err::kAccessDenied);
    }
    for (const char* name : kOrdinary) {
      SCOPED_TRACE(root + name);
      const std::string path = root + name;
      ASSERT_EQ(dos.make_directory(path.c_str()), 0);
      // The directory has to go before a file can take the same name.
      ASSERT_EQ(dos.remove_directory(path.c_str()), 0);
      ASSERT_EQ(dos.create(path.c_str(), 0, h), 0);
      dos.close(h);
      ASSERT_EQ(dos.remove(path.c_str()), 0);
    }
    // Only what was made stays: FILE.TXT and SUB.
    EXPECT_EQ(dos.rename((root + "FILE.TXT").c_str(), (root + "SUB\\COMX.TXT").c_str()), 0);
    // Moved back, because the listings at the end expect FILE.TXT in the root and an empty SUB.
    EXPECT_EQ(dos.rename((root + "SUB\\COMX.TXT").c_str(), (root + "FILE.TXT").c_str()), 0);
  }
  // The machine and its drives are let go before the host directory and the image are looked at
  // from outside.
  m.reset();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(host))
    left.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no fixed order.
  std::sort(left.begin(), left.end());
  // The names were given to DOS in capitals; on the host directory they are expected in lower
  // case.
  EXPECT_EQ(left, (std::vector<std::string>{"file.txt", "sub"}));
  EXPECT_TRUE(std::filesystem::is_empty(host + "/sub"));
  std::string listing;
  EXPECT_EQ(run(mtools("mdir -a -/ -b ::", img), &listing), 0);
  // Either order will do, as the test is about which names exist and not about their slots.
  EXPECT_TRUE(listing == "::/SUB/\n::/FILE.TXT\n" || listing == "::/FILE.TXT\n::/SUB/\n")
      << listing;
  std::string report;
  EXPECT_TRUE(fattest::fsck_clean(img, &report)) << report;
}

}  // namespace

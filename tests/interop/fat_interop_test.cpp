// Our FAT driver against mkfs.fat, mtools and fsck.fat on real images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fat_tools.h"
#include "pc/bios/memory.h"
#include "pc/drives/image/image_drive.h"

namespace {

using fattest::fsck_clean;
using fattest::mtools;
using fattest::pattern;
using fattest::quote;
using fattest::run;

// One row of kFormats. The make command carries the placeholder IMG, since the image's path is not
// known before the test has its own temporary directory; with_image puts it in.
struct Format {
  const char* name;
  std::string make;  // command that makes IMG
  // The FAT type the mounted volume has to report. The rows close to the limit between FAT12 and
  // FAT16 (near 4084 clusters, above 4087) are where a wrong choice would show.
  bool fat16;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Format. Without it a failed test would show its parameter as raw bytes.
void PrintTo(const Format& f, std::ostream* os) {
  *os << f.name;
}

// With -C mkfs.fat makes the image file itself and needs a size, so args has to end with the path
// and the kilobytes. --invariant replaces the volume ID and times, which would differ from run to
// run, with constants.
std::string mkfs(const std::string& args) {
  return fattest::tool("mkfs.fat") + " -C --invariant " + args;
}

// Every size of floppy, both FAT types near their limits, one FAT, a tiny root, and volumes
// with more than 65535 sectors.
const Format kFormats[] = {
    {"160k", "mformat -C -f 160 -i IMG ::", false},
    {"180k", "mformat -C -f 180 -i IMG ::", false},
    {"320k", "mformat -C -f 320 -i IMG ::", false},
    {"360k", "mformat -C -f 360 -i IMG ::", false},
    {"720k", mkfs("-F 12 IMG 720"), false},
    {"1200k", mkfs("-F 12 IMG 1200"), false},
    {"1440k", mkfs("-F 12 -n FLOPPY IMG 1440"), false},
    {"1440k_mformat", "mformat -C -f 1440 -v MFTEST -i IMG ::", false},
    {"2880k", mkfs("-F 12 IMG 2880"), false},
    {"fat12_near_4084_clusters", mkfs("-F 12 -s 1 IMG 2070"), false},
    {"fat12_one_fat", mkfs("-F 12 -f 1 IMG 1440"), false},
    {"fat12_tiny_root", mkfs("-F 12 -r 16 IMG 1440"), false},
    {"fat16_above_4087_clusters", mkfs("-F 16 -s 1 IMG 2090"), true},
    {"fat16_near_65524_clusters", mkfs("-F 16 -s 1 IMG 33000"), true},
    {"fat16_32m", mkfs("-F 16 -n HARDDISK IMG 32768"), true},
    {"fat16_80m_over_65535_sectors", mkfs("-F 16 IMG 81920"), true},
};

// Each replacement is followed by a new search from the start of the command, so the image's path
// must not hold the upper-case letters IMG itself. The path goes in quoted for the shell.
std::string with_image(std::string cmd, const std::string& img) {
  for (size_t at; (at = cmd.find("IMG")) != std::string::npos;) cmd.replace(at, 3, quote(img));
  return cmd;
}

// Host files put on a fresh image with mtools: long and lower-case names, a hidden file,
// nested directories, a file of several clusters.
struct Populated {
  // The keys are short names in upper case, without a leading slash, as our driver takes them.
  // Directories are not listed here, so the empty one made by populate has no entry.
  std::map<std::string, std::string> contents;  // our path -> bytes
};

// Fills the image with mtools alone, before our driver mounts it, so that the first listing and
// reads are of entries our driver had no part in. A tool that fails is reported, but the function
// goes on and still returns the full list of expected contents.
Populated populate(const fattest::TempDir& t, const std::string& img) {
  Populated p;
  fattest::write_host(t.file("readme.txt"), "read me\r\n");
  fattest::write_host(t.file("Long File Name.txt"), pattern(3000, 1));
  fattest::write_host(t.file("BIG.BIN"), pattern(20000, 2));
  EXPECT_EQ(run(mtools("mmd ::/DOS ::/DOS/UTIL ::/empty", img)), 0);
  EXPECT_EQ(run(mtools("mcopy -m " + quote(t.file("readme.txt")) + " ::/", img)), 0);
  EXPECT_EQ(run(mtools("mcopy " + quote(t.file("Long File Name.txt")) + " ::/DOS/", img)), 0);
  EXPECT_EQ(run(mtools("mcopy " + quote(t.file("BIG.BIN")) + " ::/DOS/UTIL/", img)), 0);
  EXPECT_EQ(run(mtools("mattrib +h ::/readme.txt", img)), 0);
  // The expected bytes are stated again, not read back from the image. The second key is the alias
  // mtools derives from the long name: blanks dropped, six letters kept, then ~1, so "Long File
  // Name.txt" becomes LONGFI~1.TXT.
  p.contents["README.TXT"] = "read me\r\n";
  p.contents["DOS/LONGFI~1.TXT"] = pattern(3000, 1);
  p.contents["DOS/UTIL/BIG.BIN"] = pattern(20000, 2);
  return p;
}

// Reads a file through mtools, as an independent view of what our driver wrote. The output of an
// earlier call is removed first: otherwise an mcopy that fails would leave the old bytes to be
// compared. Its exit status is not checked; the caller's comparison has to catch the failure.
std::string mcopy_out(const std::string& img, const std::string& path, const fattest::TempDir& t) {
  std::string out = t.file("out.bin");
  std::remove(out.c_str());
  run(mtools("mcopy -n ::/" + path + " " + quote(out), img));
  return fattest::read_host(out);
}

// Our count of free clusters is checked against the used and total clusters fsck.fat finds by
// itself. fsck.fat reads the image file, so what the drive has changed must have reached that file
// before the call. A failed ASSERT here leaves this function, not the test that called it.
void expect_free_space_as_fsck(pc::Drive& d, const std::string& img) {
  uint32_t used = 0, total = 0;
  ASSERT_TRUE(fattest::fsck_clusters(img, used, total));
  pc::FreeSpace fs;
  ASSERT_TRUE(d.free_space(fs).ok());
  EXPECT_EQ(fs.total_clusters, total);
  EXPECT_EQ(fs.free_clusters, total - used);
}

class FormatTest : public ::testing::TestWithParam<Format> {};

// Runs once per row of kFormats, in two rounds: first the tools write and our driver reads, then
// our driver writes and the tools read. The listing and the free space are compared in both
// rounds, so a difference in the second comes from our own writes.
TEST_P(FormatTest, listing_contents_writes_and_free_space_agree_with_the_tools) {
  fattest::TempDir t;
  const std::string img = t.file("disk.img");
  ASSERT_EQ(run(with_image(GetParam().make, img)), 0);
  Populated p = populate(t, img);

  auto d = fattest::mount(img);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->volume()->layout().fat16, GetParam().fat16);
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(img));
  for (const auto& [path, bytes] : p.contents) {
    std::string got;
    ASSERT_TRUE(fattest::read_file(*d, path, got).ok()) << path;
    EXPECT_EQ(got, bytes) << path;
  }
  expect_free_space_as_fsck(*d, img);

  // Writes of every kind, then the tools read what we wrote.
  const std::string small = pattern(3001, 3), larger = pattern(30000, 4);
  // 3001 bytes end inside a sector: five sectors of 512 bytes and 441 bytes of a sixth. The sizes
  // read back with mcopy below must therefore come from the directory entry, not from whole
  // clusters.
  ASSERT_TRUE(fattest::write_file(*d, "NEW.TXT", small, 512).ok());
  ASSERT_TRUE(d->make_directory(fattest::dos_path("NEWDIR")).ok());
  // Goes into the directory made just above, so a new directory must be usable at once, without a
  // new mount.
  ASSERT_TRUE(fattest::write_file(*d, "NEWDIR/DATA.BIN", larger, 5000).ok());
  // A move to another directory and a change of name in one call. The source also has long-name
  // entries in DOS, which must not stay behind there.
  ASSERT_TRUE(
      d->rename(fattest::dos_path("DOS/LONGFI~1.TXT"), fattest::dos_path("NEWDIR/L.TXT")).ok());
  // Moves a directory that has a file in it. BIG.BIN is not touched itself, but must be reachable
  // by its new path, which is checked with mcopy below.
  ASSERT_TRUE(d->rename(fattest::dos_path("DOS/UTIL"), fattest::dos_path("NEWDIR/UTIL")).ok());
  // Takes off the hidden attribute that populate set with mattrib, before the file is removed.
  ASSERT_TRUE(d->set_attributes(fattest::dos_path("README.TXT"), 0).ok());
  ASSERT_TRUE(d->remove_file(fattest::dos_path("README.TXT")).ok());
  // mmd was given this name in lower case; our driver finds it by its short name in upper case.
  ASSERT_TRUE(d->remove_directory(fattest::dos_path("EMPTY")).ok());

  std::string report;
  // The drive is still mounted here. The tools see just what has reached the image file by now, so
  // this also checks that finished calls leave nothing essential in the drive's memory.
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(img));
  EXPECT_EQ(mcopy_out(img, "NEW.TXT", t), small);
  EXPECT_EQ(mcopy_out(img, "NEWDIR/DATA.BIN", t), larger);
  EXPECT_EQ(mcopy_out(img, "NEWDIR/L.TXT", t), pattern(3000, 1));
  EXPECT_EQ(mcopy_out(img, "NEWDIR/UTIL/BIG.BIN", t), pattern(20000, 2));
  expect_free_space_as_fsck(*d, img);
}

// googletest takes only letters, digits and underscores in a parameter's name, and no name twice.
// The names in kFormats have to keep to that.
INSTANTIATE_TEST_SUITE_P(Images, FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A hard-disk image: a master boot record with one FAT16 partition at sector 2048.
TEST(FatImage, first_partition_of_a_master_boot_record_is_mounted) {
  fattest::TempDir t;
  const std::string img = t.file("hd.img");
  constexpr uint32_t kStart = 2048, kSectors = 65536;
  // The image ends exactly where the partition ends: (2048 + 65536) * 512 = 34603008 bytes. The
  // cut of the partition's bytes further down relies on that, as it takes everything from the
  // partition's start to the end of the file.
  std::string disk((kStart + kSectors) * 512ull, '\0');
  // Points into disk's own buffer, at the first entry of the partition table; disk must not be
  // resized while it is in use. The other entries stay zero.
  uint8_t* e = reinterpret_cast<uint8_t*>(disk.data()) + pc::mbr::kPartitionTable;
  e[pc::mbr::kStatus] = 0x80;
  e[pc::mbr::kType] = 0x06;
  pc::store32(e + pc::mbr::kFirstSector, kStart);
  pc::store32(e + pc::mbr::kSectorCount, kSectors);
  disk[510] = char(0x55);
  disk[511] = char(0xAA);
  fattest::write_host(img, disk);
  // No -C here, as the file exists and its first sector must be kept. The offset is in sectors and
  // the size in kilobytes: 32768 KB are the 65536 sectors of the partition table's entry, so the
  // two agree.
  ASSERT_EQ(
      run(fattest::tool("mkfs.fat") + " --invariant -F 16 --offset=2048 " + quote(img) + " 32768"),
      0);
  // mtools takes the start of a volume inside a file after "@@", in bytes: 2048 * 512 = 1048576.
  const std::string part = img + "@@" + std::to_string(kStart * 512);
  fattest::write_host(t.file("a.txt"), "partition\n");
  ASSERT_EQ(run(mtools("mmd ::/SUB", part)), 0);
  ASSERT_EQ(run(mtools("mcopy " + quote(t.file("a.txt")) + " ::/SUB/A.TXT", part)), 0);

  auto d = fattest::mount(img);
  ASSERT_TRUE(d);
  // The layout's offset is in bytes, while the partition table counts sectors.
  EXPECT_EQ(d->volume()->layout().offset, kStart * 512ull);
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(part));
  ASSERT_TRUE(fattest::write_file(*d, "SUB/B.TXT", pattern(10000, 9)).ok());
  EXPECT_EQ(mcopy_out(part, "SUB/B.TXT", t), pattern(10000, 9));

  // fsck.fat has no offset: check the partition's own bytes.
  std::string bytes = fattest::read_host(img).substr(kStart * 512ull);
  fattest::write_host(t.file("part.img"), bytes);
  std::string report;
  EXPECT_TRUE(fsck_clean(t.file("part.img"), &report)) << report;
  // The master boot record itself is untouched.
  EXPECT_EQ(fattest::read_host(img).substr(0, 512), disk.substr(0, 512));
}

// A long name lies in directory entries of its own in front of the short one. Removing a file,
// renaming it in place and moving it to another directory each have to free those entries too; the
// three files here take one of these ways each.
TEST(FatImage, files_removed_and_renamed_take_their_long_names_with_them) {
  fattest::TempDir t;
  const std::string img = t.file("f.img");
  ASSERT_EQ(run(mkfs("-F 12 " + quote(img) + " 1440")), 0);
  // Each file's content is its own long name, so the last check can tell which file arrived in
  // SUB.
  for (const char* n : {"First Long Name.txt", "Second Long Name.txt", "Third Long Name.txt"})
    fattest::write_host(t.file(n), n);
  ASSERT_EQ(run(mtools("mmd ::/SUB", img)), 0);
  ASSERT_EQ(run(mtools("mcopy " + quote(t.file("First Long Name.txt")) + " " +
                           quote(t.file("Second Long Name.txt")) + " " +
                           quote(t.file("Third Long Name.txt")) + " ::/",
                       img)),
            0);
  auto d = fattest::mount(img);
  ASSERT_TRUE(d->remove_file(fattest::dos_path("FIRSTL~1.TXT")).ok());
  ASSERT_TRUE(d->rename(fattest::dos_path("SECOND~1.TXT"), fattest::dos_path("SECOND.TXT")).ok());
  ASSERT_TRUE(
      d->rename(fattest::dos_path("THIRDL~1.TXT"), fattest::dos_path("SUB/THIRD.TXT")).ok());
  std::string report;
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
  std::string listing;
  run(mtools("mdir -a -/ -b ::", img), &listing);
  // The listing is recursive and shows a long name where a file has one. The words common to the
  // three names must be gone from the root and from SUB alike.
  EXPECT_EQ(listing.find("Long Name"), std::string::npos) << listing;
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(img));
  EXPECT_EQ(mcopy_out(img, "SUB/THIRD.TXT", t), "Third Long Name.txt");
}

// A new file given a long name gets the entries mcopy would write, where the directory has room
// for them: a subdirectory grows for them, a root without the room and a name another entry has
// already leave the short name alone. A move that keeps the name keeps the long name.
TEST(FatImage, new_and_moved_files_carry_their_long_names_where_there_is_room) {
  fattest::TempDir t;
  const std::string img = t.file("f.img");
  // The root is held to 16 entries, so that a few files are enough to leave it too small for a
  // long name.
  ASSERT_EQ(run(mkfs("-F 12 -r 16 " + quote(img) + " 1440")), 0);
  ASSERT_EQ(run(mtools("mmd ::/SUB ::/DIR", img)), 0);
  fattest::write_host(t.file("s"), "s");
  // SUB's one cluster full but for its last slot: 13 entries after "." and "..".
  for (int i = 0; i < 13; ++i)
    ASSERT_EQ(run(mtools("mcopy " + quote(t.file("s")) + " ::/SUB/S" + std::to_string(i), img)), 0);
  // The root: two directories, twelve files, two slots left.
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(run(mtools("mcopy " + quote(t.file("s")) + " ::/R" + std::to_string(i), img)), 0);
  auto d = fattest::mount(img);
  // Makes a file with a long name as the hint and its short path as the content, which identifies
  // it later. The file is closed even when the write fails, and the first error is the one
  // returned.
  auto create = [&](const std::string& path, const std::string& long_name) {
    std::unique_ptr<pc::File> f;
    pc::Status st = d->create_file(fattest::dos_path(path), 0, pc::CreateHint(long_name), f);
    if (!st.ok()) return st;
    uint32_t done = 0;
    st = f->write(reinterpret_cast<const uint8_t*>(path.data()), uint32_t(path.size()), done);
    const pc::Status closed = f->close();
    return st.ok() ? closed : st;
  };
  // The longest name the format allows. At 13 characters an entry it takes 20 entries, and the
  // short one makes 21: more than the 16 slots of one cluster, so SUB has to grow for it.
  const std::string longest(255, 'L');
  // 20 characters take two long entries, and the short one makes three, while SUB has one slot
  // left. The directory must get a new cluster.
  ASSERT_TRUE(create("SUB/ALONGF~1.TXT", "A long file name.txt").ok());
  ASSERT_TRUE(create("SUB/LLLLLL~1", longest).ok());
  // Differs from the short name in case alone, which is still reason enough to store a long name.
  ASSERT_TRUE(create("SUB/README.TXT", "readme.txt").ok());
  // The same long name as the first file's but for case, and long names are compared without
  // regard to case. The file is still created, under its short name.
  ASSERT_TRUE(create("SUB/OTHER~1.TXT", "A LONG FILE NAME.TXT").ok());  // taken: none
  // Needs three slots, two of them for its 21 characters, and the root has two left. The short
  // entry alone fits, so the call succeeds without the long name.
  ASSERT_TRUE(create("ANOTHE~1.TXT", "Another long name.txt").ok());    // no room: none
  ASSERT_TRUE(create("DIR/KEPT~1.TXT", "Kept when moved.txt").ok());
  ASSERT_TRUE(
      d->rename(fattest::dos_path("DIR/KEPT~1.TXT"), fattest::dos_path("SUB/KEPT~1.TXT")).ok());
  std::string report;
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
  std::string listing;
  run(mtools("mdir -a -b ::/SUB", img), &listing);
  for (const std::string& shown :
       {std::string("A long file name.txt"), longest, std::string("readme.txt"),
        std::string("OTHER~1.TXT"), std::string("Kept when moved.txt")}) {
    // The line end is part of what is searched for, so a longer name that merely begins like this
    // one does not count as found.
    EXPECT_NE(listing.find("::/SUB/" + shown + "\n"), std::string::npos) << shown << "\n"
                                                                         << listing;
  }
  run(mtools("mdir -a -b ::/", img), &listing);
  EXPECT_NE(listing.find("::/ANOTHE~1.TXT\n"), std::string::npos) << listing;
  // mtools has to accept the long entries as belonging to the short one to find the file by this
  // name. The content then shows that it is the first file, not the later one whose long name was
  // refused.
  ASSERT_EQ(run(mtools("mcopy -n " + quote("::/SUB/A long file name.txt") + " " +
                           quote(t.file("by long name")),
                       img)),
            0);
  EXPECT_EQ(fattest::read_host(t.file("by long name")), "SUB/ALONGF~1.TXT");
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(img));
  // Opened, each file tells a copy the name it carries.
  for (const auto& [path, name] :
       {std::pair<std::string, std::string>{"SUB/ALONGF~1.TXT", "A long file name.txt"},
        {"SUB/LLLLLL~1", longest},
        {"SUB/README.TXT", "readme.txt"},
        {"SUB/OTHER~1.TXT", ""},
        {"SUB/S1", ""}}) {
    // An empty string stands for a file without a long name: OTHER~1.TXT, whose name was taken,
    // and S1, which mcopy wrote with a plain short name.
    std::unique_ptr<pc::File> f;
    ASSERT_TRUE(d->open_file(fattest::dos_path(path), 0, f).ok()) << path;
    EXPECT_EQ(f->long_name(), name) << path;
    f->close();
  }
}

// A directory's ".." entry holds the first cluster of its parent, or 0 where the parent is the
// root. The two moves cover both cases: from A to B, then from B up to the root.
TEST(FatImage, moved_directory_points_its_parent_link_at_the_new_parent) {
  fattest::TempDir t;
  const std::string img = t.file("f.img");
  ASSERT_EQ(run(mkfs("-F 16 -s 1 " + quote(img) + " 8192")), 0);
  ASSERT_EQ(run(mtools("mmd ::/A ::/B ::/A/MOVED ::/A/MOVED/INNER", img)), 0);
  auto d = fattest::mount(img);
  ASSERT_TRUE(d->rename(fattest::dos_path("A/MOVED"), fattest::dos_path("B/MOVED")).ok());
  ASSERT_TRUE(d->rename(fattest::dos_path("B/MOVED"), fattest::dos_path("TOP")).ok());
  // Into itself or below itself: refused.
  EXPECT_EQ(d->rename(fattest::dos_path("TOP"), fattest::dos_path("TOP/INNER/X")).error,
            pc::err::kAccessDenied);
  std::string report;
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
  EXPECT_EQ(fattest::our_listing(*d), fattest::mdir_listing(img));
  fattest::write_host(t.file("x.txt"), "x");
  // mtools walks down through the moved directory and writes into the one below it, so both must
  // still be sound directories to another implementation.
  EXPECT_EQ(run(mtools("mcopy " + quote(t.file("x.txt")) + " ::/TOP/INNER/X.TXT", img)), 0);
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
}

// Covers the two limits of a small disk: a root with a fixed number of entries, which refuses new
// ones with an error, and the data area, where a write that runs out of room succeeds with a
// smaller count.
TEST(FatImage, full_root_and_full_disk_fail_as_dos_fails) {
  fattest::TempDir t;
  const std::string img = t.file("f.img");
  ASSERT_EQ(run(mkfs("-F 12 -r 16 " + quote(img) + " 360")), 0);
  auto d = fattest::mount(img);
  int made = 0;
  // The loop has no bound of its own: it ends at the first create that fails. The files stay
  // empty, so they take root entries but no clusters, which the count of written bytes below
  // depends on.
  for (;; ++made) {
    std::unique_ptr<pc::File> f;
    pc::Status st = d->create_file({"F" + std::to_string(made) + ".TXT"}, 0, "", f);
    if (!st.ok()) {
      EXPECT_EQ(st.error, pc::err::kAccessDenied);
      break;
    }
    f->close();
  }
  // The image has no volume label, which would have taken one of the 16 entries.
  EXPECT_EQ(made, 16);
  EXPECT_EQ(d->make_directory({"D"}).error, pc::err::kAccessDenied);

  // Make room for a directory, then fill the disk through it.
  ASSERT_TRUE(d->remove_file({"F0.TXT"}).ok());
  ASSERT_TRUE(d->make_directory({"D"}).ok());
  // More than the whole disk holds: 360 KB are 368640 bytes, part of which go to the FATs and the
  // root.
  const std::string big = pattern(400000, 5);
  uint32_t written = 0;
  // The call must report success although the file is cut short; the shortfall shows in written
  // alone.
  ASSERT_TRUE(fattest::write_file(*d, "D/BIG.BIN", big, 32768, &written).ok());
  pc::FreeSpace fs;
  ASSERT_TRUE(d->free_space(fs).ok());
  EXPECT_EQ(fs.free_clusters, 0);
  // One cluster less than the total, as directory D itself takes one and the empty files take
  // none.
  EXPECT_EQ(written, uint32_t(fs.total_clusters - 1) * d->volume()->cluster_bytes());
  // The directory cannot grow either: a full disk refuses new entries past its cluster.
  std::string report;
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
  EXPECT_EQ(mcopy_out(img, "D/BIG.BIN", t), big.substr(0, written));
  expect_free_space_as_fsck(*d, img);
}

TEST(FatImage, removed_directory_leaves_zeroed_clusters) {
  fattest::TempDir t;
  const std::string img = t.file("f.img");
  ASSERT_EQ(run(mkfs("-F 12 " + quote(img) + " 1440")), 0);
  auto d = fattest::mount(img);
  ASSERT_TRUE(d->make_directory({"GONE"}).ok());
  uint32_t key = 0;
  // For a subdirectory the key also serves as the number of its first cluster, which is how
  // cluster_sector can take it below.
  ASSERT_TRUE(d->open_directory({"GONE"}, key).ok());
  pc::DirEntry e;
  uint32_t i = 0;
  ASSERT_TRUE(d->read_directory(key, i, e).ok());
  // Names in directory entries are 11 bytes, filled up with blanks and without a zero at the end,
  // hence the explicit length.
  EXPECT_EQ(std::string(e.name, 11), ".          ");
  EXPECT_NE(e.date, 0);
  const auto& l = d->volume()->layout();
  std::vector<uint8_t> sector(l.bytes_per_sector);
  const uint32_t s = d->volume()->cluster_sector(key);
  ASSERT_TRUE(d->read_sectors(s, 1, sector.data()).ok());
  // Makes sure that s really is the directory's sector while it is in use. Without this, the check
  // for zeros after the removal could pass on a sector that was empty from the start.
  EXPECT_EQ(sector[0], '.');
  ASSERT_TRUE(d->remove_directory({"GONE"}).ok());
  ASSERT_TRUE(d->read_sectors(s, 1, sector.data()).ok());
  // Covers the first sector of the cluster. std::count returns a signed number, hence the cast of
  // the size.
  EXPECT_EQ(std::count(sector.begin(), sector.end(), 0), long(sector.size()));
  std::string report;
  EXPECT_TRUE(fsck_clean(img, &report)) << report;
}

// Images that are no FAT volume are refused at mount, and not a byte of them changes.
TEST(FatImage, impossible_images_are_refused_before_anything_is_written) {
  fattest::TempDir t;
  const std::string good = t.file("good.img");
  ASSERT_EQ(run(mkfs("-F 12 " + quote(good) + " 1440")), 0);
  const std::string base = fattest::read_host(good);
  // One way to spoil a valid image, and the text that names it in a failure.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  auto set16 = [](std::string& s, int at, uint16_t v) {
    pc::store16(reinterpret_cast<uint8_t*>(s.data()) + at, v);
  };
  // Each row breaks one thing, so the refusal can be put down to it. Some values look harmless but
  // do not fit the rest: 17 root entries are 544 bytes, not whole sectors, and a FAT of one sector
  // has room for 341 entries of 12 bits, far fewer than the disk has clusters. The last rows are
  // files too short for a volume, or no volume at all.
  const Case cases[] = {
      {"no jump", [](std::string& s) { s[0] = 0; }},
      {"sector size 700", [&](std::string& s) { set16(s, pc::bpb::kBytesPerSector, 700); }},
      {"sector size 256", [&](std::string& s) { set16(s, pc::bpb::kBytesPerSector, 256); }},
      {"3 sectors per cluster", [](std::string& s) { s[pc::bpb::kSectorsPerCluster] = 3; }},
      {"no reserved sector", [&](std::string& s) { set16(s, pc::bpb::kReservedSectors, 0); }},
      {"3 FATs", [](std::string& s) { s[pc::bpb::kFatCount] = 3; }},
      {"no FAT", [](std::string& s) { s[pc::bpb::kFatCount] = 0; }},
      {"root of 17 entries", [&](std::string& s) { set16(s, pc::bpb::kRootEntries, 17); }},
      {"FAT of 1 sector", [&](std::string& s) { set16(s, pc::bpb::kSectorsPerFat, 1); }},
      {"no sectors per FAT", [&](std::string& s) { set16(s, pc::bpb::kSectorsPerFat, 0); }},
      {"no sectors", [&](std::string& s) { set16(s, pc::bpb::kTotalSectors16, 0); }},
      {"cut before its root", [](std::string& s) { s.resize(9 * 512); }},
      {"shorter than a sector", [](std::string& s) { s.resize(100); }},
      {"empty", [](std::string& s) { s.clear(); }},
      {"text", [](std::string& s) { s = std::string(4096, 'x'); }},
  };
  for (const Case& c : cases) {
    // Damage starts from a fresh copy of the good image each time, so the rows do not add up.
    std::string bytes = base;
    c.damage(bytes);
    const std::string img = t.file("bad.img");
    fattest::write_host(img, bytes);
    std::string error;
    auto d = pc::make_image_drive({img}, {}, error);
    EXPECT_FALSE(d) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // The message has to name the image, which matters to a user who gave several.
    EXPECT_NE(error.find(img), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(fattest::read_host(img), bytes) << c.what;
  }
  // A sound volume, but of a type the driver does not take. The message must say so, not just call
  // the image bad.
  const std::string fat32 = t.file("fat32.img");
  ASSERT_EQ(run(mkfs("-F 32 " + quote(fat32) + " 65536")), 0);
  std::string error;
  EXPECT_FALSE(pc::make_image_drive({fat32}, {}, error));
  EXPECT_NE(error.find("FAT32"), std::string::npos) << error;
}

// Diskettes of DOS 1.x carry no parameter block; the media byte at the start of the FAT says
// what they are.
TEST(FatImage, old_floppies_are_known_by_their_media_byte) {
  fattest::TempDir t;
  for (int kb : {160, 180, 320, 360}) {
    const std::string img = t.file("old.img");
    // The same path is used for each size, and the image of the round before must not be there
    // when mformat makes the new one.
    std::remove(img.c_str());
    ASSERT_EQ(run("mformat -C -f " + std::to_string(kb) + " -i " + quote(img) + " ::"), 0);
    fattest::write_host(t.file("f.txt"), "old");
    ASSERT_EQ(run(mtools("mcopy " + quote(t.file("f.txt")) + " ::/F.TXT", img)), 0);
    std::string bytes = fattest::read_host(img);
    // The three jump bytes stay, as an image without them is refused. The FAT begins at byte 512,
    // just past the part that is cleared, so the media byte survives.
    std::fill(bytes.begin() + 3, bytes.begin() + 512, '\0');  // no parameter block, no 55AAh
    fattest::write_host(img, bytes);
    std::string error;
    auto d = pc::make_image_drive({img}, {}, error);
    ASSERT_TRUE(d) << kb << ": " << error;
    std::string got;
    ASSERT_TRUE(fattest::read_file(*d, "F.TXT", got).ok()) << kb;
    EXPECT_EQ(got, "old");
  }
}

TEST(FatImage, several_images_are_the_media_of_one_drive) {
  fattest::TempDir t;
  const std::string one = t.file("one.img"), two = t.file("two.img");
  ASSERT_EQ(run(mkfs("-F 12 -n ONE " + quote(one) + " 720")), 0);
  ASSERT_EQ(run(mkfs("-F 12 -n TWO " + quote(two) + " 1440")), 0);
  std::string error;
  auto d = pc::make_image_drive({one, two}, {}, error);
  ASSERT_TRUE(d) << error;
  // Reads the first entry of the root, which is where mkfs.fat -n puts the volume label. An empty
  // string means that the read failed.
  auto label = [&] {
    uint32_t key = 0, i = 0;
    pc::DirEntry e;
    d->open_directory({}, key);
    return d->read_directory(key, i, e).ok() ? std::string(e.name, 11) : std::string();
  };
  EXPECT_EQ(label(), "ONE        ");
  ASSERT_TRUE(fattest::write_file(*d, "ON2.TXT", "second").ok());
  // Goes on to the next image in the order given, and from the last back to the first, as the
  // second change below shows.
  EXPECT_TRUE(d->change_medium());
  EXPECT_EQ(label(), "TWO        ");
  pc::DirEntry e;
  // The file was written to the first image, so finding it here would mean that something of the
  // first medium was kept after the change.
  EXPECT_EQ(d->stat({"ON2.TXT"}, e).error, pc::err::kFileNotFound);
  EXPECT_TRUE(d->change_medium());
  EXPECT_EQ(label(), "ONE        ");
  EXPECT_TRUE(d->stat({"ON2.TXT"}, e).ok());
  // A drive with one medium has nothing to change to.
  auto single = pc::make_image_drive({one}, {}, error);
  EXPECT_FALSE(single->change_medium());
}

// A read-only image file is a write-protected medium: reads work, every write is the critical
// error 0 and the file keeps every byte. Root may write to any file, so the check runs in a
// child process without privileges when the test runs as root.
TEST(FatImage, read_only_image_file_is_a_write_protected_medium) {
  fattest::TempDir t;
  const std::string img = t.file("ro.img");
  ASSERT_EQ(run(mkfs("-F 12 " + quote(img) + " 720")), 0);
  fattest::write_host(t.file("a.txt"), "kept");
  ASSERT_EQ(run(mtools("mcopy " + quote(t.file("a.txt")) + " ::/A.TXT", img)), 0);
  const std::string before = fattest::read_host(img);
  ASSERT_EQ(::chmod(img.c_str(), 0444), 0);
  // The child may run as another user, who needs to get into the temporary directory to reach the
  // image.
  ASSERT_EQ(::chmod(t.path.c_str(), 0755), 0);
  constexpr uid_t kNobody = 65534;
  // Exit codes of the child: 0 as expected, else the number of the failed check.
  auto check = [](const std::string& image) -> int {
    std::string error;
    auto d = pc::make_image_drive({image}, {}, error);
    if (!d) return 1;
    std::string got;
    if (!fattest::read_file(*d, "A.TXT", got).ok() || got != "kept") return 2;
    // The error must carry both the write-protect code and the mark that it arose in a write.
    pc::Status st = fattest::write_file(*d, "B.TXT", "new");
    if (st.critical != pc::crit::kWriteProtect || !st.write) return 3;
    if (d->remove_file({"A.TXT"}).critical != pc::crit::kWriteProtect) return 4;
    if (d->make_directory({"D"}).critical != pc::crit::kWriteProtect) return 5;
    return 0;
  };
  // The checks run in the child, where a failed googletest assertion would not reach the parent's
  // results. That is why check returns a number, which goes back as the exit code.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: once the user ID is no longer root's, the process may not change its
    // group. Exit code 9 means that the privileges could not be given up. _exit ends the child
    // without running the destructors of objects the parent still uses.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(9);
    ::_exit(check(img));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Fails if the child was ended by a signal, in which case there is no exit code to look at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fattest::read_host(img), before);
}

// --fault X:badsector=FIRST-LAST: those logical sectors cannot be read or written; the rest of
// the disk can. Faults of other devices are not the drive's.
TEST(FatImage, bad_sectors_of_the_fault_option_fail_and_the_rest_reads) {
  fattest::TempDir t;
  const std::string img = t.file("bad.img");
  ASSERT_EQ(run(mkfs("-F 12 " + quote(img) + " 1440")), 0);
  fattest::write_host(t.file("a"), pattern(2048, 1));
  fattest::write_host(t.file("b"), pattern(2048, 2));
  ASSERT_EQ(run(mtools("mcopy " + quote(t.file("a")) + " ::/A.BIN", img)), 0);
  ASSERT_EQ(run(mtools("mcopy " + quote(t.file("b")) + " ::/B.BIN", img)), 0);
  std::string error;
  // Mounted without faults, just to learn where the data area starts, as the bad sectors are given
  // by absolute number.
  auto probe = pc::make_image_drive({img}, {}, error);
  ASSERT_TRUE(probe) << error;
  pc::DiskGeometry g;
  ASSERT_TRUE(probe->geometry(g).ok());
  // A.BIN takes the first four clusters of one sector each.
  const uint32_t first = g.first_data_sector + 1, last = g.first_data_sector + 2;
  // The second option is of a kind that does not concern a disk; the mount has to succeed in spite
  // of it.
  auto d = pc::make_image_drive(
      {img}, {pc::FaultOption{"A", "badsector", first, last}, pc::FaultOption{"A", "paper", 0, 0}},
      error);
  ASSERT_TRUE(d) << error;
  std::string got;
  pc::Status st = fattest::read_file(*d, "A.BIN", got);
  ASSERT_TRUE(st.is_critical());
  // A damaged sector must not be reported as a protected disk or an empty drive, since programs
  // and users react to those differently.
  EXPECT_NE(st.critical, pc::crit::kWriteProtect);
  EXPECT_NE(st.critical, pc::crit::kNotReady);
  ASSERT_TRUE(fattest::read_file(*d, "B.BIN", got).ok());
  EXPECT_EQ(got, pattern(2048, 2));
  std::vector<uint8_t> buf(512 * 3);
  EXPECT_TRUE(d->read_sectors(first - 1, 1, buf.data()).ok());
  // Starts on the good sector read just before, but runs over both bad ones. One bad sector in the
  // range is enough to fail the whole call.
  EXPECT_TRUE(d->read_sectors(first - 1, 3, buf.data()).is_critical());
  // Starts right after the last bad sector, so the end of the range is exact: A.BIN's fourth
  // sector and the first two of B.BIN.
  EXPECT_TRUE(d->read_sectors(last + 1, 3, buf.data()).ok());
  // A range whose end lies before its start is refused at mount, with a message, and is not taken
  // as an empty range.
  EXPECT_FALSE(pc::make_image_drive({img}, {pc::FaultOption{"A", "badsector", 9, 3}}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

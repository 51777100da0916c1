// A drive whose map files are kept apart: DOS calls that name them in the root reach the kept
// file, the root's listing never shows it, a file the root holds itself is used where it is; on
// a host directory and on an image made by mkfs.fat.
#include "pc/drives/host/kept_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/image/image_drive.h"
#include "pc/drives/mount.h"
#include "support/test_machine.h"

namespace {

using pc::Status;
namespace fs = std::filesystem;

const pc::DosPath kLog = {"TNET.LOG"};

struct Mounted {
  std::string what;
  std::shared_ptr<pc::Drive> inner, drive;
  std::string image;  // empty for a host directory
};

// The root's listing, as dotted names.
std::vector<std::string> root_names(pc::Drive& d) {
  std::vector<std::string> out;
  uint32_t key = 0;
  EXPECT_TRUE(d.open_directory({}, key).ok());
  pc::DirEntry e;
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) {
    if (!(e.attr & pc::attr::kVolume)) out.push_back(pc::from_fcb_name(e.name));
  }
  return out;
}

Status write_file(pc::Drive& d, const pc::DosPath& p, const std::string& bytes) {
  std::unique_ptr<pc::File> f;
  Status s = d.create_file(p, 0, pc::CreateHint(), f);
  if (!s.ok()) return s;
  uint32_t done = 0;
  s = f->write(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), done);
  const Status closed = f->close();
  return s.ok() ? closed : s;
}

std::string read_file(pc::Drive& d, const pc::DosPath& p) {
  std::unique_ptr<pc::File> f;
  if (!d.open_file(p, 0, f).ok()) return "<none>";
  std::string out(256, '\0');
  uint32_t done = 0;
  f->read(reinterpret_cast<uint8_t*>(out.data()), uint32_t(out.size()), done);
  f->close();
  out.resize(done);
  return out;
}

std::vector<Mounted> drives(const test::TempDir& dir, const std::string& folder) {
  std::vector<Mounted> out;
  dir.mkdir("host");
  auto host = pc::make_host_drive(dir / "host");
  out.push_back(
      {"host directory", host, pc::keep_root_files_apart(host, {"TNET.LOG"}, folder), ""});
  const std::string image = dir / "disk.img";
  EXPECT_EQ(std::system(("mkfs.fat -C --invariant -F 12 " + image + " 1440 >/dev/null").c_str()),
            0);
  std::string error;
  auto fat = pc::make_image_drive({image}, {}, error);
  EXPECT_TRUE(fat) << error;
  out.push_back({"image", fat, pc::keep_root_files_apart(fat, {"TNET.LOG"}, folder), image});
  return out;
}

TEST(KeptFiles, DosCallsOnAMapFileInTheRootReachTheKeptFile) {
  test::TempDir dir;
  const std::string folder = dir / "state/tvn/maps";
  for (Mounted& m : drives(dir, folder)) {
    pc::Drive& d = *m.drive;
    const std::vector<std::string> root = root_names(d);
    pc::ExtendedFreeSpace wrapped, own;
    ASSERT_TRUE(d.extended_free_space(wrapped).ok() && m.inner->extended_free_space(own).ok());
    EXPECT_EQ(wrapped.total_clusters, own.total_clusters) << "the drive's own counts";
    EXPECT_EQ(wrapped.bytes_per_sector, own.bytes_per_sector);
    pc::DirEntry e;
    EXPECT_EQ(d.stat(kLog, e).error, pc::err::kFileNotFound) << m.what;
    EXPECT_EQ(read_file(d, kLog), "<none>") << m.what;
    ASSERT_TRUE(write_file(d, kLog, "map one").ok()) << m.what;
    // It is in the state folder, keyed by the drive's root, and nowhere in the drive.
    const std::string kept = pc::kept_file_path(folder, m.inner->root_key(), "TNET.LOG");
    EXPECT_EQ(kept.substr(0, folder.size()), folder);
    EXPECT_EQ(fs::file_size(kept), 7u) << m.what;
    EXPECT_EQ(root_names(d), root) << m.what;
    EXPECT_EQ(m.inner->stat(kLog, e).error, pc::err::kFileNotFound) << m.what;
    EXPECT_EQ(read_file(d, kLog), "map one") << m.what;
    ASSERT_TRUE(d.stat(kLog, e).ok()) << m.what;
    EXPECT_EQ(e.size, 7u);
    EXPECT_EQ(e.attr, pc::attr::kArchive);
    EXPECT_TRUE(d.set_attributes(kLog, 0).ok()) << m.what;
    EXPECT_EQ(d.set_attributes(kLog, pc::attr::kHidden).error, pc::err::kAccessDenied) << m.what;
    pc::FileIdentity a, b;
    EXPECT_TRUE(d.identify(kLog, a).ok() && d.identify(kLog, b).ok() && a == b) << m.what;
    // Renamed within the kept names, and into the drive: then it is the drive's own file.
    EXPECT_EQ(d.make_directory(kLog).error, pc::err::kAccessDenied) << m.what;
    ASSERT_TRUE(d.rename(kLog, {"SAVED.LOG"}).ok()) << m.what;
    EXPECT_FALSE(fs::exists(kept)) << m.what;
    EXPECT_EQ(read_file(*m.inner, {"SAVED.LOG"}), "map one") << m.what;
    // A name renamed to the map file's becomes the root's own file of that name, used there.
    ASSERT_TRUE(d.rename({"SAVED.LOG"}, kLog).ok()) << m.what;
    EXPECT_EQ(read_file(*m.inner, kLog), "map one") << m.what;
    ASSERT_TRUE(write_file(d, kLog, "map two").ok()) << m.what;
    EXPECT_EQ(read_file(*m.inner, kLog), "map two") << "the root's own file is written";
    EXPECT_FALSE(fs::exists(kept)) << m.what;
    ASSERT_TRUE(d.remove_file(kLog).ok()) << m.what;
    EXPECT_EQ(m.inner->stat(kLog, e).error, pc::err::kFileNotFound) << m.what;
    // The kept file again, removed.
    ASSERT_TRUE(write_file(d, kLog, "map three").ok()) << m.what;
    EXPECT_TRUE(fs::exists(kept)) << m.what;
    EXPECT_TRUE(d.remove_file(kLog).ok()) << m.what;
    EXPECT_FALSE(fs::exists(kept)) << m.what;
    EXPECT_EQ(d.remove_file(kLog).error, pc::err::kFileNotFound) << m.what;
    // Other names and other directories are the drive's.
    ASSERT_TRUE(d.make_directory({"SUB"}).ok()) << m.what;
    ASSERT_TRUE(write_file(d, {"SUB", "TNET.LOG"}, "below").ok()) << m.what;
    EXPECT_EQ(read_file(*m.inner, {"SUB", "TNET.LOG"}), "below") << m.what;
    if (!m.image.empty()) {
      EXPECT_EQ(std::system(("fsck.fat -n " + m.image + " >/dev/null").c_str()), 0);
    }
  }
}

TEST(KeptFiles, WithoutAFolderNoneIsKept) {
  test::TempDir dir;
  for (Mounted& m : drives(dir, "")) {
    pc::Drive& d = *m.drive;
    EXPECT_EQ(read_file(d, kLog), "<none>") << m.what;
    EXPECT_EQ(write_file(d, kLog, "map").error, pc::err::kAccessDenied) << m.what;
    pc::DirEntry e;
    EXPECT_EQ(m.inner->stat(kLog, e).error, pc::err::kFileNotFound) << m.what;
    EXPECT_EQ(d.remove_file(kLog).error, pc::err::kFileNotFound) << m.what;
  }
}

TEST(KeptFiles, EachRootHasAKeyOfItsOwn) {
  test::TempDir dir;
  dir.mkdir("one");
  dir.mkdir("two");
  auto one = pc::make_host_drive(dir / "one"), two = pc::make_host_drive(dir / "two");
  EXPECT_NE(one->root_key(), two->root_key());
  EXPECT_EQ(one->root_key(), pc::make_host_drive(dir / "one")->root_key()) << "in every run";
  EXPECT_EQ(one->root_key().find('/'), std::string::npos);
}

}  // namespace

// A kill at any moment of an operation never damages what existed before it: each operation is
// run on an image whose writes stop after the first k (for every k), and what is left must
// still hold every untouched file whole, before and after fsck.fat repairs the volume.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "fat_tools.h"
#include "support/killed_store.h"

namespace {

using fattest::dos_path;
using fattest::pattern;
using fattest::quote;
using fattest::run;

using testing_support::KilledStore;

// One case of the test below, whose `run` works on a fresh mount each time: once with no limit to
// count its writes, then once for each kill point. An empty `places` means that just the kept
// files are checked. Otherwise its first entry also picks the old bytes to compare with:
// "TARGET.DAT" stands for kTarget, anything else for kLong.
struct Operation {
  const char* name;
  std::function<void(pc::Drive&)> run;
  // Files the operation may change or move: path -> bytes that must stay as they were
  // (a prefix of the file), wherever the file is found among `places`.
  std::vector<std::string> places;
  // A file that is found must be at least this long and match its old bytes up to here. It is
  // where the operation's first change begins, 4000 for an overwrite from 4000, or the whole 3000
  // bytes of a file that is just moved.
  size_t kept_prefix;
};

const std::string kTarget = pattern(10000, 10), kLong = pattern(3000, 11);

// Writes `data` over an existing file from the absolute position `at`, so 9000 bytes at 4000
// replace the last 6000 of TARGET.DAT's 10000 and extend it to 13000. A failed call ends it
// without a test failure, since it is the image left behind that gets judged.
void append(pc::Drive& d, const std::string& path, uint64_t at, const std::string& data) {
  std::unique_ptr<pc::File> f;
  if (!d.open_file(dos_path(path), 2, f).ok()) return;
  f->set_position(at);
  // Pieces of 4096 spread the work over several calls: 30000 bytes make seven full writes and one
  // of 1328.
  for (size_t i = 0; i < data.size(); i += 4096) {
    uint32_t done = 0, n = uint32_t(std::min<size_t>(4096, data.size() - i));
    if (!f->write(reinterpret_cast<const uint8_t*>(data.data() + i), n, done).ok()) return;
  }
  f->close();
}

const Operation kOperations[] = {
    {"append",
     [](pc::Drive& d) { append(d, "TARGET.DAT", 10000, pattern(30000, 12)); },
     {"TARGET.DAT"},
     10000},
    {"overwrite and extend",
     [](pc::Drive& d) { append(d, "TARGET.DAT", 4000, pattern(9000, 13)); },
     {"TARGET.DAT"},
     4000},
    {"truncate",
     [](pc::Drive& d) {
       std::unique_ptr<pc::File> f;
       uint32_t done = 0;
       if (!d.open_file({"TARGET.DAT"}, 1, f).ok()) return;
       f->set_position(3000);
       // In DOS a write of no bytes sets the file's length to the current position, so this cuts
       // TARGET.DAT from 10000 bytes to 3000.
       f->write(nullptr, 0, done);
       f->close();
     },
     {"TARGET.DAT"},
     3000},
    {"create truncating",
     [](pc::Drive& d) { fattest::write_file(d, "TARGET.DAT", pattern(600, 14)); },
     {},
     0},
    {"create in a full subdirectory",
     [](pc::Drive& d) { fattest::write_file(d, "SUB/NEW.TXT", pattern(2000, 15)); },
     {},
     0},
    {"move a long-named file",
     [](pc::Drive& d) { d.rename(dos_path("DIR/LONGNA~1.TXT"), dos_path("SUB/MOVED.TXT")); },
     {"DIR/LONGNA~1.TXT", "SUB/MOVED.TXT"},
     3000},
    {"move a long-named file keeping its name and long name",
     [](pc::Drive& d) { d.rename(dos_path("DIR/LONGNA~1.TXT"), dos_path("SUB/LONGNA~1.TXT")); },
     {"DIR/LONGNA~1.TXT", "SUB/LONGNA~1.TXT"},
     3000},
    {"create a file with a long name",
     [](pc::Drive& d) {
       std::unique_ptr<pc::File> f;
       // The hint brings the long name, while the path gives the short one.
       if (!d.create_file({"ANEWLO~1.TXT"}, 0, pc::CreateHint("A new long name.txt"), f).ok())
         return;
       uint32_t done = 0;
       const std::string data = pattern(3000, 17);
       f->write(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), done);
       f->close();
     },
     {},
     0},
    {"create, write, date and close a new file",
     [](pc::Drive& d) {
       std::unique_ptr<pc::File> f;
       if (!d.create_file({"DATED.TXT"}, 0, {}, f).ok()) return;
       uint32_t done = 0;
       const std::string data = pattern(3000, 18);
       f->write(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), done);
       // The date is set after the last write but before the close, while the new file is still
       // open.
       f->set_time(0x2000, 0x2C21);
       f->close();
     },
     {},
     0},
    {"move a directory",
     [](pc::Drive& d) { d.rename(dos_path("DIR"), dos_path("SUB/DIR")); },
     {"DIR/LONGNA~1.TXT", "SUB/DIR/LONGNA~1.TXT"},
     3000},
    {"remove a long-named file",
     [](pc::Drive& d) { d.remove_file(dos_path("DIR/LONGNA~1.TXT")); },
     {"DIR/LONGNA~1.TXT"},
     3000},
    {"write a long new file, with another call between its writes",
     [](pc::Drive& d) {
       std::unique_ptr<pc::File> f;
       if (!d.create_file({"LONG.BIN"}, 0, {}, f).ok()) return;
       const std::string data = pattern(60000, 16);
       // Fifteen writes in all. The position tested inside, 28672, is 7 * 4096, so the loop does
       // reach it, after seven of them; with another piece size it must stay a multiple.
       for (size_t i = 0; i < data.size(); i += 4096) {
         // Halfway the file's held-back changes are committed by a call on the volume.
         if (i == 28672) {
           pc::DirEntry e;
           d.stat({"KEEP1.TXT"}, e);
         }
         uint32_t done = 0, n = uint32_t(std::min<size_t>(4096, data.size() - i));
         if (!f->write(reinterpret_cast<const uint8_t*>(data.data() + i), n, done).ok()) return;
       }
       f->close();
     },
     {},
     0},
    {"make and remove directories",
     [](pc::Drive& d) {
       d.make_directory({"NEWDIR"});
       // EMPTY comes from the base image and must have no entries there, or there would be nothing
       // to remove.
       d.remove_directory({"EMPTY"});
     },
     {},
     0},
};

// Files no operation touches, and where they may be found.
struct Kept {
  // More than one place when an operation moves the file along: KEEP2.BIN goes with DIR when that
  // directory is moved into SUB.
  std::vector<std::string> places;
  std::string bytes;
};
// The order counts: populated_image() takes the first two by index for KEEP1.TXT and KEEP2.BIN.
// The third must match the "s5" it copies into SUB.
const std::vector<Kept> kKept = {
    {{"KEEP1.TXT"}, pattern(5000, 20)},
    {{"DIR/KEEP2.BIN", "SUB/DIR/KEEP2.BIN"}, pattern(20000, 21)},
    {{"SUB/S05.TXT"}, "s5"},
};

// Builds the starting image with mkfs.fat and mtools rather than with the drive under test, so a
// fault in the drive can't spoil the starting point. The result is plain bytes, cheap to copy for
// each kill point.
std::vector<uint8_t> populated_image(const fattest::TempDir& t) {
  const std::string img = t.file("base.img");
  EXPECT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 " + quote(img) + " 1440"), 0);
  fattest::write_host(t.file("k1"), kKept[0].bytes);
  fattest::write_host(t.file("k2"), kKept[1].bytes);
  fattest::write_host(t.file("target"), kTarget);
  fattest::write_host(t.file("Long Name File.txt"), kLong);
  fattest::write_host(t.file("s5"), "s5");
  auto m = [&](const std::string& c) { EXPECT_EQ(run(fattest::mtools(c, img)), 0) << c; };
  m("mmd ::/DIR ::/SUB ::/EMPTY");
  m("mcopy " + quote(t.file("k1")) + " ::/KEEP1.TXT");
  m("mcopy " + quote(t.file("k2")) + " ::/DIR/KEEP2.BIN");
  m("mcopy " + quote(t.file("target")) + " ::/TARGET.DAT");
  // The alias made for this name is LONGNA~1.TXT, by which the operations find the file.
  m("mcopy " + quote(t.file("Long Name File.txt")) + " ::/DIR/");
  // SUB's one cluster full: 14 entries after "." and "..".
  for (int i = 0; i < 14; ++i)
    m("mcopy " + quote(t.file("s5")) + " ::/SUB/S" + (i < 10 ? "0" : "") + std::to_string(i) +
      ".TXT");
  std::string bytes = fattest::read_host(img);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Mounts `bytes` through a store that stops writing after `budget` writes, or has no limit at -1.
// The store works on the caller's vector, which must outlive the drive and holds the result
// afterwards. `*store` is a borrowed pointer, good while the drive lives. Null when the mount
// fails.
std::shared_ptr<pc::FatDrive> mount_bytes(std::vector<uint8_t>& bytes, int budget,
                                          KilledStore** store) {
  auto s = std::make_unique<KilledStore>(bytes, budget);
  *store = s.get();
  std::string error;
  auto vol = pc::mount_store(std::move(s), {}, error);
  return vol ? std::make_shared<pc::FatDrive>(vol) : nullptr;
}

// The bytes of the first of `places` that exists, through mtools; empty when none does.
std::string found_with_mtools(const std::string& img, const std::vector<std::string>& places,
                              const fattest::TempDir& t, bool& found) {
  // `found` tells a missing file from an empty one, since both give an empty string.
  found = false;
  for (const auto& p : places) {
    const std::string out = t.file("got");
    std::remove(out.c_str());
    if (run(fattest::mtools("mcopy -n ::/" + p + " " + quote(out), img)) == 0) {
      found = true;
      return fattest::read_host(out);
    }
  }
  return {};
}

// The separate check of `found` makes a lost file show up as lost, not just as wrong bytes.
void expect_whole(const std::string& img, const fattest::TempDir& t, const std::string& when) {
  for (const Kept& k : kKept) {
    bool found = false;
    EXPECT_EQ(found_with_mtools(img, k.places, t, found), k.bytes) << when << ": " << k.places[0];
    EXPECT_TRUE(found) << when << ": " << k.places[0];
  }
}

class FatKill : public ::testing::TestWithParam<Operation> {};

TEST_P(FatKill, leaves_every_file_that_existed_whole_at_every_write) {
  fattest::TempDir t;
  const std::vector<uint8_t> base = populated_image(t);
  const Operation& op = GetParam();
  std::vector<uint8_t> full = base;
  KilledStore* store = nullptr;
  auto d = mount_bytes(full, -1, &store);
  ASSERT_TRUE(d);
  op.run(*d);
  // Read while `d` still holds the store that counts.
  const int writes = store->writes();
  ASSERT_GT(writes, 0);
  // Up to 31 writes each kill point is tried; above that they are sampled, 100 writes giving a
  // step of 6.
  const int step = std::max(1, writes / 16);
  // The last step is shortened so that the complete run is tested too: with 100 writes and a step
  // of 6, k goes from 96 to 100 instead of 102.
  for (int k = 0; k <= writes; k += (k + step > writes && k != writes) ? writes - k : step) {
    std::vector<uint8_t> bytes = base;
    auto killed = mount_bytes(bytes, k, &store);
    op.run(*killed);
    // The drive goes before `bytes` is saved, so whatever it might write on its way out is in the
    // image as well, under the same budget.
    killed.reset();
    const std::string img = t.file("killed.img");
    fattest::write_host(img, std::string(bytes.begin(), bytes.end()));
    const std::string when = std::string(op.name) + ", killed after " + std::to_string(k) + " of " +
                             std::to_string(writes) + " writes";
    expect_whole(img, t, when);
    auto check_changed = [&](const std::string& phase) {
      if (op.places.empty()) return;
      bool found = false;
      std::string got = found_with_mtools(img, op.places, t, found);
      if (found) {
        EXPECT_GE(got.size(), op.kept_prefix) << when << phase;
        const std::string& old = op.places[0] == "TARGET.DAT" ? kTarget : kLong;
        EXPECT_EQ(got.substr(0, op.kept_prefix), old.substr(0, op.kept_prefix)) << when << phase;
      } else {
        // A file may be missing just for the removal, which is recognised by its name: renaming
        // that operation means changing this text too.
        EXPECT_EQ(std::string(op.name), "remove a long-named file") << when << phase;
      }
    };
    check_changed("");
    // What a user does after a crash: let fsck.fat repair the volume. Nothing is lost to it.
    // A directory moved when the kill came has two entries for a moment; fsck.fat cuts the
    // second to nothing in one pass and drops it in the next.
    std::string repair, report, pass;
    for (int i = 0; i < 3 && !fattest::fsck_clean(img); ++i) {
      // The exit status is ignored because fsck.fat also returns nonzero when it has corrected
      // something; the check after the loop decides.
      run(fattest::tool("fsck.fat") + " -a " + quote(img), &pass);
      repair += pass;
    }
    EXPECT_TRUE(fattest::fsck_clean(img, &report)) << when << ", repaired:\n"
                                                   << repair << "after repair:\n"
                                                   << report;
    expect_whole(img, t, when + ", after repair");
    check_changed(", after repair");
    // Stops at the first bad kill point, so that one fault isn't reported again for the later
    // ones.
    if (::testing::Test::HasFailure()) return;
    if (k == writes) break;
  }
}

// GoogleTest takes only letters, digits and underscores here, so "move a long-named file" becomes
// move_a_long_named_file. Names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Operations, FatKill, ::testing::ValuesIn(kOperations),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace

// Each command that changes a disk image, run headless and killed at each of its writes to the
// image (--fault X:kill=N for N = 1, 2, ... until a run ends without the kill): once the next
// mount has rolled back what the kill left, fsck.fat -n finds the volume clean, the journal is
// gone, every file that was there is whole, a file being moved or renamed is whole in exactly
// one of its two places, a file being written (a copy, a log file, an installed file) is absent,
// as it was, or a part of its new bytes from their start, and a directory being made is absent
// or empty. Copy, Move, Erase and Rename of tagged files, Remove and Make Directory on the map,
// Copy Directory of a host tree, the map's log file written at start-up, TVSTART's installation,
// and a copy that a bad sector ends, on FAT12 and FAT16 images and on the FAT16 partition of a
// hard-disk image. The run that is not killed shows that the keys did the command.
//
// The rollback is killed too: a mount killed at each of its writes back leaves the journal, so
// that the mount after it ends on the very bytes of a rollback that was not killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "pc/base/bytes.h"
#include "pc/drives/image/fat_layout.h"
#include "pc/drives/image/fat_volume.h"
#include "pc/drives/image/undo_journal.h"
#include "program/tvstart/tvstart_support.h"
#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using listing::mtools;
using listing::quote;
using listing::shell;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::RunExtras;
using testing_support::RunResult;
using testing_support::write_file;

constexpr int kKilled = 128 + 9;

// A file's bytes in one read: images are megabytes, read again and again.
std::string bytes_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string out(in ? size_t(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(out.data(), std::streamsize(out.size()));
  return out;
}

constexpr size_t kBlock = 4096;

// The first bytes of the blocks of kBlock bytes in which `a` and `b` differ (of one size).
std::vector<size_t> blocks_between(const std::string& a, const std::string& b) {
  std::vector<size_t> out;
  for (size_t at = 0; at < a.size(); at += kBlock) {
    const size_t n = std::min(kBlock, a.size() - at);
    if (a.compare(at, n, b, at, n) != 0) out.push_back(at);
  }
  return out;
}

// Those blocks of the file at `path` get their bytes from `bytes`, in place (an image keeps its
// identity).
void put_blocks(const std::string& path, const std::string& bytes,
                const std::vector<size_t>& blocks) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  for (const size_t at : blocks) {
    f.seekp(std::streamoff(at));
    f.write(bytes.data() + at, std::streamsize(std::min(kBlock, bytes.size() - at)));
  }
}

// Whether those blocks of the file hold their bytes of `bytes`.
bool same_blocks(const std::string& path, const std::string& bytes,
                 const std::vector<size_t>& blocks) {
  std::ifstream f(path, std::ios::binary);
  std::string got(kBlock, '\0');
  for (const size_t at : blocks) {
    const size_t n = std::min(kBlock, bytes.size() - at);
    f.seekg(std::streamoff(at));
    if (!f.read(got.data(), std::streamsize(n)) || bytes.compare(at, n, got, 0, n) != 0)
      return false;
  }
  return true;
}

// Makes the file at `path` hold `bytes`, writing only the blocks that differ: the runs of the
// campaign do not each write megabytes.
void restore(const std::string& path, const std::string& bytes) {
  const std::string now = bytes_in(path);
  if (now.size() != bytes.size()) {
    write_file(path, bytes);
    return;
  }
  put_blocks(path, bytes, blocks_between(now, bytes));
}

// The kinds of disk a command runs on.
enum class Fs { kFat12, kFat16, kPartitioned };

// A disk image: its file, and where the volume starts in it (a partition's first byte).
struct Disk {
  std::string file;
  uint64_t offset = 0;
  // The volume as mtools takes it.
  std::string volume() const { return offset ? file + "@@" + std::to_string(offset) : file; }
};

constexpr uint32_t kPartitionStart = 63;  // sectors before the partition: one track
constexpr uint32_t kFat16Kb = 16384;      // FAT16 volumes of 16 MB, alone or in a partition
constexpr uint8_t kFat16BelowThirtyTwoMb = 0x04;

// An image made by mkfs.fat in `dir`; a hard-disk image is a master boot record with one FAT16
// partition.
Disk make_disk(const std::string& dir, Fs kind) {
  fs::create_directories(dir);
  switch (kind) {
    case Fs::kFat12:
      return {listing::make_named_image(dir, "disk.img", "-F 12", 1440)};
    case Fs::kFat16:
      return {listing::make_named_image(dir, "disk.img", "-F 16", int(kFat16Kb))};
    case Fs::kPartitioned: {
      const Disk d{dir + "/hd.img", uint64_t(kPartitionStart) * pc::mbr::kSectorSize};
      std::string bytes(d.offset + kFat16Kb * 1024ull, '\0');
      auto* e = reinterpret_cast<uint8_t*>(bytes.data()) + pc::mbr::kPartitionTable;
      e[pc::mbr::kStatus] = 0x80;
      e[pc::mbr::kType] = kFat16BelowThirtyTwoMb;
      pc::store32(e + pc::mbr::kFirstSector, kPartitionStart);
      pc::store32(e + pc::mbr::kSectorCount, kFat16Kb * 2);
      bytes[pc::bpb::kSignature] = char(pc::bpb::kSignature0);
      bytes[pc::bpb::kSignature + 1] = char(pc::bpb::kSignature1);
      write_file(d.file, bytes);
      EXPECT_TRUE(shell("mkfs.fat --invariant -F 16 --offset=" + std::to_string(kPartitionStart) +
                        " " + quote(d.file) + " " + std::to_string(kFat16Kb)));
      return d;
    }
  }
  return {};
}

// The bytes of one cluster of the volume.
uint32_t cluster_bytes(const Disk& d) {
  const std::string boot = bytes_in(d.file).substr(d.offset, pc::mbr::kSectorSize);
  const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
  return uint32_t(pc::load16(b + pc::bpb::kBytesPerSector)) * b[pc::bpb::kSectorsPerCluster];
}

// A file of the volume as mtools reads it; nullopt when it is not there.
std::optional<std::string> on_image(const Disk& d, const std::string& path) {
  const std::string out = make_temp_dir("got") + "/file";
  if (!shell(mtools(d.volume(), "mcopy", "-n " + quote("::/" + path) + " " + quote(out))))
    return std::nullopt;
  return read_file(out);
}

// What mdir lists of a directory of the volume (bare names); nullopt when it is not there.
std::optional<std::string> directory_listing(const Disk& d, const std::string& path) {
  const auto [out, status] = testing_support::run_shell(
      mtools(d.volume(), "mdir", "-b " + quote("::/" + path)) + " 2>/dev/null");
  if (status != 0) return std::nullopt;
  return out;
}

// A file's bytes as a failure tells them: how many, or that it is absent.
std::string described(const std::optional<std::string>& got) {
  return got ? std::to_string(got->size()) + " bytes" : "absent";
}

// Whether the file is there with these bytes.
::testing::AssertionResult holds(const Disk& d, const std::string& path, const std::string& bytes) {
  const auto got = on_image(d, path);
  if (got == bytes) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << ": " << described(got) << ", not the "
                                       << bytes.size() << " bytes it should hold";
}

std::string bytes_of(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 167 + size_t(seed) * 31 + i / 251) & 0xFF);
  return s;
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// What the volume must hold after any kill.
struct Expect {
  std::map<std::string, std::string> whole;  // path -> bytes: there, as they were
  // A file being moved or renamed: its bytes, in exactly one of its two places.
  struct Moved {
    std::string from, to, bytes;
  };
  std::vector<Moved> moved;
  // Files being written: path -> the bytes they get (absent, a part of these from their start,
  // or the bytes they had before, given in `before`).
  std::map<std::string, std::string> written;
  std::map<std::string, std::string> before;
  // Files that are there as they were, or gone.
  std::map<std::string, std::string> whole_or_gone;
  // Directories being made: absent, or there and empty.
  std::set<std::string> made;
  // The bytes before the volume (a hard disk's boot record and the rest of its first track).
  std::string before_volume;
};

// What fsck.fat -n reports of the volume; empty when it is clean. fsck.fat takes no offset: a
// partition is checked in a file of its own bytes.
std::string fsck_problems(const Disk& d) {
  std::string volume = d.file;
  if (d.offset) {
    volume = d.file + ".part";
    restore(volume, bytes_in(d.file).substr(d.offset));
  }
  const std::string out = d.file + ".fsck";
  if (std::system(("fsck.fat -n " + quote(volume) + " >" + quote(out) + " 2>&1").c_str()) == 0)
    return "";
  const std::string report = read_file(out);
  return report.empty() ? "fsck.fat failed" : report;
}

// The undo journals left in the state directory.
std::vector<std::string> journals_left() {
  std::error_code ec;
  std::vector<std::string> out;
  for (fs::directory_iterator it(pc::undo_directory(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    out.push_back(it->path().string());
  return out;
}

void check(const Disk& d, const Expect& e, const std::string& when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(fsck_problems(d), "");
  if (d.offset) {
    EXPECT_TRUE(bytes_in(d.file).compare(0, d.offset, e.before_volume) == 0)
        << "the bytes before the partition changed";
  }
  for (const auto& [path, bytes] : e.whole) EXPECT_TRUE(holds(d, path, bytes));
  for (const Expect::Moved& m : e.moved) {
    const auto from = on_image(d, m.from), to = on_image(d, m.to);
    EXPECT_NE(from.has_value(), to.has_value()) << m.from;
    EXPECT_TRUE((from ? *from
                 : to ? *to
                      : "") == m.bytes)
        << m.from << ": " << described(from) << ", " << m.to << ": " << described(to);
  }
  for (const auto& [path, bytes] : e.written) {
    const auto got = on_image(d, path);
    if (!got) continue;
    const auto before = e.before.find(path);
    EXPECT_TRUE(is_prefix(*got, bytes) || (before != e.before.end() && *got == before->second))
        << path << ": " << got->size() << " bytes";
  }
  for (const auto& [path, bytes] : e.whole_or_gone) {
    const auto got = on_image(d, path);
    if (got) {
      EXPECT_TRUE(*got == bytes) << path << ": " << described(got);
    }
  }
  for (const std::string& path : e.made) {
    const auto listed = directory_listing(d, path);
    if (listed) {
      EXPECT_EQ(*listed, "") << path;
    }
  }
}

// A command on a disk.
struct Operation {
  const char* name;
  // Fills the disk (made in `dir`/d) and makes the host files in `dir`; fills in what to expect.
  std::function<void(const std::string& dir, const Disk& d, Expect& e)> fill;
  // Runs the command with the fault ("--fault", "D:kill=N") on the disk's drive.
  std::function<RunResult(const std::string& dir, const Disk& d,
                          const std::vector<std::string>& fault, const RunExtras& extras)>
      run;
  char drive;  // the disk's letter
  // After the run that was not killed: what the command did.
  std::function<void(const Disk& d, const Expect& e)> done;
};

// Files of these names and bytes copied onto the volume's directory `to` (through host files in
// `dir`).
void put(const Disk& d, const std::string& dir, const std::string& to,
         const std::map<std::string, std::string>& files) {
  const std::string staging = dir + "/staging" + std::to_string(std::hash<std::string>{}(to));
  fs::create_directories(staging);
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    write_file(staging + "/" + name, bytes);
    paths.push_back(staging + "/" + name);
  }
  ASSERT_TRUE(listing::mcopy(d.volume(), paths, to));
}

// TVN with the log files of its configuration on (the default).
std::string tvn_logging() {
  return listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1);
}

RunResult tvn_run(const std::string& exe, const std::vector<std::string>& drives,
                  const std::vector<std::string>& more, const std::string& keys,
                  const RunExtras& extras) {
  // The map's log file in the image's root (--map-files root), among the writes killed.
  std::vector<std::string> args = {"--map-files", "root"};
  for (const std::string& d : drives) args.insert(args.end(), {"--drive", d});
  args.insert(args.end(), more.begin(), more.end());
  return testing_support::run_headless(exe, args, keys, "", extras);
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// TVN with the disk as C: and nothing else.
auto on_c(std::string (*exe)(), const std::string& keys) {
  return
      [exe, keys](const std::string&, const Disk& d, const std::vector<std::string>& fault,
                  const RunExtras& x) { return tvn_run(exe(), {"C=" + d.file}, fault, keys, x); };
}

// TVN with the host directory `dir`/c as C: and the disk as D:, more faults of D: first.
auto host_c_onto_d(const std::string& keys, const std::vector<std::string>& faults = {}) {
  return [keys, faults](const std::string& dir, const Disk& d,
                        const std::vector<std::string>& fault, const RunExtras& x) {
    return tvn_run(listing::tvn_without_log_files(), {"C=" + dir + "/c", "D=" + d.file},
                   plus(faults, fault), keys, x);
  };
}

// Every file written holds all its bytes.
void all_written(const Disk& d, const Expect& e) {
  for (const auto& [path, bytes] : e.written) EXPECT_TRUE(holds(d, path, bytes));
}

const Operation kCopy = {
    "copy",
    [](const std::string& dir, const Disk& d, Expect& e) {
      e.whole = {{"KEEP1.TXT", bytes_of(5000, 1)}, {"SUB/KEEP2.BIN", bytes_of(20000, 2)}};
      ASSERT_TRUE(listing::mmd(d.volume(), "/SUB"));
      put(d, dir, "/", {{"KEEP1.TXT", e.whole["KEEP1.TXT"]}, {"OLD.BIN", bytes_of(3000, 3)}});
      put(d, dir, "/SUB", {{"KEEP2.BIN", e.whole["SUB/KEEP2.BIN"]}});
      e.before["OLD.BIN"] = bytes_of(3000, 3);
      e.written = {{"A.BIN", bytes_of(9000, 4)},
                   {"B.BIN", bytes_of(70000, 5)},
                   {"OLD.BIN", bytes_of(7000, 6)}};
      fs::create_directories(dir + "/c");
      for (const auto& [name, bytes] : e.written) write_file(dir + "/c/" + name, bytes);
    },
    host_c_onto_d("\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\""), 'D', all_written};

// The data of B.BIN meets sectors that refuse writes: the critical error ends the command, and
// the partial copy is removed; a kill anywhere on that way leaves what any other kill leaves.
const Operation kCopyOntoBadSectors = {
    "copy_onto_bad_sectors",
    [](const std::string& dir, const Disk& d, Expect& e) {
      kCopy.fill(dir, d, e);
      // The command ends before OLD.BIN.
      e.whole["OLD.BIN"] = e.before["OLD.BIN"];
      e.written.erase("OLD.BIN");
    },
    // On a 1.44 MB diskette: clusters 102 to 112, which B.BIN takes after the files before it.
    host_c_onto_d("\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\" Wait*10 \"x\"",
                  {"--fault", "D:badsector=135-145"}),
    'D',
    [](const Disk& d, const Expect& e) {
      EXPECT_TRUE(holds(d, "A.BIN", e.written.at("A.BIN")));
      EXPECT_FALSE(on_image(d, "B.BIN"));
    }};

const Operation kMove = {"move",
                         [](const std::string& dir, const Disk& d, Expect& e) {
                           ASSERT_TRUE(listing::mmd(d.volume(), "/DST"));
                           ASSERT_TRUE(listing::mmd(d.volume(), "/SRC"));
                           std::map<std::string, std::string> files;
                           for (int i = 0; i < 10; ++i) {
                             const std::string name = "F" + std::to_string(i) + ".BIN";
                             files[name] = bytes_of(4096 + size_t(i) * 900, 10 + i);
                             e.moved.push_back({"SRC/" + name, "DST/" + name, files[name]});
                           }
                           put(d, dir, "/SRC", files);
                           e.whole = {{"KEEP.TXT", bytes_of(700, 7)}};
                           put(d, dir, "/", e.whole);
                         },
                         [](const std::string&, const Disk& d,
                            const std::vector<std::string>& fault, const RunExtras& x) {
                           return tvn_run(listing::tvn_without_log_files(), {"C=" + d.file},
                                          plus({"--start", "C:\\SRC"}, fault),
                                          "\"T\" \"A\" \"M\" \"T\" Home Right Enter Enter", x);
                         },
                         'C',
                         [](const Disk& d, const Expect& e) {
                           for (const Expect::Moved& m : e.moved)
                             EXPECT_TRUE(holds(d, m.to, m.bytes));
                         }};

const Operation kErase = {
    "erase",
    [](const std::string& dir, const Disk& d, Expect& e) {
      e.whole = {{"B.TXT", bytes_of(3000, 20)}, {"SUB/KEEP.BIN", bytes_of(9000, 21)}};
      e.whole_or_gone = {{"A.TXT", bytes_of(5000, 22)},
                         {"C.BIN", bytes_of(40000, 23)},
                         {"D.TXT", bytes_of(1, 24)}};
      ASSERT_TRUE(listing::mmd(d.volume(), "/SUB"));
      put(d, dir, "/", e.whole_or_gone);
      put(d, dir, "/", {{"B.TXT", e.whole["B.TXT"]}});
      put(d, dir, "/SUB", {{"KEEP.BIN", e.whole["SUB/KEEP.BIN"]}});
      ASSERT_TRUE(listing::mattrib(d.volume(), "+r", "/B.TXT"));
    },
    on_c(listing::tvn_without_log_files, "\"T\" \"A\" \"E\" \"T\" Alt-E"), 'C',
    [](const Disk& d, const Expect& e) {
      for (const auto& [path, bytes] : e.whole_or_gone) EXPECT_FALSE(on_image(d, path)) << path;
    }};

// Two and a half clusters of directory entries in A, all of them erased since.
const Operation kRemoveDirectory = {
    "remove_directory",
    [](const std::string& dir, const Disk& d, Expect& e) {
      ASSERT_TRUE(listing::mmd(d.volume(), "/A"));
      ASSERT_TRUE(listing::mmd(d.volume(), "/B"));
      std::map<std::string, std::string> many;
      const uint32_t entries = cluster_bytes(d) * 5 / 2 / pc::fat::kEntryBytes;
      for (uint32_t i = 0; i < entries; ++i) many["N" + std::to_string(i) + ".TXT"] = "n";
      put(d, dir, "/A", many);
      ASSERT_TRUE(shell(mtools(d.volume(), "mdel", quote("::/A/N*.TXT"))));
      e.whole = {{"B/KEEP.BIN", bytes_of(6000, 30)}, {"ROOT.TXT", bytes_of(100, 31)}};
      put(d, dir, "/B", {{"KEEP.BIN", e.whole["B/KEEP.BIN"]}});
      put(d, dir, "/", {{"ROOT.TXT", e.whole["ROOT.TXT"]}});
    },
    // With log files, so that the map is there at once (its log file is written first).
    on_c(tvn_logging, "D Right R"), 'C',
    [](const Disk& d, const Expect&) { EXPECT_FALSE(directory_listing(d, "A")); }};

// P's cluster is full of entries: the new directory takes a cluster for itself and one for P.
const Operation kMakeDirectory = {
    "make_directory",
    [](const std::string& dir, const Disk& d, Expect& e) {
      ASSERT_TRUE(listing::mmd(d.volume(), "/P"));
      std::map<std::string, std::string> full;
      const uint32_t entries = cluster_bytes(d) / pc::fat::kEntryBytes - 2;  // after . and ..
      for (uint32_t i = 0; i < entries; ++i) full["F" + std::to_string(i) + ".TXT"] = "f";
      put(d, dir, "/P", full);
      e.whole = {{"P/F0.TXT", "f"},
                 {"P/F" + std::to_string(entries - 1) + ".TXT", "f"},
                 {"ROOT.TXT", bytes_of(3000, 60)}};
      put(d, dir, "/", {{"ROOT.TXT", e.whole["ROOT.TXT"]}});
      e.made = {"P/NEW"};
    },
    on_c(tvn_logging, "D Right M \"NEW\" Enter"), 'C',
    [](const Disk& d, const Expect&) { EXPECT_EQ(directory_listing(d, "P/NEW"), ""); }};

// Long names whose entries straddle directory sectors: each rename takes them away as well.
const Operation kRename = {
    "rename",
    [](const std::string& dir, const Disk& d, Expect& e) {
      e.whole = {{"KEEP.TXT", bytes_of(2000, 70)}};
      put(d, dir, "/", e.whole);
      std::map<std::string, std::string> named;
      for (int i = 1; i <= 3; ++i) {
        const std::string name = "Long File Name number " + std::to_string(i) + ".txt";
        named[name] = bytes_of(1500 * size_t(i), 70 + i);
        e.moved.push_back({name, "R" + std::to_string(i) + ".TXT", named[name]});
      }
      put(d, dir, "/", named);
    },
    // The list: KEEP.TXT, then the three by their short names.
    on_c(listing::tvn_without_log_files,
         "Down Space Space Space \"R\" \"T\" \"R1.TXT\" Enter \"R2.TXT\" Enter \"R3.TXT\" Enter"),
    'C',
    [](const Disk& d, const Expect& e) {
      for (const Expect::Moved& m : e.moved) EXPECT_TRUE(holds(d, m.to, m.bytes));
    }};

// A host tree (A\A1.TXT, A\B\B1.TXT, A\B\B2.DAT, A\B\C\C1.TXT, Z\Z1.TXT) with B and C tagged on
// the map; the image has an A already, with a file of its own.
const Operation kCopyDirectory = {
    "copy_directory",
    [](const std::string& dir, const Disk& d, Expect& e) {
      const std::string c = dir + "/c";
      for (const char* sub : {"/A/B/C", "/Z"}) fs::create_directories(c + sub);
      const std::map<std::string, std::string> tree = {{"A/A1.TXT", bytes_of(10, 80)},
                                                       {"A/B/B1.TXT", bytes_of(100, 81)},
                                                       {"A/B/B2.DAT", bytes_of(65521, 82)},
                                                       {"A/B/C/C1.TXT", bytes_of(1000, 83)},
                                                       {"Z/Z1.TXT", bytes_of(10000, 84)}};
      for (const auto& [path, bytes] : tree) write_file(c + "/" + path, bytes);
      for (const char* path : {"A/B/B1.TXT", "A/B/B2.DAT", "A/B/C/C1.TXT"})
        e.written[path] = tree.at(path);
      ASSERT_TRUE(listing::mmd(d.volume(), "/A"));
      e.whole = {{"A/OWN.TXT", bytes_of(4000, 85)}, {"ROOT.TXT", bytes_of(300, 86)}};
      put(d, dir, "/A", {{"OWN.TXT", e.whole["A/OWN.TXT"]}});
      put(d, dir, "/", {{"ROOT.TXT", e.whole["ROOT.TXT"]}});
    },
    // Copy Directory to D:, the map of C:, Down Right to B, T tags B and C.
    host_c_onto_d("\"C\" \"D\" \"D\" Down Right \"T\" Enter \"Y\""), 'D',
    [](const Disk& d, const Expect& e) {
      all_written(d, e);
      EXPECT_FALSE(on_image(d, "A/A1.TXT"));
      EXPECT_FALSE(on_image(d, "Z/Z1.TXT"));
    }};

const Operation kLogFile = {
    "log_file",
    [](const std::string& dir, const Disk& d, Expect& e) {
      for (const char* sub : {"/X", "/X/Y", "/Z"}) ASSERT_TRUE(listing::mmd(d.volume(), sub));
      e.whole = {{"X/Y/KEEP.BIN", bytes_of(12000, 40)}, {"README.TXT", bytes_of(900, 41)}};
      put(d, dir, "/X/Y", {{"KEEP.BIN", e.whole["X/Y/KEEP.BIN"]}});
      put(d, dir, "/", {{"README.TXT", e.whole["README.TXT"]}});
      // Its bytes are those of the run that is not killed.
      e.written = {{"TARVO.LOG", ""}};
    },
    on_c(tvn_logging, ""), 'C',
    [](const Disk& d, const Expect&) {
      const auto log = on_image(d, "TARVO.LOG");
      ASSERT_TRUE(log);
      EXPECT_GT(log->size(), 1000u);
    }};

const Operation kInstall = {
    "install",
    [](const std::string& dir, const Disk& d, Expect& e) {
      e.whole = {{"KEEP.TXT", bytes_of(5000, 50)}, {"DOS/TOOL.COM", bytes_of(30000, 51)}};
      ASSERT_TRUE(listing::mmd(d.volume(), "/DOS"));
      put(d, dir, "/", {{"KEEP.TXT", e.whole["KEEP.TXT"]}});
      put(d, dir, "/DOS", {{"TOOL.COM", e.whole["DOS/TOOL.COM"]}});
      tvstart_test::make_products(dir + "/src");
      for (const std::string& name : tvstart_test::product_names())
        e.written["TARVO/" + name] = read_file(dir + "/src/" + name);
    },
    [](const std::string& dir, const Disk& d, const std::vector<std::string>& fault,
       const RunExtras& x) {
      std::vector<std::string> args = {"--drive", "C=" + dir + "/src", "--drive", "D=" + d.file};
      args.insert(args.end(), fault.begin(), fault.end());
      return testing_support::run_headless(TVSTART_BIN, args, "Enter\n\"d\"\nEnter\n", dir + "/src",
                                           x);
    },
    'D', all_written};

struct Campaign {
  const Operation* op;
  Fs fs;
};

const char* fs_name(Fs fs) {
  return fs == Fs::kFat12 ? "FAT12" : fs == Fs::kFat16 ? "FAT16" : "partitioned_FAT16";
}

void PrintTo(const Campaign& c, std::ostream* os) {
  *os << c.op->name << " on " << fs_name(c.fs);
}

const Campaign kCampaigns[] = {
    {&kCopy, Fs::kFat12},
    {&kCopy, Fs::kFat16},
    {&kCopy, Fs::kPartitioned},
    {&kCopyOntoBadSectors, Fs::kFat12},
    {&kMove, Fs::kFat12},
    {&kMove, Fs::kFat16},
    {&kMove, Fs::kPartitioned},
    {&kErase, Fs::kFat12},
    {&kErase, Fs::kFat16},
    {&kErase, Fs::kPartitioned},
    {&kRemoveDirectory, Fs::kFat12},
    {&kRemoveDirectory, Fs::kFat16},
    {&kMakeDirectory, Fs::kFat12},
    {&kMakeDirectory, Fs::kFat16},
    {&kRename, Fs::kFat12},
    {&kRename, Fs::kFat16},
    {&kCopyDirectory, Fs::kFat12},
    {&kCopyDirectory, Fs::kFat16},
    {&kLogFile, Fs::kFat12},
    {&kLogFile, Fs::kFat16},
    {&kInstall, Fs::kFat12},
    {&kInstall, Fs::kFat16},
};

// A mount in a child process, killed at its `n`th write to the image; whether the kill came.
bool mount_killed_at(const std::string& image, uint32_t n) {
  const pid_t child = ::fork();
  if (child == 0) {
    pc::MediumFaults faults;
    faults.kill_at_write = n;
    std::string error;
    const bool mounted = pc::mount_image(image, faults, error) != nullptr;
    ::_exit(mounted ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the mount failed";
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What the kill left (the image and its journal file) rolled back by a mount killed at each of
// its writes back, and then by a mount that is not: each ends on `rolled_back`, the bytes of a
// rollback that was not killed, with no journal left. The writes of the rollback.
int kill_each_write_of_the_rollback(const std::string& image, const std::string& left,
                                    const std::string& journal, const std::string& journal_bytes,
                                    const std::string& rolled_back, const std::string& when) {
  // A rollback writes only there; the whole image is compared once, after the mount not killed.
  const std::vector<size_t> blocks = blocks_between(left, rolled_back);
  for (uint32_t m = 1;; ++m) {
    SCOPED_TRACE(when + ", its rollback killed at write " + std::to_string(m));
    put_blocks(image, left, blocks);
    write_file(journal, journal_bytes);
    if (!mount_killed_at(image, m)) {
      EXPECT_TRUE(journals_left().empty());
      EXPECT_TRUE(bytes_in(image) == rolled_back) << "a rollback that was not killed differs";
      return int(m) - 1;
    }
    EXPECT_EQ(journals_left(), std::vector<std::string>{journal}) << "the journal went too soon";
    std::string error;
    EXPECT_TRUE(pc::mount_image(image, {}, error)) << error;
    EXPECT_TRUE(journals_left().empty());
    EXPECT_TRUE(same_blocks(image, rolled_back, blocks))
        << "the rollback did not end as a whole one";
    if (::testing::Test::HasFailure()) return int(m);
  }
}

class KillCampaign : public ::testing::TestWithParam<Campaign> {};

TEST_P(KillCampaign, leaves_the_image_clean_and_every_file_whole_at_every_write) {
  const Operation& op = *GetParam().op;
  const std::string dir = make_temp_dir("kill");
  const Disk disk = make_disk(dir + "/d", GetParam().fs);
  Expect e;
  op.fill(dir, disk, e);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string base = bytes_in(disk.file);
  e.before_volume = base.substr(0, disk.offset);
  // The program's state directory is the test's, so that the mount here finds its journal.
  const char* state = getenv("XDG_STATE_HOME");
  ASSERT_TRUE(state);
  RunExtras extras;
  extras.env = {std::string("XDG_STATE_HOME=") + state};
  // The command once whole: what it does, and the bytes of files whose bytes only it knows.
  {
    const RunResult r = op.run(dir, disk, {}, extras);
    ASSERT_NE(r.status, kKilled);
    for (auto& [path, bytes] : e.written)
      if (bytes.empty()) bytes = on_image(disk, path).value_or("");
    op.done(disk, e);
    EXPECT_TRUE(journals_left().empty());
    EXPECT_EQ(fsck_problems(disk), "");
    ASSERT_FALSE(::testing::Test::HasFailure()) << testing_support::join(r.screen);
  }
  int n = 1, rollback_writes = 0;
  for (;; ++n) {
    restore(disk.file, base);
    const std::vector<std::string> fault = {
        "--fault", std::string(1, op.drive) + ":kill=" + std::to_string(n)};
    const RunResult r = op.run(dir, disk, fault, extras);
    const std::string when =
        ::testing::PrintToString(GetParam()) + ", killed at write " + std::to_string(n);
    if (r.status != kKilled) {
      SCOPED_TRACE(when + " (not reached)");
      EXPECT_TRUE(r.err.empty()) << r.err;
      check(disk, e, when);
      op.done(disk, e);
      break;
    }
    const std::string left = bytes_in(disk.file);
    const std::vector<std::string> journals = journals_left();
    ASSERT_LE(journals.size(), 1u) << when;
    const std::string journal = journals.empty() ? "" : journals[0];
    const std::string journal_bytes = journal.empty() ? "" : read_file(journal);
    // The next mount: what the kill left is rolled back before anything reads the volume.
    {
      std::string error;
      ASSERT_TRUE(pc::mount_image(disk.file, {}, error)) << error;
    }
    EXPECT_TRUE(journals_left().empty()) << when;
    check(disk, e, when);
    if (::testing::Test::HasFailure()) return;
    if (!journal.empty()) {
      rollback_writes += kill_each_write_of_the_rollback(disk.file, left, journal, journal_bytes,
                                                         bytes_in(disk.file), when);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(n, 3) << op.name << ": the command wrote to the image only " << n - 1 << " times";
  EXPECT_GT(rollback_writes, 0) << "no kill left a journal to roll back";
  std::printf("%s: %d writes, %d writes of rollbacks\n",
              ::testing::PrintToString(GetParam()).c_str(), n - 1, rollback_writes);
}

INSTANTIATE_TEST_SUITE_P(Commands, KillCampaign, ::testing::ValuesIn(kCampaigns),
                         [](const auto& info) {
                           return std::string(info.param.op->name) + "_on_" +
                                  fs_name(info.param.fs);
                         });

}  // namespace

// A walk through a host drive reads its directories ahead (pc/drives/host/host_read_ahead.h):
// what it gives is what a search alone would, and nothing read ahead outlives a change.
#include "pc/drives/host/host_read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "pc/drives/host/host_drive.h"
#include "support/test_machine.h"

namespace {

using pc::DirEntry;
using pc::DosPath;

struct Seen {
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
  bool operator==(const Seen&) const = default;
};
using Listed = std::map<std::string, Seen>;

Listed list(pc::Drive& d, const DosPath& path) {
  Listed out;
  uint32_t key = 0;
  EXPECT_TRUE(d.open_directory(path, key).ok());
  DirEntry e;
  for (uint32_t i = 0; d.read_directory(key, i, e).ok(); ++i) {
    out[pc::from_fcb_name(e.name)] = Seen{e.attr, e.time, e.date, e.size};
  }
  return out;
}

// The workers have had the time to read what the walk expects.
void let_workers_read() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void store_bits(const std::string& path, const char* value) {
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value, strlen(value), 0), 0);
}

bool user_attributes_kept(const std::string& dir) {
  const std::string probe = dir + "/probe";
  FILE* f = fopen(probe.c_str(), "w");
  if (!f) return false;
  fclose(f);
  const bool kept = setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
  unlink(probe.c_str());
  return kept;
}

// A tree of every kind of entry, walked by one drive from the root down, each directory then
// listed by a drive of its own that searched nothing before: the same entries, attributes,
// dates and sizes.
TEST(HostReadAhead, AWalkSeesEveryEntryAsASearchAloneDoes) {
  test::TempDir dir;
  const bool xattrs = user_attributes_kept(dir.path());
  for (const char* top : {"one", "two"}) {
    for (const char* mid : {"a", "b", "Long Directory Name"}) {
      const std::string d = std::string(top) + "/" + mid;
      dir.write(d + "/plain.txt", "12345");
      dir.write(d + "/Long File Name.text", "x");
      dir.write(d + "/.dotted", "");
      dir.write(d + "/ro.txt", "r");
      chmod((dir / (d + "/ro.txt")).c_str(), 0444);
      dir.write(d + "/sys.txt", "s");
      dir.write(d + "/kept.txt", "k");
      dir.mkdir(d + "/deep");
      dir.write(d + "/deep/leaf.txt", "leaf");
      symlink("plain.txt", (dir / (d + "/link.txt")).c_str());
      mkfifo((dir / (d + "/fifo")).c_str(), 0644);
      if (xattrs) {
        store_bits(dir / (d + "/sys.txt"), "0x6");   // system, hidden
        store_bits(dir / (d + "/kept.txt"), "0x1");  // no archive bit (read-only is the mode's)
        store_bits(dir / (d + "/deep"), "0x11");     // a read-only directory
      }
      const timespec times[2] = {{1000000000, 0}, {1000000000 + 86400 * 30, 0}};
      utimensat(AT_FDCWD, (dir / (d + "/plain.txt")).c_str(), times, 0);
    }
  }
  auto walker = pc::HostDrive::open(dir.path());
  ASSERT_TRUE(walker);
  walker->read_ahead_with(pc::make_walk_read_ahead);
  std::function<void(const DosPath&)> walk = [&](const DosPath& path) {
    const Listed walked = list(*walker, path);
    auto alone = pc::HostDrive::open(dir.path());
    EXPECT_EQ(walked, list(*alone, path)) << "in " << (path.empty() ? "\\" : path.back());
    let_workers_read();
    for (const auto& [name, seen] : walked) {
      if ((seen.attr & pc::attr::kDirectory) && name != "." && name != "..") {
        DosPath below = path;
        below.push_back(name);
        walk(below);
      }
    }
  };
  walk({});
}

// Changes made through DOS between the searches of a walk show in the directory searched next,
// read ahead before the change: each case changes LEAF.TXT (or its directory) in \A\B.
TEST(HostReadAhead, WhatTheDrivesChangeMeanwhileShowsAtTheNextSearch) {
  struct Case {
    const char* what;
    // The change, through the walking drive or another one on the same directory.
    std::function<void(pc::HostDrive& walker, pc::HostDrive& other, test::TempDir& dir)> change;
    std::function<void(const Listed& after)> check;
  };
  const DosPath leaf = {"A", "B", "LEAF.TXT"};
  const Case cases[] = {
      {"attributes set",
       [&](pc::HostDrive& w, pc::HostDrive&, test::TempDir&) {
         ASSERT_TRUE(w.set_attributes(leaf, pc::attr::kReadOnly).ok());
       },
       [](const Listed& after) { EXPECT_EQ(after.at("LEAF.TXT").attr, pc::attr::kReadOnly); }},
      {"written through a handle opened before",
       [&](pc::HostDrive&, pc::HostDrive&, test::TempDir&) {},  // see below
       [](const Listed& after) { EXPECT_EQ(after.at("LEAF.TXT").size, 9u); }},
      {"created",
       [&](pc::HostDrive& w, pc::HostDrive&, test::TempDir&) {
         std::unique_ptr<pc::File> f;
         ASSERT_TRUE(w.create_file({"A", "B", "NEW.TXT"}, 0, "", f).ok());
         ASSERT_TRUE(f->close().ok());
       },
       [](const Listed& after) { EXPECT_TRUE(after.contains("NEW.TXT")); }},
      {"removed",
       [&](pc::HostDrive& w, pc::HostDrive&, test::TempDir&) {
         ASSERT_TRUE(w.remove_file(leaf).ok());
       },
       [](const Listed& after) { EXPECT_FALSE(after.contains("LEAF.TXT")); }},
      {"renamed",
       [&](pc::HostDrive& w, pc::HostDrive&, test::TempDir&) {
         ASSERT_TRUE(w.rename(leaf, {"A", "B", "MOVED.TXT"}).ok());
       },
       [](const Listed& after) {
         EXPECT_FALSE(after.contains("LEAF.TXT"));
         EXPECT_TRUE(after.contains("MOVED.TXT"));
       }},
      {"written through another drive on the same directory",
       [&](pc::HostDrive&, pc::HostDrive& o, test::TempDir&) {
         std::unique_ptr<pc::File> f;
         ASSERT_TRUE(o.open_file(leaf, 2, f).ok());
         f->set_position(4);
         uint32_t done = 0;
         ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("-more"), 5, done).ok());
         ASSERT_TRUE(f->close().ok());
       },
       [](const Listed& after) { EXPECT_EQ(after.at("LEAF.TXT").size, 9u); }},
      {"changed by the host while a key was awaited",
       [&](pc::HostDrive& w, pc::HostDrive&, test::TempDir& dir) {
         dir.write("A/B/leaf.txt", "123456789");
         w.note_key_wait();
       },
       [](const Listed& after) { EXPECT_EQ(after.at("LEAF.TXT").size, 9u); }},
      {"changed by the host a while before",
       [&](pc::HostDrive&, pc::HostDrive&, test::TempDir& dir) {
         dir.write("A/B/leaf.txt", "123456789");
         std::this_thread::sleep_for(std::chrono::milliseconds(pc::kFreshForMs + 50));
       },
       [](const Listed& after) { EXPECT_EQ(after.at("LEAF.TXT").size, 9u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.write("A/B/leaf.txt", "leaf");
    dir.write("A/other.txt", "o");
    auto walker = pc::HostDrive::open(dir.path());
    auto other = pc::HostDrive::open(dir.path());
    ASSERT_TRUE(walker && other);
    walker->read_ahead_with(pc::make_walk_read_ahead);
    std::unique_ptr<pc::File> early;
    const bool through_handle = std::string(c.what).starts_with("written through a handle");
    if (through_handle) {
      ASSERT_TRUE(walker->open_file(leaf, 2, early).ok());
    }
    // The walk: the root, then \A, where it is seen to walk and \A\B is read ahead.
    list(*walker, {});
    list(*walker, {"A"});
    let_workers_read();
    if (through_handle) {
      early->set_position(4);
      uint32_t done = 0;
      ASSERT_TRUE(early->write(reinterpret_cast<const uint8_t*>("-more"), 5, done).ok());
    }
    c.change(*walker, *other, dir);
    c.check(list(*walker, {"A", "B"}));
    if (early) {
      ASSERT_TRUE(early->close().ok());
    }
  }
}

}  // namespace

// Copies of host files into disk images through DOS, whose long reads are deferred reads: the
// image file takes the bytes from the host file on the host. Each copy is checked against the
// same copy written from memory (the bytes read in first), with mtools and fsck.fat.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fat_tools.h"
#include "pc/dos/dos.h"
#include "pc/drives/host/host_drive.h"
#include "pc/drives/image/image_drive.h"
#include "support/test_machine.h"

namespace {

using fattest::mtools;
using fattest::pattern;
using fattest::quote;
using fattest::run;
namespace err = pc::err;
namespace crit = pc::crit;

constexpr uint16_t kWorkSeg = 0x2000;  // 2000:0000, a buffer of up to 65520 bytes
constexpr pc::FarPtr kHandlerAt{0x3000, 0x0000};
constexpr uint16_t kChunk = 65520;
constexpr uint8_t kReadMode = 0, kReadWriteMode = 2;
constexpr uint8_t kFail = 3;  // the critical-error handler's answer

class FatHostCopy : public testing::Test {
 protected:
  // A fresh image made by mkfs.fat (FAT "12" or "16", of `kb` kilobytes) as drive D, the host
  // directory as drive C.
  void make(const std::string& fat, int kb, const std::vector<pc::FaultOption>& faults = {}) {
    m_.reset();
    std::remove(img_.c_str());
    ASSERT_EQ(run(fattest::tool("mkfs.fat") + " -C --invariant -F " + fat + " " + quote(img_) +
                  " " + std::to_string(kb) + " >/dev/null"),
              0);
    mount(faults);
  }
  void mount(const std::vector<pc::FaultOption>& faults = {}) {
    m_.reset();
    image_.reset();
    std::string why;
    image_ = pc::make_image_drive({img_}, faults, why);
    ASSERT_TRUE(image_) << why;
    m_ = test::make_machine({}, {{'C', pc::make_host_drive(t_.path)}, {'D', image_}});
    m_->bind_native(kHandlerAt, [this](pc::Regs& r) {
      crit_.push_back(uint8_t(r.di & 0xFF));
      r.set_al(kFail);
    });
    m_->memory().set_vector(0x24, kHandlerAt);
  }
  pc::Dos& dos() { return m_->dos(); }
  uint8_t* at(uint16_t off) { return m_->memory().at(kWorkSeg, off); }
  uint16_t open(const std::string& path, uint8_t mode = kReadMode) {
    uint16_t h = 0;
    EXPECT_EQ(dos().open(path.c_str(), mode, h), err::kNone) << path;
    return h;
  }
  uint16_t create(const std::string& path) {
    uint16_t h = 0;
    EXPECT_EQ(dos().create(path.c_str(), 0, h), err::kNone) << path;
    return h;
  }
  // A short write from memory, which puts the copy that follows off the sectors' bounds.
  void write_head(uint16_t h, const std::string& head) {
    uint16_t done = 0;
    ASSERT_EQ(
        dos().write(h, reinterpret_cast<const uint8_t*>(head.data()), uint16_t(head.size()), done),
        err::kNone);
    ASSERT_EQ(done, head.size());
  }
  // The copy engine's loop: 65520-byte reads into conventional memory and writes from there,
  // until the source ends, a write falls short or fails. With from_memory the bytes are read in
  // before each write; `between` runs after each write but the last. The bytes the destination
  // took and the first error.
  struct Copied {
    uint64_t bytes = 0;
    uint16_t error = err::kNone;
    uint32_t chunks = 0, left_to_later = 0;  // whole chunks read, those of them deferred reads
  };
  Copied copy(uint16_t s, uint16_t t, bool from_memory,
              const std::function<void(uint32_t written)>& between = nullptr) {
    Copied c;
    for (;;) {
      uint16_t got = 0, put = 0;
      c.error = dos().read(s, at(0), kChunk, got);
      if (c.error) break;
      if (got == kChunk) {
        ++c.chunks;
        if (m_->memory().has_fills()) ++c.left_to_later;
      }
      if (from_memory) m_->memory().materialize();
      c.error = dos().write(t, at(0), got, put);
      c.bytes += put;
      if (c.error || got == 0 || put < got) break;
      if (between) between(uint32_t(c.bytes));
    }
    return c;
  }
  std::string mtype(const std::string& name) {
    std::string out;
    run(mtools("mcopy -n ::/" + name + " -", img_), &out);
    return out;
  }
  void expect_clean(const std::string& what) {
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img_, &report)) << what << "\n" << report;
  }
  uint32_t used_clusters() {
    uint32_t used = 0, total = 0;
    EXPECT_TRUE(fattest::fsck_clusters(img_, used, total));
    return used;
  }

  fattest::TempDir t_;
  const std::string img_ = t_.file("d.img");
  std::shared_ptr<pc::Drive> image_;
  std::unique_ptr<pc::Machine> m_;
  std::vector<uint8_t> crit_;  // the critical errors met
};

// A copy of many chunks into a new file after a short head, and over the middle of a file that
// is there (from a position inside a sector, into clusters it has and on past its end), on
// FAT12 and FAT16, also where the disk fills in the middle of a write: the file holds what the
// same writes from memory give it, with the same counts and clusters taken.
TEST_F(FatHostCopy, ACopyHoldsWhatTheSameWritesFromMemoryGive) {
  struct Case {
    const char* fat;
    int kb;
    size_t source;
    bool over_a_file;
  };
  const Case cases[] = {
      {"12", 1440, size_t(kChunk) * 3 + 777, false}, {"12", 1440, size_t(kChunk) * 3 + 777, true},
      {"16", 16384, size_t(kChunk) * 20 + 5, false}, {"16", 16384, size_t(kChunk) * 6 + 4097, true},
      {"12", 360, size_t(kChunk) * 7, false},      // fills the disk
      {"16", 16384, size_t(kChunk) * 270, false},  // fills the disk
  };
  const std::string head = pattern(100, 9);
  const std::string old_file = pattern(150000, 8);
  fattest::write_host(t_.file("OLD.BIN"), old_file);
  for (const Case& c : cases) {
    const std::string what = std::string("FAT") + c.fat + " " + std::to_string(c.kb) + " KB, " +
                             std::to_string(c.source) + (c.over_a_file ? " over a file" : "");
    const std::string source = pattern(c.source, uint32_t(c.source));
    fattest::write_host(t_.file("SRC.BIN"), source);
    std::string results[2];
    uint64_t counts[2] = {};
    uint32_t used[2] = {};
    for (const bool from_memory : {false, true}) {
      make(c.fat, c.kb);
      ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("OLD.BIN")) + " ::/KEEP.BIN", img_)), 0);
      if (c.over_a_file) {
        ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("OLD.BIN")) + " ::/DST.BIN", img_)), 0);
      }
      mount();
      const uint16_t s = open("C:\\SRC.BIN");
      uint16_t d = 0;
      if (c.over_a_file) {
        d = open("D:\\DST.BIN", kReadWriteMode);
        uint32_t pos = 0;
        ASSERT_EQ(dos().seek(d, 0, 1000, pos), err::kNone);
      } else {
        d = create("D:\\DST.BIN");
        write_head(d, head);
      }
      const Copied got = copy(s, d, from_memory);
      EXPECT_EQ(got.error, err::kNone) << what;
      // Reads kept being deferred: the bytes never came into memory.
      if (!from_memory) {
        EXPECT_EQ(got.left_to_later, got.chunks) << what;
      }
      EXPECT_EQ(dos().close(d), err::kNone) << what;
      EXPECT_EQ(dos().close(s), err::kNone) << what;
      m_.reset();
      expect_clean(what);
      EXPECT_TRUE(mtype("KEEP.BIN") == old_file) << what;
      results[from_memory] = mtype("DST.BIN");
      counts[from_memory] = got.bytes;
      used[from_memory] = used_clusters();
    }
    const bool fills = c.source > size_t(c.kb) * 1024;
    if (fills) {
      EXPECT_LT(counts[0], c.source) << what;
    } else {
      EXPECT_EQ(counts[0], c.source) << what;
    }
    std::string want = c.over_a_file ? old_file.substr(0, 1000) : head;
    want += source.substr(0, counts[0]);
    if (c.over_a_file && want.size() < old_file.size()) want += old_file.substr(want.size());
    EXPECT_TRUE(results[0] == want) << what << ": " << results[0].size() << " of " << want.size();
    EXPECT_EQ(counts[0], counts[1]) << what;
    EXPECT_TRUE(results[0] == results[1]) << what;
    EXPECT_EQ(used[0], used[1]) << what;
  }
}

// What may look at the file's sectors or change the copy's source between two writes of a
// copy, and clusters that do not follow each other: the file, the counts, the clusters taken
// and every other file are those of the same copy written from memory, and whatever looks
// in between (another handle, the writing handle itself, an absolute read) sees the bytes
// written so far.
TEST_F(FatHostCopy, AHeldCopyIsOnTheImageBeforeAnythingSeesItOrItsSourceChanges) {
  constexpr uint16_t kStampTime = 0x6000, kStampDate = 0x5A21;
  const std::string head = pattern(100, 9), keep = pattern(30000, 1);
  const std::string source = pattern(size_t(kChunk) * 4 + 3000, 2);
  fattest::write_host(t_.file("KEEP.BIN"), keep);
  fattest::write_host(t_.file("GAP.BIN"), pattern(100000, 3));
  // What the writing handle may write over from memory, at a sector's start.
  constexpr uint32_t kOverAt = 2048;
  const std::string over = pattern(8192, 4);
  bool overwritten = false;
  // The bytes of the destination as far as `written`.
  const auto want_upto = [&](uint32_t written) {
    std::string want = head + source.substr(0, written);
    if (overwritten) want.replace(kOverAt, over.size(), over);
    return want;
  };
  const auto read_dest = [&](uint16_t h, uint32_t at_byte, uint16_t n) {
    uint32_t pos = 0;
    EXPECT_EQ(dos().seek(h, 0, int32_t(at_byte), pos), err::kNone);
    uint16_t got = 0;
    std::vector<uint8_t> buf(n);
    EXPECT_EQ(dos().read(h, buf.data(), n, got), err::kNone);
    return std::string(buf.begin(), buf.begin() + got);
  };
  uint16_t dest = 0, reader = 0;
  struct Case {
    const char* name;
    std::function<void(uint32_t written)> between;
    bool fragmented;  // the free clusters lie in two runs, so the file's clusters break
  };
  const Case cases[] = {
      {"a read through a second handle, open since the create",
       [&](uint32_t written) {
         const uint32_t end = uint32_t(head.size()) + written;
         EXPECT_TRUE(read_dest(reader, 0, 1000) == want_upto(written).substr(0, 1000));
         EXPECT_TRUE(read_dest(reader, end - 700, 2000) == want_upto(written).substr(end - 700));
       },
       false},
      {"the writing handle reads back",
       [&](uint32_t written) {
         const uint32_t end = uint32_t(head.size()) + written;
         EXPECT_TRUE(read_dest(dest, end - 5000, 5000) == want_upto(written).substr(end - 5000));
       },
       false},
      {"the writing handle writes over it from memory, whole sectors",
       [&](uint32_t written) {
         if (written != kChunk) return;
         uint32_t pos = 0;
         ASSERT_EQ(dos().seek(dest, 0, kOverAt, pos), err::kNone);
         write_head(dest, over);
         overwritten = true;
         ASSERT_EQ(dos().seek(dest, 2, 0, pos), err::kNone);
       },
       false},
      {"a search", [&](uint32_t) { EXPECT_EQ(dos().find_first("D:\\*.*", 0), err::kNone); }, false},
      {"an absolute read",
       [&](uint32_t) {
         pc::DiskGeometry g;
         ASSERT_TRUE(image_->geometry(g).ok());
         EXPECT_EQ(dos().absolute_read(3, 64, uint16_t(g.first_data_sector), {0x4000, 0}), 0);
       },
       false},
      {"a disk reset", [&](uint32_t) { dos().disk_reset(); }, false},
      {"a key wait",
       [&](uint32_t) {
         dos().flush_drives();
         dos().note_key_wait();
       },
       false},
      {"the source written through another handle",
       [&](uint32_t written) {
         if (written != kChunk) return;
         const uint16_t w = open("C:\\SRC.BIN", kReadWriteMode);
         uint32_t pos = 0;
         ASSERT_EQ(dos().seek(w, 0, 10, pos), err::kNone);
         write_head(w, std::string(500, 'w'));
         EXPECT_EQ(dos().close(w), err::kNone);
       },
       false},
      {"the source cut by a create",
       [&](uint32_t written) {
         if (written != kChunk) return;
         EXPECT_EQ(dos().close(create("C:\\SRC.BIN")), err::kNone);
       },
       false},
      {"clusters in two runs", nullptr, true},
  };
  for (const Case& c : cases) {
    std::string results[2], images[2];
    uint64_t counts[2] = {};
    uint32_t used[2] = {};
    for (const bool from_memory : {false, true}) {
      const std::string what = std::string(c.name) + (from_memory ? ", from memory" : "");
      fattest::write_host(t_.file("SRC.BIN"), source);
      overwritten = false;
      make("16", 16384);
      for (const char* name : {"KEEP.BIN", "GAP.BIN", "KEEP2.BIN"}) {
        const std::string from = t_.file(name[4] == '2' ? "KEEP.BIN" : name);
        ASSERT_EQ(run(mtools("mcopy -m " + quote(from) + " ::/" + name, img_)), 0);
      }
      if (c.fragmented) {
        ASSERT_EQ(run(mtools("mdel ::/GAP.BIN", img_)), 0);
      }
      mount();
      // One stamp for both runs, whose images are compared byte for byte (the clock's 2-second
      // steps would otherwise fall between them now and then): at the create and at the close
      // here, the host files' own times for what mcopy (-m) put there.
      image_->set_clock(
          [](uint16_t& time, uint16_t& date) { time = kStampTime, date = kStampDate; });
      const uint16_t s = open("C:\\SRC.BIN");
      dest = create("D:\\DST.BIN");
      reader = open("D:\\DST.BIN");
      write_head(dest, head);
      const Copied got = copy(s, dest, from_memory, c.between);
      EXPECT_EQ(dos().close(reader), err::kNone) << what;
      EXPECT_EQ(got.error, err::kNone) << what;
      EXPECT_EQ(dos().set_file_time(dest, kStampTime, kStampDate), err::kNone) << what;
      EXPECT_EQ(dos().close(dest), err::kNone) << what;
      EXPECT_EQ(dos().close(s), err::kNone) << what;
      EXPECT_TRUE(crit_.empty()) << what;
      m_.reset();
      expect_clean(what);
      EXPECT_TRUE(mtype("KEEP.BIN") == keep) << what;
      EXPECT_TRUE(mtype("KEEP2.BIN") == keep) << what;
      images[from_memory] = fattest::read_host(img_);
      results[from_memory] = mtype("DST.BIN");
      counts[from_memory] = got.bytes;
      used[from_memory] = used_clusters();
    }
    EXPECT_TRUE(results[0] == want_upto(uint32_t(counts[0])))
        << c.name << ": " << results[0].size() << " bytes";
    EXPECT_EQ(counts[0], counts[1]) << c.name;
    EXPECT_TRUE(results[0] == results[1]) << c.name;
    EXPECT_EQ(used[0], used[1]) << c.name;
    // The same image, byte for byte, slack of the last sector included.
    EXPECT_TRUE(images[0] == images[1]) << c.name;
  }
}

// A copy killed after any of its writes, with the copy it holds back never sent: the image is
// clean, every file that was there is whole, and the file written to holds what it held
// before, with the source's bytes over some first part of the copy's place (what a commit had
// written), never bytes that are neither.
TEST_F(FatHostCopy, ACopyKilledAfterAnyWriteLeavesTheImageCleanAndItsFilesWhole) {
  const std::string keep = pattern(30000, 1), old_file = pattern(150000, 8);
  const std::string source = pattern(size_t(kChunk) * 4 + 3000, 2);
  fattest::write_host(t_.file("KEEP.BIN"), keep);
  fattest::write_host(t_.file("OLD.BIN"), old_file);
  fattest::write_host(t_.file("SRC.BIN"), source);
  for (const bool over_a_file : {false, true}) {
    for (uint32_t k = 1; k <= 5; ++k) {
      const std::string what = std::string(over_a_file ? "over a file" : "a new file") +
                               ", killed after write " + std::to_string(k);
      make("16", 16384);
      ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("KEEP.BIN")) + " ::/KEEP.BIN", img_)), 0);
      if (over_a_file) {
        ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("OLD.BIN")) + " ::/DST.BIN", img_)), 0);
      }
      mount();
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        uint16_t s = 0, d = 0;
        dos().open("C:\\SRC.BIN", kReadMode, s);
        if (over_a_file) {
          uint32_t pos = 0;
          dos().open("D:\\DST.BIN", kReadWriteMode, d);
          dos().seek(d, 0, 1000, pos);
        } else {
          dos().create("D:\\DST.BIN", 0, d);
        }
        uint32_t writes = 0;
        copy(s, d, false, [&](uint32_t) {
          if (++writes == k) ::_exit(0);
        });
        ::_exit(1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
      m_.reset();
      expect_clean(what);
      EXPECT_TRUE(mtype("KEEP.BIN") == keep) << what;
      // A new file that is there at all, or the file written over.
      const std::string before = over_a_file ? old_file : std::string();
      const size_t at_byte = over_a_file ? 1000 : 0;
      const std::string dst = mtype("DST.BIN");
      size_t copied = 0;
      while (at_byte + copied < dst.size() && copied < source.size() &&
             dst[at_byte + copied] == source[copied])
        ++copied;
      std::string want = before;
      if (want.size() < at_byte + copied) want.resize(at_byte + copied);
      want.replace(at_byte, copied, source.substr(0, copied));
      if (over_a_file || !dst.empty()) {
        EXPECT_TRUE(dst == want) << what << ": " << dst.size() << " bytes, " << copied
                                 << " of them copied";
      }
    }
  }
}

// Faults of the medium in the middle of a copy: a bad sector in the data area and the write
// protect of the medium are the write's critical errors; the file keeps what the writes before
// took, no other file loses a byte, and the disk stays clean.
TEST_F(FatHostCopy, FaultsOfTheMediumAreTheWritesCriticalErrors) {
  const std::string keep = pattern(20000, 3), source = pattern(size_t(kChunk) * 6, 4);
  fattest::write_host(t_.file("KEEP.BIN"), keep);
  fattest::write_host(t_.file("SRC.BIN"), source);
  enum Fault { kBadSector, kWriteProtect };
  for (const Fault fault : {kBadSector, kWriteProtect}) {
    const std::string what = fault == kBadSector ? "bad sector" : "write protect";
    make("16", 16384);
    ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("KEEP.BIN")) + " ::/KEEP.BIN", img_)), 0);
    ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("KEEP.BIN")) + " ::/DST.BIN", img_)), 0);
    mount();
    pc::DiskGeometry g;
    ASSERT_TRUE(image_->geometry(g).ok());
    // The third chunk's clusters (those after the two files, taken in order) are bad.
    const uint32_t bad = g.first_data_sector + 2 * 20000 / 512 + 2 * kChunk / 512 + 50;
    std::vector<pc::FaultOption> faults;
    if (fault == kBadSector) {
      faults.push_back(pc::FaultOption{"D", "badsector", bad, bad});
    } else {
      faults.push_back(pc::FaultOption{"D", "readonly", 0, 0});
    }
    mount(faults);
    const uint16_t s = open("C:\\SRC.BIN"), d = open("D:\\DST.BIN", kReadWriteMode);
    uint32_t pos = 0;
    ASSERT_EQ(dos().seek(d, 0, 300, pos), err::kNone);
    const Copied got = copy(s, d, false);
    EXPECT_EQ(got.error, err::kFailOnInt24) << what;
    ASSERT_FALSE(crit_.empty()) << what;
    EXPECT_EQ(crit_.back(), fault == kBadSector ? crit::kWriteFault : crit::kWriteProtect) << what;
    crit_.clear();
    dos().close(d);
    dos().close(s);
    m_.reset();
    expect_clean(what);
    EXPECT_TRUE(mtype("KEEP.BIN") == keep) << what;
    const std::string dst = mtype("DST.BIN");
    const std::string want = keep.substr(0, 300) + source.substr(0, got.bytes);
    ASSERT_GE(dst.size(), want.size()) << what;
    EXPECT_TRUE(dst.substr(0, want.size()) == want) << what;
    if (fault == kBadSector) {
      EXPECT_EQ(got.bytes, 2u * kChunk) << what;
    } else {
      EXPECT_EQ(got.bytes, 0u) << what;
      EXPECT_TRUE(dst == keep) << what;
    }
  }
}

// A source the image cannot take on the host: the image file itself (read through a host
// drive while it is drive D) is written from memory, as it was when it was read; a source cut
// on the host after the read gives zeros for what is gone, as the bytes read in would.
TEST_F(FatHostCopy, TheImageItselfAndACutSourceGoAsTheirBytesReadIn) {
  make("16", 16384);
  fattest::write_host(t_.file("SMALL.BIN"), pattern(140000, 5));
  ASSERT_EQ(run(mtools("mcopy " + quote(t_.file("SMALL.BIN")) + " ::/SMALL.BIN", img_)), 0);
  mount();
  const std::string image = fattest::read_host(img_);
  // The bytes read lie in SMALL.BIN, which nothing changes.
  const uint32_t kImageAt = uint32_t(image.find(pattern(70000, 5).substr(0, 4096)));
  ASSERT_LT(kImageAt, image.size());
  uint16_t s = open("C:\\D.IMG"), d = create("D:\\IMG.BIN");
  write_head(d, "x");
  uint32_t pos = 0;
  ASSERT_EQ(dos().seek(s, 0, int32_t(kImageAt), pos), err::kNone);
  uint16_t got = 0, put = 0;
  ASSERT_EQ(dos().read(s, at(0), kChunk, got), err::kNone);
  ASSERT_EQ(dos().write(d, at(0), got, put), err::kNone);
  ASSERT_EQ(put, kChunk);
  EXPECT_EQ(dos().close(d), err::kNone);
  EXPECT_EQ(dos().close(s), err::kNone);

  const std::string source = pattern(size_t(kChunk) * 2, 6);
  fattest::write_host(t_.file("SRC.BIN"), source);
  s = open("C:\\SRC.BIN");
  d = create("D:\\CUT.BIN");
  write_head(d, "x");
  ASSERT_EQ(dos().read(s, at(0), kChunk, got), err::kNone);
  ASSERT_EQ(::truncate(t_.file("SRC.BIN").c_str(), 1000), 0);
  ASSERT_EQ(dos().write(d, at(0), got, put), err::kNone);
  EXPECT_EQ(put, kChunk);
  EXPECT_EQ(dos().close(d), err::kNone);
  EXPECT_EQ(dos().close(s), err::kNone);
  m_.reset();
  expect_clean("image itself, cut source");
  EXPECT_TRUE(mtype("IMG.BIN") == "x" + image.substr(kImageAt, kChunk));
  EXPECT_TRUE(mtype("CUT.BIN") == "x" + source.substr(0, 1000) + std::string(kChunk - 1000, '\0'));
  EXPECT_TRUE(mtype("SMALL.BIN") == pattern(140000, 5));
}

// The file itself takes host bytes as it takes bytes from memory: from a file of the same file
// system (the host copies), of another one (through a buffer), and from one the host cannot
// read (here a descriptor open for writing alone). The copy is sent by the commit of its own
// write: a source that cannot be read is the critical error read fault of that write, which
// then leaves the file as the calls before it made it (created, with the head written), and the
// disk stays clean.
TEST_F(FatHostCopy, TheFileTakesHostBytesFromAnyFileSystemAndAReadErrorIsAReadFault) {
  make("12", 1440);
  mount();
  const std::string bytes = pattern(size_t(kChunk), 7);
  const std::string shm = "/dev/shm/" + std::to_string(::getpid()) + "-fat-host-copy.bin";
  struct Source {
    std::string path;
    int flags;
  };
  const Source sources[] = {
      {t_.file("SRC.BIN"), O_RDONLY}, {shm, O_RDONLY}, {t_.file("SRC.BIN"), O_WRONLY}};
  int n = 0;
  for (const Source& source : sources) {
    fattest::write_host(source.path, bytes);
    const int fd = ::open(source.path.c_str(), source.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    pc::HostBytes from;
    from.fd = fd;
    from.offset = 10;
    from.end = uint64_t(st.st_size);
    from.device = uint64_t(st.st_dev);
    from.inode = uint64_t(st.st_ino);
    const bool readable = source.flags == O_RDONLY;
    for (const uint32_t head : {0u, 1u}) {  // the first sector whole, or a part of it
      const std::string name = "DST" + std::to_string(n++) + ".BIN";
      const std::string what = source.path + (readable ? "" : " write-only") + " " + name;
      std::unique_ptr<pc::File> f;
      ASSERT_TRUE(image_->create_file({name}, 0, {}, f).ok());
      uint32_t done = 0;
      if (head) {
        ASSERT_TRUE(f->write(reinterpret_cast<const uint8_t*>("x"), 1, done).ok());
      }
      pc::Status s;
      ASSERT_TRUE(f->write_host_bytes(from, 20000, done, s)) << what;
      if (readable) {
        EXPECT_TRUE(s.ok()) << what;
        EXPECT_EQ(done, 20000u) << what;
      } else {
        EXPECT_EQ(s.critical, crit::kReadFault) << what;
        EXPECT_TRUE(s.write) << what;
        EXPECT_EQ(done, 0u) << what;
      }
      EXPECT_EQ(f->size(), head + done) << what;
      EXPECT_TRUE(image_->flush().ok()) << what;
      EXPECT_TRUE(f->close().ok()) << what;
      m_.reset();
      expect_clean(what);
      EXPECT_TRUE(mtype(name) == (head ? "x" : "") + (readable ? bytes.substr(10, 20000) : ""))
          << what;
      mount();
    }
    ::close(fd);
  }
  std::remove(shm.c_str());
}

}  // namespace

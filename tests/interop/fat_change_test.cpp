// Disk images changed behind the drive's back: by a program run through EXEC, by another process
// while the machine waited for a key, and through a second drive letter on the same file. Each
// ends with DOS writing to the image, fsck.fat finding nothing to repair and every file's bytes
// as they were written.
#include <gtest/gtest.h>

#include <cstring>

#include "fat_tools.h"
#include "pc/drives/mount.h"
#include "pc/frontend/headless.h"
#include "pc/machine.h"

namespace {

using fattest::mtools;
using fattest::pattern;
using fattest::quote;
using fattest::run;
namespace err = pc::err;
namespace attr = pc::attr;

constexpr pc::FarPtr kDta{0x2000, 0};
constexpr uint16_t kBlockSeg = 0x3000;
constexpr uint16_t kEnvSeg = 0x3100;
constexpr uint16_t kTailOffset = 0x20;

class ChangedImage : public testing::Test {
 protected:
  void SetUp() override {
    img_ = t_.file("a.img");
    ASSERT_EQ(
        run(fattest::tool("mkfs.fat") + " -C --invariant -F 12 -n CHANGED " + quote(img_) + " 720"),
        0);
    ASSERT_EQ(run(mtools("mmd ::/DOS ::/DOS/UTIL", img_)), 0);
  }

  // A machine whose drives are mounted as --drive options mount them, with `keys` to read.
  std::string start(const std::vector<pc::DriveOption>& drives,
                    const std::vector<pc::FaultOption>& faults = {}, const std::string& keys = "") {
    pc::Options o;
    o.drives = drives;
    o.faults = faults;
    std::vector<pc::ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(pc::parse_key_script(keys, steps, error)) << error;
    m_ = std::make_unique<pc::Machine>(
        o, std::make_unique<pc::HeadlessFrontEnd>(steps, std::nullopt, std::nullopt));
    if (!pc::mount_drives(*m_, o, error)) return error;
    const pc::ProgramInfo info{"TEST.EXE", 0x0100, 0x0200};
    EXPECT_TRUE(m_->create_process(info, {}));
    uint16_t largest = 0;
    EXPECT_EQ(dos().resize(m_->psp_segment(), info.load_paragraphs, largest), err::kNone);
    dos().set_dta(kDta);
    return "";
  }
  pc::Dos& dos() { return m_->dos(); }

  // Runs a shell script through EXEC; its exit status.
  int child(const std::string& body) {
    const std::string script = t_.file("child.sh");
    fattest::write_host(script, "#!/bin/sh\nexport MTOOLS_SKIP_CHECK=1\n" + body + "\n");
    chmod(script.c_str(), 0755);
    const std::string env = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";
    uint8_t* e = m_->memory().at(kEnvSeg, 0);
    std::memset(e, 0, 0x100);
    std::memcpy(e, env.data(), env.size());
    uint8_t* block = m_->memory().at(kBlockSeg, 0);
    std::memset(block, 0, 0x100);
    pc::store16(block + pc::exec_block::kEnvironment, kEnvSeg);
    pc::store16(block + pc::exec_block::kTail, kTailOffset);
    pc::store16(block + pc::exec_block::kTail + 2, kBlockSeg);
    block[kTailOffset + 1] = 0x0D;
    EXPECT_EQ(dos().exec(script.c_str(), pc::FarPtr{kBlockSeg, 0}), err::kNone);
    return dos().child_return_code();
  }
  // mcopy of a new host file with these bytes to a path of the image ("DOS/NEW.TXT").
  std::string mcopy_in(const std::string& path, const std::string& data) {
    const std::string host = t_.file(std::to_string(++host_files_) + ".in");
    fattest::write_host(host, data);
    expected_[path] = data;
    return "mcopy -i " + quote(img_) + " " + quote(host) + " ::/" + path;
  }

  void write_dos(const std::string& path, const std::string& data) {
    std::string dos_path = "A:\\" + path;
    for (char& c : dos_path) c = c == '/' ? '\\' : c;
    uint16_t h = 0, done = 0;
    ASSERT_EQ(dos().create(dos_path.c_str(), 0, h), err::kNone) << path;
    for (size_t at = 0; at < data.size(); at += 4096) {
      const uint16_t n = uint16_t(std::min<size_t>(4096, data.size() - at));
      ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>(data.data() + at), n, done), 0);
      ASSERT_EQ(done, n);
    }
    ASSERT_EQ(dos().close(h), err::kNone);
    expected_[path] = data;
  }

  std::vector<std::string> find_all(const char* pattern) {
    std::vector<std::string> names;
    for (uint16_t e = dos().find_first(pattern, attr::kDirectory); e == 0; e = dos().find_next())
      names.emplace_back(reinterpret_cast<const char*>(m_->memory().at(kDta) + pc::dta::kName));
    return names;
  }

  // fsck.fat finds nothing to repair and mtools reads back every file as it was written.
  void expect_sound() {
    std::string report;
    EXPECT_TRUE(fattest::fsck_clean(img_, &report)) << report;
    for (const auto& [path, data] : expected_) {
      const std::string out = t_.file("out.bin");
      std::remove(out.c_str());
      run(mtools("mcopy -n ::/" + path + " " + quote(out), img_));
      EXPECT_EQ(fattest::read_host(out), data) << path;
    }
    EXPECT_EQ(fattest::our_listing(*dos().drive_at(0)), fattest::mdir_listing(img_));
  }

  fattest::TempDir t_;
  std::string img_;
  std::unique_ptr<pc::Machine> m_;
  std::map<std::string, std::string> expected_;
  int host_files_ = 0;
};

TEST_F(ChangedImage, a_child_that_adds_and_removes_files_leaves_the_image_sound_for_dos) {
  ASSERT_EQ(start({{'A', {img_}}}), "");
  write_dos("DOS/OURS1.BIN", pattern(5000, 1));
  write_dos("GONE.TXT", "goes\r\n");
  // The FAT and the directories are in the cache now; two files are open.
  EXPECT_EQ(find_all("A:\\DOS\\*.*").size(), 4u);
  pc::FreeSpace before;
  ASSERT_EQ(dos().free_space(1, before), 0);
  uint16_t kept = 0, gone = 0;
  ASSERT_EQ(dos().open("A:\\DOS\\OURS1.BIN", 0, kept), err::kNone);
  ASSERT_EQ(dos().open("A:\\GONE.TXT", 0, gone), err::kNone);

  ASSERT_EQ(
      child(mcopy_in("BIG.BIN", pattern(30000, 2)) + " && " + mcopy_in("DOS/NEW.TXT", "new\r\n") +
            " && " + mcopy_in("ROOTNEW.TXT", "root\r\n") + " && " +
            mcopy_in("DOS/UTIL/HERE.TXT", "here\r\n") + " && mdel -i " + quote(img_) +
            " ::/GONE.TXT"),
      0);
  expected_.erase("GONE.TXT");

  // What DOS writes next goes into clusters and slots the child left free.
  write_dos("DOS/OURS2.BIN", pattern(20000, 3));
  write_dos("OURS3.BIN", pattern(3000, 4));
  ASSERT_EQ(dos().make_directory("A:\\DOS\\NEWDIR"), err::kNone);
  write_dos("DOS/NEWDIR/IN.BIN", pattern(7000, 5));
  EXPECT_EQ(find_all("A:\\DOS\\UTIL\\*.*"), (std::vector<std::string>{".", "..", "HERE.TXT"}));
  pc::FreeSpace after;
  ASSERT_EQ(dos().free_space(1, after), 0);
  EXPECT_LT(after.free_clusters, before.free_clusters - 60);

  // The open file whose entry still holds it reads on; the one the child deleted is gone.
  std::string data(5000, '\0');
  uint16_t done = 0;
  ASSERT_EQ(dos().read(kept, reinterpret_cast<uint8_t*>(data.data()), 5000, done), err::kNone);
  EXPECT_EQ(data, pattern(5000, 1));
  EXPECT_EQ(dos().read(gone, reinterpret_cast<uint8_t*>(data.data()), 10, done),
            err::kInvalidHandle);
  EXPECT_EQ(dos().close(gone), err::kNone);
  EXPECT_EQ(dos().close(kept), err::kNone);
  expect_sound();
}

TEST_F(ChangedImage, a_child_that_spoils_the_boot_sector_makes_the_disk_unknown_until_mended) {
  ASSERT_EQ(start({{'A', {img_}}}), "");
  write_dos("KEEP.BIN", pattern(2000, 1));
  const std::string saved = t_.file("boot.bin");
  const std::string dd = "dd conv=notrunc status=none bs=512 count=1 ";
  ASSERT_EQ(child("cp " + quote(img_) + " " + quote(saved) + " && " + dd +
                  "if=/dev/zero of=" + quote(img_)),
            0);
  EXPECT_EQ(dos().find_first("A:\\*.*", 0), err::kFailOnInt24);
  uint16_t h = 0;
  EXPECT_EQ(dos().create("A:\\NEW.BIN", 0, h), err::kFailOnInt24);
  ASSERT_EQ(child(dd + "if=" + quote(saved) + " of=" + quote(img_)), 0);
  EXPECT_EQ(find_all("A:\\*.*"), (std::vector<std::string>{"DOS", "KEEP.BIN"}));
  write_dos("NEW.BIN", pattern(9000, 2));
  expect_sound();
}

TEST_F(ChangedImage, an_image_changed_while_a_key_was_awaited_is_read_afresh) {
  ASSERT_EQ(start({{'A', {img_}}}, {}, "Enter"), "");
  write_dos("OURS1.BIN", pattern(5000, 1));
  EXPECT_EQ(find_all("A:\\*.*").size(), 2u);
  // Another process, not a child; the time is set so that the change shows even within one
  // tick of the host's file clock.
  ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 " + mcopy_in("BIG.BIN", pattern(30000, 2))), 0);
  ASSERT_EQ(run("touch -d '2001-02-03 04:05:06' " + quote(img_)), 0);
  m_->read_key();
  write_dos("OURS2.BIN", pattern(20000, 3));
  expect_sound();
}

// What a file being written holds back reaches the image before the machine waits for a key,
// where another program may read it.
TEST_F(ChangedImage, a_file_being_written_is_on_the_image_when_a_key_is_awaited) {
  ASSERT_EQ(start({{'A', {img_}}}, {}, "Enter"), "");
  const std::string data = pattern(30000, 4);
  uint16_t h = 0, done = 0;
  ASSERT_EQ(dos().create("A:\\DOS\\HELD.BIN", 0, h), err::kNone);
  for (size_t at = 0; at < data.size(); at += 10000)
    ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>(data.data() + at), 10000, done), 0);
  m_->read_key();
  const std::string out = t_.file("held.out");
  ASSERT_EQ(run(mtools("mcopy -n ::/DOS/HELD.BIN " + quote(out), img_)), 0);
  EXPECT_TRUE(fattest::read_host(out) == data);
  EXPECT_TRUE(fattest::fsck_clean(img_));
  ASSERT_EQ(dos().close(h), err::kNone);
  expected_["DOS/HELD.BIN"] = data;
  expect_sound();
}

TEST_F(ChangedImage, one_image_as_two_drive_letters_is_one_volume) {
  // The same file under two spellings.
  ASSERT_EQ(start({{'A', {img_}}, {'B', {t_.path + "/./a.img"}}}), "");
  write_dos("ONE.BIN", pattern(6000, 1));
  uint16_t h = 0, done = 0;
  const std::string two = pattern(9000, 2);
  ASSERT_EQ(dos().create("B:\\DOS\\TWO.BIN", 0, h), err::kNone);
  ASSERT_EQ(dos().write(h, reinterpret_cast<const uint8_t*>(two.data()), 9000, done), 0);
  ASSERT_EQ(dos().close(h), err::kNone);
  expected_["DOS/TWO.BIN"] = two;
  write_dos("DOS/THREE.BIN", pattern(4000, 3));
  EXPECT_EQ(find_all("B:\\DOS\\*.*"),
            (std::vector<std::string>{".", "..", "UTIL", "TWO.BIN", "THREE.BIN"}));
  // A file open through one letter is open through the other.
  ASSERT_EQ(dos().open("A:\\ONE.BIN", 0, h), err::kNone);
  EXPECT_EQ(dos().remove("B:\\ONE.BIN"), err::kAccessDenied);
  ASSERT_EQ(dos().close(h), err::kNone);
  expect_sound();

  // With other faults the second letter is refused, saying why.
  const std::string refused = start({{'A', {img_}}, {'B', {img_}}}, {{"A", "readonly", 0, 0}});
  EXPECT_NE(refused.find("drive B: "), std::string::npos) << refused;
  EXPECT_NE(refused.find("mounted on another drive with other faults"), std::string::npos);
}

}  // namespace

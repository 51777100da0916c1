// The copy engine on real drives: host directories and images made by mkfs.fat, every pair of
// drive kinds, the questions and their answers, a full root directory, a full disk with S and
// with C after a new medium, failing media, the archive bit, copies onto the source itself and
// what a host copy keeps. Each case checks the bytes of the files afterwards and fsck.fat -n.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "pc/drives/mount.h"
#include "support/dialog_test_support.h"
#include "tvn/app/program.h"
#include "tvn/ops/copy_talk.h"
#include "tvn/ops/operations.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"
#include "tvn/window/moves.h"

namespace {

using dialog_test::ascii_key;
constexpr uint16_t kEsc = dialog_test::kEsc;

// A single quote inside the string closes the quoting, adds an escaped quote and opens it again,
// so that the shell still sees one word: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Gives the result of std::system, so 0 means that the command ran and succeeded; callers compare
// with 0 and nothing else. The sbin directories are added because mkfs.fat and fsck.fat often lie
// outside a user's PATH, and MTOOLS_SKIP_CHECK keeps mtools from refusing an image over its
// geometry. The output is thrown away, so a failure shows only in the result.
int sh(const std::string& command) {
  return std::system(
      ("PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1")
          .c_str());
}

// Test data from a linear congruential generator: the same length and seed give the same bytes
// again, so a failing case can be repeated, while another seed gives other contents of the same
// length.
std::string bytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps (the lowest one just alternates),
    // so the byte is taken from bits 16 to 23. Sectors written in the wrong place then show up as
    // a difference.
    c = char(x >> 16);
  }
  return s;
}

// A TVN started on its drives, its list on C: (or the drive asked for), ready to copy.
class CopyEngine : public ::testing::Test {
 protected:
  // tvn_configuration is global and outlives the fixture, so the two fields that these tests
  // change are saved here and put back in TearDown. Without that, one test's search set would
  // carry over into the next.
  void SetUp() override {
    saved_attributes_ = tvn_configuration.search_attributes;
    saved_log_files_ = tvn_configuration.log_files;
    tvn_configuration.log_files = 0;  // no map log file joins the drives' files
    dir_.mkdir("c");
    dir_.mkdir("d");
  }
  void TearDown() override {
    tvn_configuration.search_attributes = saved_attributes_;
    tvn_configuration.log_files = saved_log_files_;
  }

  // An image by mkfs.fat: "floppy" (160 KB FAT12), "tiny" (a 16-entry root) or "fat16".
  std::string image(const std::string& name, const std::string& kind) {
    const std::string path = dir_ / name;
    // With -C, mkfs.fat creates the image file itself, with the last argument as its size in KB;
    // --invariant keeps the volume id and times from varying between runs. A kind not listed here
    // adds no file name, so that mkfs.fat fails and the expectation below names the kind. Tests
    // that loop put a counter or flag in the name to get a new file for each pass.
    std::string args = "-C --invariant ";
    if (kind == "floppy") args += "-F 12 " + shell_quote(path) + " 160";
    if (kind == "tiny") args += "-F 12 -r 16 " + shell_quote(path) + " 720";
    if (kind == "fat16") args += "-F 16 " + shell_quote(path) + " 16384";
    EXPECT_EQ(sh("mkfs.fat " + args), 0) << kind;
    return path;
  }
  void put_on_image(const std::string& img, const std::string& name, const std::string& data,
                    const std::string& attributes = "") {
    // The data goes through a host file because mcopy copies files; its -o replaces a file of the
    // same name without asking. The attributes stay unquoted in the command below, so that "+r +h
    // +a" reaches mattrib as three arguments.
    dir_.write("put.tmp", data);
    ASSERT_EQ(
        sh("mcopy -o -i " + shell_quote(img) + " " + shell_quote(dir_ / "put.tmp") + " ::/" + name),
        0);
    if (!attributes.empty()) {
      ASSERT_EQ(sh("mattrib -i " + shell_quote(img) + " " + attributes + " ::/" + name), 0);
    }
  }
  // A file on an image as mtools reads it; "<none>" when it is not there.
  std::string on_image(const std::string& img, const std::string& name) {
    const std::string out = dir_ / "got.tmp";
    // The result of an earlier call must go first: if mcopy failed and the old file were still
    // there, stale bytes could pass for the file on the image.
    std::remove(out.c_str());
    if (sh("mcopy -n -i " + shell_quote(img) + " ::/" + name + " " + shell_quote(out)) != 0) {
      return "<none>";
    }
    return dir_.read("got.tmp");
  }
  std::string image_attributes(const std::string& img, const std::string& name) {
    const std::string out = dir_ / "attr.tmp";
    sh("mattrib -i " + shell_quote(img) + " ::/" + name + " > " + shell_quote(out));
    const std::string listed = dir_.read("attr.tmp");
    return listed.substr(0, listed.find(':'));
  }
  bool fsck_clean(const std::string& img) { return sh("fsck.fat -n " + shell_quote(img)) == 0; }

  // The order matters: the drives are mounted before the process is created, and the Program is
  // built on a machine that already has both, since start_up reads its first listing from them.
  // Images and host files therefore have to be filled before this call. make_machine also sets
  // feed_, through which the tests queue their answers.
  void start(std::vector<pc::DriveOption> drives, std::vector<pc::FaultOption> faults = {}) {
    pc::Options o;
    o.drives = std::move(drives);
    o.faults = std::move(faults);
    machine_ = dialog_test::make_machine(feed_, o);
    std::string error;
    ASSERT_TRUE(pc::mount_drives(*machine_, o, error)) << error;
    ASSERT_TRUE(
        machine_->create_process({"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs}, {}));
    p_ = std::make_unique<tvn::Program>(*machine_);
    tvn::start_up(*p_);
  }
  void list_drive(char letter) {
    if (p_->windows.window().drive_letter() != letter) tvn::change_drive_to(*p_, letter);
  }
  // Makes the named entry the run's current File entry.
  tvn::FileEntry& select(const std::string& dotted) {
    const tvn::Listing& w = p_->windows.window();
    std::string listed;
    // Indices count in the program's whole entry array, in which this window's list begins at
    // first_index. ops.current takes such an index and not a position within the window.
    for (int k = w.first_index; k < w.first_index + w.entry_count(); ++k) {
      char name[tvn::kDottedNameSize];
      tvn::dotted_name(p_->windows.entry_at(k), name);
      if (dotted == name) {
        p_->ops.current = k;
        return p_->windows.entry_at(k);
      }
      listed += std::string(" ") + name;
    }
    // A reference has to be returned even now, so the caller gets the first entry of the window.
    // The test is already marked as failed, with the names that were listed.
    ADD_FAILURE() << dotted << " is not listed:" << listed;
    return p_->windows.entry_at(w.first_index);
  }
  void to(const char* directory) {
    // strncpy fills the rest of the field with zeros, so nothing of a longer earlier path stays
    // behind the new one.
    std::strncpy(tvn::destination_directory(p_->windows), directory, tvn::kPathSize);
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) feed_->keys.push_back(c);
  }
  // Copies the selected entry; what its outcome says of the command, as a DOS error state:
  // `none` goes on, `failed` ends it, `critical` ends it at a failing medium.
  uint8_t copy(bool overwrite_all = false) {
    // The answers must be queued before this call. Too few end in the ProgramExit below and too
    // many in the check for leftover keys, so a test also fixes the exact number of questions that
    // a copy asks.
    tvn::Outcome outcome;
    try {
      outcome = tvn::copy_current_file(*p_, overwrite_all);
    } catch (const pc::ProgramExit&) {
      // The text on the screen tells which question came unexpectedly; without it the failure
      // would show only that the program had stopped.
      ADD_FAILURE() << "waited for a key: row 1 \"" << dialog_test::text_at(p_->scr, 1, 1, 80)
                    << "\", message line \"" << message_line() << "\"";
      return 0xFF;
    }
    EXPECT_TRUE(feed_->keys.empty()) << "keys left over";
    if (outcome.goes_on()) return tvn::kDosNone;
    return outcome.kind == tvn::Outcome::kCritical ? tvn::kDosCritical : tvn::kDosFailed;
  }
  std::string message_line() {
    return dialog_test::text_at(p_->scr, screen::message_line::kRow, 2, 79);
  }

  test::TempDir dir_;
  // Not owned: make_machine sets it, and it must not be used once machine_ is gone.
  dialog_test::KeyFeed* feed_ = nullptr;
  // Declared before p_, because members are destroyed in reverse order: the program goes first and
  // the machine it was built on after it. Tests that end both by hand reset them in the same
  // order.
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<tvn::Program> p_;
  uint8_t saved_attributes_ = 0;
  uint8_t saved_log_files_ = 0;
};

// Every pair of drive kinds, with the sizes around the read size.
TEST_F(CopyEngine, CopiesEveryByteBetweenEveryPairOfDriveKinds) {
  struct Case {
    char from, to;
    size_t size;
  };
  // The empty file needs a create and no data at all. 65520 and 65521 lie on either side of the
  // read size. A DOS read takes a 16-bit count, so 200000 bytes need at least four reads and
  // 300000 at least five, which brings in the loop over whole chunks.
  const Case cases[] = {
      {'C', 'D', 0},      {'C', 'D', 65520},  {'C', 'D', 65521}, {'C', 'E', 0},
      {'C', 'E', 65520},  {'C', 'E', 65521},  {'E', 'C', 65521}, {'E', 'F', 65521},
      {'E', 'F', 200000}, {'C', 'E', 300000}, {'E', 'C', 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.from) + " to " + c.to + ", " + std::to_string(c.size));
    const std::string id = std::to_string(n++);
    const std::string e = image("e" + id + ".img", "fat16");
    const std::string f = image("f" + id + ".img", "fat16");
    // n has already been counted up here and goes into the seed, so the four cases of 65521 bytes
    // have different contents, and a file left from another case could not pass for the right one.
    const std::string data = bytes(c.size, uint32_t(c.size + n));
    dir_.mkdir("c" + id);
    dir_.mkdir("d" + id);
    if (c.from == 'C') dir_.write("c" + id + "/DATA.BIN", data);
    if (c.from == 'E') put_on_image(e, "DATA.BIN", data);
    // All four drives are mounted in each case, though only two take part. The image that is not
    // used is checked by fsck.fat too, and so must come through undamaged.
    start({{'C', {dir_ / ("c" + id)}}, {'D', {dir_ / ("d" + id)}}, {'E', {e}}, {'F', {f}}});
    list_drive(c.from);
    select("DATA.BIN");
    to((std::string(1, c.to) + ":\\").c_str());
    EXPECT_EQ(copy(), tvn::kDosNone);
    // The name to look for depends on where the file came from. A copy from host to host keeps the
    // host's spelling DATA.BIN, while a file from an image arrives on the host as data.bin.
    const std::string got = c.to == 'D'   ? dir_.read("d" + id + "/DATA.BIN")
                            : c.to == 'C' ? dir_.read("c" + id + "/data.bin")
                            : c.to == 'E' ? on_image(e, "DATA.BIN")
                                          : on_image(f, "DATA.BIN");
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_TRUE(fsck_clean(e));
    EXPECT_TRUE(fsck_clean(f));
  }
}

// The questions: a hidden, a system and a read-only destination of the same name, and each
// answer.
TEST_F(CopyEngine, AsksBeforeOverwritingAnyFileOfTheNameAndDoesWhatTheAnswerSays) {
  struct Case {
    const char* what;
    std::string attributes;  // of the file already on the destination
    std::vector<uint16_t> answers;
    bool overwrite_all;
    bool copied;
    uint8_t state;
    const char* message;  // the Message line afterwards, from its start
  };
  // A read-only destination asks twice: first whether to overwrite, then about the read-only file.
  // Overwrite all takes away only the first question, so "+r" still needs one Y, while a hidden
  // file needs no key. N skips the file and the command goes on (kDosNone); ESC ends it
  // (kDosFailed).
  const Case cases[] = {
      {"plain, N", "", {'N'}, false, false, tvn::kDosNone, "OLD.TXT will not be copied"},
      {"plain, Y", "", {'Y'}, false, true, tvn::kDosNone, ""},
      {"plain, ESC", "", {kEsc}, false, false, tvn::kDosFailed, ""},
      {"hidden, N", "+h", {'N'}, false, false, tvn::kDosNone, "OLD.TXT will not be copied"},
      {"hidden, Y", "+h", {'Y'}, false, true, tvn::kDosNone, ""},
      {"system, N", "+s", {'N'}, false, false, tvn::kDosNone, "OLD.TXT will not be copied"},
      {"read-only, Y Y", "+r", {'Y', 'Y'}, false, true, tvn::kDosNone, ""},
      {"read-only, Y N",
       "+r",
       {'Y', 'N'},
       false,
       false,
       tvn::kDosNone,
       "OLD.TXT will not be copied"},
      {"read-only, overwrite all, Y", "+r", {'Y'}, true, true, tvn::kDosNone, ""},
      {"hidden, overwrite all", "+h", {}, true, true, tvn::kDosNone, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string e = image("q" + std::to_string(n++) + ".img", "floppy");
    put_on_image(e, "OLD.TXT", "what was there", c.attributes);
    dir_.write("c/OLD.TXT", "the new text");
    start({{'C', {dir_ / "c"}}, {'E', {e}}});
    select("OLD.TXT");
    to("E:\\");
    for (uint16_t k : c.answers) keys({ascii_key(char(k))});
    EXPECT_EQ(copy(c.overwrite_all), c.state);
    EXPECT_EQ(on_image(e, "OLD.TXT"), c.copied ? "the new text" : "what was there");
    // Only the start of the line is compared, over the length of the expected text. An empty
    // message therefore compares nothing and leaves the line open.
    EXPECT_EQ(message_line().substr(0, std::strlen(c.message)), c.message);
    EXPECT_TRUE(fsck_clean(e));
    EXPECT_EQ(dir_.read("c/OLD.TXT"), "the new text");
  }
}

TEST_F(CopyEngine, AFullRootDirectoryEndsTheCommandWithItsMessage) {
  const std::string e = image("e.img", "tiny");
  // The "tiny" image has a root directory of 16 entries, and F0.TXT to F15.TXT take them all. The
  // disk itself still has room, so the copy can fail only for want of a directory entry.
  for (int i = 0; i < 16; ++i) put_on_image(e, "F" + std::to_string(i) + ".TXT", "x");
  dir_.write("c/NEW.TXT", "new");
  start({{'C', {dir_ / "c"}}, {'E', {e}}});
  select("NEW.TXT");
  to("E:\\");
  // One key for the message to wait on. The message is expected to stay on its line afterwards,
  // where the next checks read it.
  keys({ascii_key(' ')});
  EXPECT_EQ(copy(), tvn::kDosFailed);
  EXPECT_EQ(message_line().substr(0, 47), "Cannot copy any more files -- directory is full");
  EXPECT_EQ(on_image(e, "NEW.TXT"), "<none>");
  EXPECT_TRUE(fsck_clean(e));
}

// A 160 KB diskette holds less than the file: the last chunk does not fit.
TEST_F(CopyEngine, AFullDiskLosesThePartialCopyAndGoesOnAsTheUserSays) {
  // 160 KB are 163840 bytes, so 200000 bytes are 36160 too many even for an empty diskette. The
  // first chunks fit and are written, which leaves a partial file to be removed.
  const std::string data = bytes(200000, 7);
  struct Case {
    const char* what;
    std::vector<uint16_t> answers;
    bool new_medium;
    uint8_t state;
  };
  const Case cases[] = {
      {"S", {'S'}, false, tvn::kDosNone},
      {"ESC", {kEsc}, false, tvn::kDosFailed},
      {"C on a new disk", {'C'}, true, tvn::kDosNone},
      {"C on a new disk that holds the name, N", {'C', 'N'}, true, tvn::kDosNone},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string one = image("one" + std::to_string(n) + ".img", "floppy");
    const std::string two = image("two" + std::to_string(n++) + ".img", "fat16");
    put_on_image(one, "KEEP.TXT", "kept");
    const bool name_there = c.answers.size() > 1;
    if (name_there) put_on_image(two, "BIG.BIN", "already there");
    dir_.write("c/BIG.BIN", data);
    // Drive A: gets two images, of which the first is in the drive at the start; change_medium
    // then puts in the second, a FAT16 image with ample room.
    start({{'A', {one, two}}, {'C', {dir_ / "c"}}});
    list_drive('C');
    select("BIG.BIN");
    to("A:\\");
    for (uint16_t k : c.answers) keys({ascii_key(char(k))});
    if (c.new_medium) {
      // The new disk goes in while the disk-full prompt waits.
      feed_->on_wait = [waits = 0](pc::Machine& m) mutable {
        // Only the first wait changes the disk. In the last case a second wait follows, for the
        // question about the name already on the new disk, and another change there would pull
        // that disk out again. Drive 0 is A:.
        if (waits++ == 0) m.dos().drive_at(0)->change_medium();
      };
    }
    EXPECT_EQ(copy(), c.state);
    feed_->on_wait = nullptr;
    // This holds for the C cases too, where the first disk is out of the drive by the time the
    // prompt is answered. The partial copy therefore has to be removed before the prompt waits,
    // not after the answer.
    EXPECT_EQ(on_image(one, "BIG.BIN"), "<none>");
    EXPECT_EQ(on_image(one, "KEEP.TXT"), "kept");
    EXPECT_TRUE(fsck_clean(one));
    if (c.new_medium) {
      const std::string got = on_image(two, "BIG.BIN");
      // With the name already on the new disk, the overwrite question is asked again there, and N
      // leaves that file as it was. Otherwise the whole file must be there, from its first byte
      // and not from where the first disk filled up.
      EXPECT_TRUE(got == (name_there ? std::string("already there") : data)) << got.size();
      EXPECT_TRUE(fsck_clean(two));
    }
  }
}

// A failing medium: the critical-error message is answered, the command ends, and no partial
// copy is left.
TEST_F(CopyEngine, AFailingMediumEndsTheCopyAndLeavesNoPartialFile) {
  struct Case {
    const char* what;
    pc::FaultOption fault;
  };
  const Case cases[] = {
      {"write-protected", {"E", "readonly", 0, 0}},
      {"not ready", {"E", "notready", 0, 0}},
      // FAT16 of 16384 sectors: the data area starts near sector 100; the file reaches far
      // beyond 300.
      {"bad sectors", {"E", "badsector", 300, 400}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string e = image("bad" + std::to_string(n++) + ".img", "fat16");
    put_on_image(e, "KEEP.TXT", "kept");
    // 400000 bytes are 782 sectors of 512 bytes. A file that starts near sector 100 thus runs
    // across the bad range from 300 to 400, after its first chunk has been started on good
    // sectors.
    const std::string data = bytes(400000, 3);
    dir_.write("c/BIG.BIN", data);
    start({{'C', {dir_ / "c"}}, {'E', {e}}}, {c.fault});
    select("BIG.BIN");
    to("E:\\");
    keys({ascii_key(' ')});  // the critical-error message's key
    // Either kDosFailed or kDosCritical will do: the test asks only that the command does not go
    // on to another file.
    EXPECT_NE(copy(), tvn::kDosNone);
    // Program and machine are ended before the image is judged. mtools and fsck.fat then read the
    // image file directly, past the fault that was set on the drive, so they see what really
    // reached it.
    p_.reset();
    machine_.reset();
    EXPECT_EQ(on_image(e, "BIG.BIN"), "<none>");
    EXPECT_EQ(on_image(e, "KEEP.TXT"), "kept");
    EXPECT_TRUE(fsck_clean(e));
    EXPECT_EQ(dir_.read("c/BIG.BIN"), data);
  }
}

TEST_F(CopyEngine, KeepsDateAndTimeGivesTheSourcesAttributesAndClearsArchiveOnlyWhenAsked) {
  for (const bool archive_in_set : {false, true}) {
    SCOPED_TRACE(archive_in_set ? "archive in the search set" : "archive not in the set");
    const std::string e =
        image(std::string("attr") + (archive_in_set ? "1" : "0") + ".img", "fat16");
    put_on_image(e, "RH.TXT", "read-only and hidden", "+r +h +a");
    ASSERT_EQ(sh("touch -d '2001-02-03 04:05:06' " + shell_quote(dir_ / "c/STAMP.TXT")), 0);
    // 0x02 is the hidden bit of DOS, which the search set holds so that RH.TXT is listed. The
    // archive bit differs between the two passes, and it decides whether the copy clears that bit
    // on the source.
    tvn_configuration.search_attributes =
        uint8_t(0x80 | 0x02 | (archive_in_set ? tvn::attribute::kArchive : 0));
    start({{'C', {dir_ / "c"}}, {'E', {e}}});
    list_drive('E');
    tvn::FileEntry& entry = select("RH.TXT");
    ASSERT_TRUE(entry.attribute() & tvn::attribute::kArchive);
    to("C:\\");
    EXPECT_EQ(copy(), tvn::kDosNone);
    EXPECT_EQ(dir_.read("c/rh.txt"), "read-only and hidden");
    uint8_t copied = 0, source = 0;
    ASSERT_EQ(machine_->dos().get_attributes("C:\\RH.TXT", copied), 0);
    ASSERT_EQ(machine_->dos().get_attributes("E:\\RH.TXT", source), 0);
    // The mask 0x07 takes in read-only (1), hidden (2) and system (4). The source has the first
    // two, so 1 + 2 = 3 is expected, with system clear; the archive bit of the copy is left out of
    // the comparison.
    EXPECT_EQ(copied & 0x07, 0x03);
    EXPECT_EQ(bool(source & tvn::attribute::kArchive), !archive_in_set);
    // The entry in the list has to follow the disk. If only the disk were changed, the window
    // would go on showing an archive bit that is no longer set.
    EXPECT_EQ(bool(entry.attribute() & tvn::attribute::kArchive), !archive_in_set);
    p_.reset();
    machine_.reset();
    EXPECT_TRUE(fsck_clean(e));
    // The copy is read-only on the host as well, so its permissions are opened before it is
    // removed. It has to go because the next pass copies the same name into C:, where it would
    // meet an overwrite question with no key queued.
    chmod((dir_ / "c/rh.txt").c_str(), 0600);
    std::remove((dir_ / "c/rh.txt").c_str());
    chmod((dir_ / "c").c_str(), 0700);
  }
  // The date and time of the source, to the two seconds DOS keeps.
  const std::string e = image("date.img", "fat16");
  ASSERT_EQ(sh("touch -d '2001-02-03 04:05:06' " + shell_quote(dir_ / "c/STAMP.TXT")), 0);
  start({{'C', {dir_ / "c"}}, {'E', {e}}});
  select("STAMP.TXT");
  to("E:\\");
  EXPECT_EQ(copy(), tvn::kDosNone);
  uint16_t handle = 0, time = 0, date = 0;
  ASSERT_EQ(machine_->dos().open("E:\\STAMP.TXT", 0, handle), 0);
  ASSERT_EQ(machine_->dos().get_file_time(handle, time, date), 0);
  machine_->dos().close(handle);
  // DOS packs the date as years since 1980, month and day: 21, 2 and 3 give 10752 + 64 + 3 =
  // 10819.
  EXPECT_EQ(date, ((2001 - 1980) << 9) | (2 << 5) | 3);
  // Seconds are stored halved, so 6 becomes 3, and 04:05:06 gives 8192 + 160 + 3 = 8355. An odd
  // second could not be compared exactly.
  EXPECT_EQ(time, (4 << 11) | (5 << 5) | 3);
}

TEST_F(CopyEngine, ATaggedFileThatWasCopiedCarriesTheRetagMarkAndASkippedOneStaysTagged) {
  const std::string e = image("e.img", "floppy");
  put_on_image(e, "B.TXT", "there");
  dir_.write("c/A.TXT", "a");
  dir_.write("c/B.TXT", "b");
  start({{'C', {dir_ / "c"}}, {'E', {e}}});
  tvn::tag_entry(*p_, select("A.TXT"));
  tvn::tag_entry(*p_, select("B.TXT"));
  // Set after both files are tagged and before the first copy, since the copy is what turns a tag
  // into the retag mark.
  p_->tags.retag_marks = true;
  to("E:\\");
  select("A.TXT");
  EXPECT_EQ(copy(), tvn::kDosNone);
  select("B.TXT");
  keys({ascii_key('N')});
  EXPECT_EQ(copy(), tvn::kDosNone);
  EXPECT_EQ(select("A.TXT").tag(), tvn::tag::kRetagMark);
  EXPECT_EQ(select("B.TXT").tag(), tvn::tag::kTagged);
  // Two files were tagged; the retag mark no longer counts as a tag, so only B.TXT is left in the
  // count.
  EXPECT_EQ(p_->windows.window().tagged_count, 1);
}

// One file under two names: two drive letters on one host directory, B: standing for A: on a
// machine with one diskette drive, a long host name and its alias. The source stays whole.
TEST_F(CopyEngine, RefusesACopyOntoTheSourceItselfHoweverItIsSpelt) {
  // The bytes are compared afterwards because creating an existing file under DOS cuts it to
  // length zero. A copy that opened its destination before noticing that it is the source would
  // have destroyed the data by then.
  const std::string data = bytes(70000, 5);
  {
    SCOPED_TRACE("two letters on one directory");
    dir_.write("c/SAME.BIN", data);
    start({{'C', {dir_ / "c"}}, {'D', {dir_ / "c"}}});
    select("SAME.BIN");
    to("D:\\");
    // A single key is queued, for the message. The refusal must therefore come before the
    // overwrite question, although the name does exist on D:.
    keys({ascii_key(' ')});
    EXPECT_EQ(copy(), tvn::kDosFailed);
    EXPECT_EQ(message_line().substr(0, 42), "The destination is the same as the source.");
    EXPECT_EQ(dir_.read("c/SAME.BIN"), data);
  }
  {
    SCOPED_TRACE("B: is A:");
    const std::string a = image("a.img", "floppy");
    // 70000 bytes twice are 140000, which would still fit on the 163840 bytes of the diskette, so
    // the failure expected below does not come from a full disk.
    put_on_image(a, "SAME.BIN", data);
    pc::Options o;
    start({{'A', {a}}, {'C', {dir_ / "d"}}});
    machine_->dos().set_single_floppy(true);
    list_drive('A');
    select("SAME.BIN");
    to("B:\\");
    keys({ascii_key(' ')});
    EXPECT_EQ(copy(), tvn::kDosFailed);
    p_.reset();
    machine_.reset();
    EXPECT_TRUE(on_image(a, "SAME.BIN") == data);
    EXPECT_TRUE(fsck_clean(a));
  }
}

// What a host copy keeps that DOS cannot name: the long mixed-case name and the permission to
// run it.
TEST_F(CopyEngine, AHostCopyKeepsTheLongNameAndTheExecutePermission) {
  dir_.write("c/Build Script.sh", "#!/bin/sh\necho built\n");
  chmod((dir_ / "c/Build Script.sh").c_str(), 0750);
  dir_.write("c/notes.txt", "plain");
  chmod((dir_ / "c/notes.txt").c_str(), 0640);
  start({{'C', {dir_ / "c"}}, {'D', {dir_ / "d"}}});
  to("D:\\");
  // The list shows the long host name under its DOS alias. The copy is started from that alias and
  // must still arrive as "Build Script.sh".
  select("BUILD~KB.SH");
  EXPECT_EQ(copy(), tvn::kDosNone);
  select("NOTES.TXT");
  EXPECT_EQ(copy(), tvn::kDosNone);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "d/Build Script.sh").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(dir_.read("d/Build Script.sh"), "#!/bin/sh\necho built\n");
  ASSERT_EQ(stat((dir_ / "d/notes.txt").c_str(), &st), 0);
  // The other half of the rule: a file without execute permission must not gain it, for the owner,
  // the group or others.
  EXPECT_EQ(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH), 0u);
}

TEST_F(CopyEngine, MakeDestinationPathMakesEveryMissingDirectory) {
  const std::string e = image("e.img", "floppy");
  // ONE is there beforehand and TWO and THREE are not, so the path has to step through an existing
  // directory as well as make new ones.
  ASSERT_EQ(sh("mmd -i " + shell_quote(e) + " ::/ONE"), 0);
  start({{'C', {dir_ / "c"}}, {'E', {e}}});
  to("E:\\ONE\\TWO\\THREE");
  {
    tvn::FileCalls dos(*p_);
    tvn::make_destination_path(dos, "E:\\ONE\\TWO\\THREE");
  }
  EXPECT_EQ(p_->dos_error.state, tvn::kDosNone);
  char current[65] = {};
  // Drive 0 means the current drive here, so this also relies on E: having been selected. DOS
  // gives the path without a drive letter or leading backslash.
  ASSERT_EQ(machine_->dos().current_directory(0, current), 0);
  EXPECT_STREQ(current, "ONE\\TWO\\THREE");
  // DOS counts disks from A: = 0, so E: is 4. Making the path also leaves the program standing in
  // it.
  EXPECT_EQ(machine_->dos().current_disk(), 'E' - 'A');
  p_.reset();
  machine_.reset();
  EXPECT_TRUE(fsck_clean(e));
}

}  // namespace

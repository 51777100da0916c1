// The copy engine and Move over a long random sequence of copies and moves between host
// directories and FAT images made by mkfs.fat, each step checked against a model of what every
// drive holds and by fsck.fat -n (a fixed seed; TVN_RANDOM_STEPS=N runs longer). And a copy
// killed at every k-th write of the destination image: no file that was there before is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "pc/drives/image/fat_drive.h"
#include "pc/drives/image/fat_volume.h"
#include "pc/drives/image/image_store.h"
#include "pc/drives/mount.h"
#include "support/dialog_test_support.h"
#include "support/killed_store.h"
#include "tvn/app/program.h"
#include "tvn/ops/copy_talk.h"
#include "tvn/ops/move_command.h"
#include "tvn/ops/operations.h"
#include "tvn/window/moves.h"

namespace {

using dialog_test::ascii_key;

// Only puts quotes around the string: a single quote within it would end the quoting early, so
// paths passed here must not contain one.
std::string quoted(const std::string& s) {
  return "'" + s + "'";
}
int sh(const std::string& command) {
  return std::system(
      ("PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1")
          .c_str());
}
bool fsck_clean(const std::string& img) {
  return sh("fsck.fat -n " + quoted(img)) == 0;
}

// A started TVN whose key feed answers each question as the test decides when it comes.
struct Tvn {
  std::unique_ptr<pc::Machine> m;
  std::unique_ptr<tvn::Program> p;
  dialog_test::KeyFeed* feed = nullptr;
  std::function<uint16_t(const std::string& message_line)> answer;

  void start(const pc::Options& o,
             const std::vector<std::pair<char, std::shared_ptr<pc::Drive>>>& extra = {}) {
    m = dialog_test::make_machine(feed, o);
    std::string error;
    ASSERT_TRUE(pc::mount_drives(*m, o, error)) << error;
    // The kill test hands in its own E: this way, a drive on a store that it controls. It is
    // mounted before the process is created, so the program finds it at start-up like the others.
    for (const auto& [letter, drive] : extra) m->dos().mount(letter - 'A', drive);
    ASSERT_TRUE(m->create_process({"TVN.EXE", tvn::kCodeParagraphs, tvn::kLoadParagraphs}, {}));
    p = std::make_unique<tvn::Program>(*m);
    // Without log files: a map's log file written at start-up is a file the model does not hold.
    const uint8_t log_files = tvn_configuration.log_files;
    tvn_configuration.log_files = 0;
    tvn::start_up(*p);
    tvn_configuration.log_files = log_files;
    // One key stands ready; before the program takes it, it becomes the answer.
    feed->keys.push_back(' ');
    // Keeps the rule that exactly one key stands in the queue between waits. At a wait that key is
    // replaced by the answer to what the message line shows, and a new one is put behind it; once
    // the answer is taken, one key is left again. The feed so never runs dry, and a question that
    // nobody expected gets a space.
    feed->on_wait = [this](pc::Machine&) {
      const std::string line = dialog_test::text_at(p->scr, screen::message_line::kRow, 2, 79);
      feed->keys.front() = answer ? answer(line) : uint16_t(' ');
      feed->keys.push_back(' ');
    };
  }
  // Lists a directory ("E:\SUB") in the current window.
  void list(const std::string& directory) {
    // Disk and directory are set through DOS first, and the window then lists whatever directory
    // is current on that drive. The random test calls this at each step, because earlier steps may
    // have added or removed files there.
    m->dos().select_disk(uint8_t(directory[0] - 'A'));
    ASSERT_EQ(m->dos().change_directory(directory.c_str()), 0) << directory;
    tvn::change_drive_to(*p, directory[0]);
  }
  bool select(const std::string& name) {
    const tvn::Listing& w = p->windows.window();
    for (int k = w.first_index; k < w.first_index + w.entry_count(); ++k) {
      char dotted[tvn::kDottedNameSize];
      tvn::dotted_name(p->windows.entry_at(k), dotted);
      if (name == dotted) {
        p->ops.current = k;
        return true;
      }
    }
    return false;
  }
  void to(const std::string& directory) {
    std::strncpy(tvn::destination_directory(p->windows), directory.c_str(), tvn::kPathSize);
  }
  // Every file of a directory through DOS: name -> bytes.
  std::map<std::string, std::string> files(const std::string& directory) {
    std::map<std::string, std::string> out;
    pc::Dos& dos = m->dos();
    // "E:\" already ends in a backslash and "E:\SUB" does not; both must come out as a prefix to
    // which a name can be joined.
    const std::string prefix = directory.back() == '\\' ? directory : directory + "\\";
    const std::string pattern = prefix + "*.*";
    // The mask 0x07 brings in read-only, hidden and system files besides plain ones, but no
    // directories, so SUB does not appear among the files of a root. The reads in the loop go to a
    // buffer of their own and leave the DTA, which the search needs, as it is.
    for (uint16_t e = dos.find_first(pattern.c_str(), 0x07); e == 0; e = dos.find_next()) {
      const uint8_t* dta = m->memory().at(dos.dta());
      const std::string name(reinterpret_cast<const char*>(dta + pc::dta::kName));
      const std::string path = prefix + name;
      uint16_t h = 0;
      std::string bytes;
      if (dos.open(path.c_str(), 0, h) == 0) {
        uint8_t buf[4096];
        uint16_t got = 0;
        while (dos.read(h, buf, sizeof buf, got) == 0 && got > 0) {
          bytes.append(reinterpret_cast<char*>(buf), got);
        }
        dos.close(h);
      }
      // A file that could not be opened is entered with no bytes, so it still shows up as a
      // difference unless the model holds an empty file.
      out[name] = bytes;
    }
    return out;
  }
};

std::string names_and_sizes(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [name, bytes] : files) out += name + " " + std::to_string(bytes.size()) + "; ";
  return out;
}

std::string random_bytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

TEST(CopyRandom, CopiesAndMovesAcrossDrivesOfBothKindsKeepEveryDriveAsTheModelSays) {
  test::TempDir dir;
  int steps = 100;
  if (const char* n = std::getenv("TVN_RANDOM_STEPS")) steps = std::atoi(n);
  // Each draw from rng shapes all those after it. Adding, removing or moving a draw gives a
  // different sequence, even with the same seed.
  std::mt19937 rng(20261222);
  dir.mkdir("c/SUB");
  dir.mkdir("d/SUB");
  const std::string e = dir / "e.img", f = dir / "f.img";
  ASSERT_EQ(sh("mkfs.fat -C --invariant -F 12 " + quoted(e) + " 160"), 0);
  ASSERT_EQ(sh("mkfs.fat -C --invariant -F 16 " + quoted(f) + " 16384"), 0);
  ASSERT_EQ(sh("mmd -i " + quoted(e) + " ::/SUB"), 0);
  ASSERT_EQ(sh("mmd -i " + quoted(f) + " ::/SUB"), 0);
  const std::vector<std::string> directories = {"C:\\", "C:\\SUB", "D:\\", "D:\\SUB",
                                                "E:\\", "E:\\SUB", "F:\\", "F:\\SUB"};
  // The model: directory -> name -> bytes.
  std::map<std::string, std::map<std::string, std::string>> model;
  // Naming each directory creates its empty entry, so that directories without files are in the
  // model as well.
  for (const std::string& d : directories) model[d];
  const std::vector<std::string> names = {"A.TXT", "B.BIN", "C", "DATA.DAT", "E.TXT", "F.BIN"};
  // Some files to start with, written by the host and mtools.
  for (int i = 0; i < 8; ++i) {
    const std::string& where = directories[rng() % directories.size()];
    const std::string& name = names[rng() % names.size()];
    // Half the files have 60000 to 99999 bytes, around and above what one read can take and large
    // for the diskette; the rest have 0 to 2999, empty ones included.
    const std::string bytes =
        random_bytes(rng, rng() % 2 == 0 ? 60000 + rng() % 40000 : rng() % 3000);
    const char drive = where[0];
    // A root such as "E:\" is three characters long, so a longer string is the SUB directory of
    // its drive. The same test is used for moves and at the end.
    const std::string sub = where.size() > 3 ? "SUB/" : "";
    if (drive == 'C' || drive == 'D') {
      dir.write(std::string(1, char(drive + 'a' - 'A')) + "/" + sub + name, bytes);
    } else {
      dir.write("put.tmp", bytes);
      ASSERT_EQ(sh("mcopy -o -i " + quoted(drive == 'E' ? e : f) + " " + quoted(dir / "put.tmp") +
                   " ::/" + sub + name),
                0);
    }
    model[where][name] = bytes;
  }
  pc::Options o;
  o.drives = {{'C', {dir / "c"}}, {'D', {dir / "d"}}, {'E', {e}}, {'F', {f}}};
  Tvn t;
  t.start(o);
  int moves = 0, copies = 0, questions = 0, full_disks = 0;
  for (int step = 0; step < steps; ++step) {
    // A file to work on.
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [d, files] : model) {
      for (const auto& [name, bytes] : files) all.push_back({d, name});
    }
    ASSERT_FALSE(all.empty());
    const auto [from, name] = all[rng() % all.size()];
    const bool move = rng() % 4 == 0;
    // The small diskette E: is a third of the copies' destinations, so that it fills up.
    std::string to = directories[rng() % directories.size()];
    if (rng() % 3 == 0) to = rng() % 2 == 0 ? "E:\\" : "E:\\SUB";
    // A move stays on its drive: from "E:\" it goes to "E:\SUB", and from there back to "E:\".
    if (move) to = from.size() > 3 ? from.substr(0, 3) : from + "SUB";
    if (to == from) continue;
    const std::string what = "step " + std::to_string(step) + ": " + (move ? "move " : "copy ") +
                             from + " " + name + " to " + to;
    SCOPED_TRACE(what);
    t.list(from);
    ASSERT_TRUE(t.select(name));
    t.to(to);
    const bool overwrite_all = rng() % 2 == 0;
    const bool yes = rng() % 2 == 0;
    bool asked = false, full = false;
    // Answers by what the question says. A full disk gets S, which skips the file so that the
    // sequence can go on, and an existing name gets the Y or N drawn for this step. Both leave a
    // note, which is compared with what the model expected.
    t.answer = [&](const std::string& line) -> uint16_t {
      if (line.find("IS FULL") != std::string::npos) {
        full = true;
        return ascii_key('S');
      }
      if (line.find("exists on drive") != std::string::npos) {
        asked = true;
        return ascii_key(yes ? 'Y' : 'N');
      }
      return ascii_key(' ');
    };
    // Both values are taken before the command runs and the model changes; the bytes are a copy,
    // since a move erases the entry they come from.
    const bool existed = model[to].count(name) > 0;
    const std::string bytes = model[from][name];
    if (move) {
      ++moves;
      tvn::move_one_file(*t.p);
      // A move onto a name that is already there is expected to change nothing, so the model keeps
      // both files.
      if (!existed) {
        model[to][name] = bytes;
        model[from].erase(name);
      }
    } else {
      ++copies;
      tvn::copy_current_file(*t.p, overwrite_all);
      questions += asked;
      full_disks += full;
      // No file in this test is read-only, so the overwrite question is the only one about a name:
      // it must come when the name exists without overwrite all, and not otherwise.
      EXPECT_EQ(asked, existed && !overwrite_all);
      const bool copying = !existed || overwrite_all || yes;
      // This also holds when the name existed before. With Y on a full E:, the old file is given
      // up for the new one, and then neither is left.
      if (copying && full) {
        model[to].erase(name);  // created anew, found not to fit and removed
      } else if (copying) {
        model[to][name] = bytes;
      }
    }
    // Skipping with S and refusing with N are both ordinary ends and must leave no error behind.
    EXPECT_EQ(t.p->dos_error.state, tvn::kDosNone);
    tvn::clear_dos_error(*t.p);
    for (const std::string& d : directories) {
      const std::map<std::string, std::string> there = t.files(d);
      // All eight directories are compared, so damage to a file that had no part in the step is
      // found at once. Names and sizes come first because they make a readable message; the bytes
      // follow.
      ASSERT_EQ(names_and_sizes(there), names_and_sizes(model[d])) << d;
      ASSERT_TRUE(there == model[d]) << d << ": the bytes differ";
    }
    ASSERT_TRUE(fsck_clean(e));
    ASSERT_TRUE(fsck_clean(f));
  }
  // The sequence went through each kind of step.
  EXPECT_GT(moves, 0);
  EXPECT_GT(questions, 0);
  EXPECT_GT(full_disks, 0);
  std::printf("%d copies (%d asked, %d onto a full disk), %d moves\n", copies, questions,
              full_disks, moves);
  // At the end the images read the same through mtools.
  t.p.reset();
  t.m.reset();
  for (const std::string& d : directories) {
    if (d[0] != 'E' && d[0] != 'F') continue;
    for (const auto& [name, bytes] : model[d]) {
      const std::string out = dir / "got.tmp";
      std::remove(out.c_str());
      ASSERT_EQ(sh("mcopy -n -i " + quoted(d[0] == 'E' ? e : f) + " ::/" +
                   (d.size() > 3 ? "SUB/" : "") + name + " " + quoted(out)),
                0);
      EXPECT_TRUE(dir.read("got.tmp") == bytes) << d << name;
    }
  }
}

using testing_support::KilledStore;

TEST(CopyKill, ACopyKilledAtAnyWriteLeavesEveryFileThatWasThereWhole) {
  test::TempDir dir;
  const std::string img = dir / "e.img";
  ASSERT_EQ(sh("mkfs.fat -C --invariant -F 12 " + quoted(img) + " 720"), 0);
  std::mt19937 rng(7);
  // KEEP1.TXT and KEEP2.BIN take no part in the copies and must survive any kill. OLD.BIN is
  // overwritten, so its state on the image is not checked. All the files together fit on the 720
  // KB image, so a full disk does not come into it.
  const std::string keep1 = random_bytes(rng, 3000), keep2 = random_bytes(rng, 70000);
  dir.write("put1.tmp", keep1);
  dir.write("put2.tmp", keep2);
  dir.write("put3.tmp", random_bytes(rng, 90000));
  ASSERT_EQ(sh("mcopy -i " + quoted(img) + " " + quoted(dir / "put1.tmp") + " ::/KEEP1.TXT"), 0);
  ASSERT_EQ(sh("mcopy -i " + quoted(img) + " " + quoted(dir / "put2.tmp") + " ::/KEEP2.BIN"), 0);
  ASSERT_EQ(sh("mcopy -i " + quoted(img) + " " + quoted(dir / "put3.tmp") + " ::/OLD.BIN"), 0);
  const std::string new_bytes = random_bytes(rng, 150000), old_source = random_bytes(rng, 80000);
  dir.write("c/NEW.BIN", new_bytes);
  dir.write("c/OLD.BIN", old_source);
  const std::string base_text = dir.read("e.img");
  const std::vector<uint8_t> base(base_text.begin(), base_text.end());
  pc::Options o;
  o.drives = {{'C', {dir / "c"}}};

  // The copy: a new file, and one over a file of the same name (which it may change).
  const auto run = [&](std::vector<uint8_t>& bytes, int budget) {
    auto store = std::make_unique<KilledStore>(bytes, budget);
    KilledStore* s = store.get();
    std::string error;
    auto volume = pc::mount_store(std::move(store), {}, error);
    EXPECT_TRUE(volume) << error;
    Tvn t;
    t.start(o, {{'E', std::make_shared<pc::FatDrive>(volume)}});
    t.to("E:\\");
    try {
      for (const char* name : {"NEW.BIN", "OLD.BIN"}) {
        if (!t.select(name)) ADD_FAILURE() << name;
        // Overwrite all is on, so OLD.BIN is replaced without a question. The error is cleared
        // afterwards, so that a first copy that failed does not keep the second from being tried.
        tvn::copy_current_file(*t.p, true);
        tvn::clear_dos_error(*t.p);
      }
    } catch (const pc::ProgramExit&) {
    }
    return s->writes();
  };
  std::vector<uint8_t> full = base;
  // A first run without a limit counts the writes, and that count sets the range of the loop
  // below.
  const int writes = run(full, -1);
  ASSERT_GT(writes, 0);
  // Goes from 0, where no write gets through, to the full count, where nothing is cut off. Each
  // pass starts from a fresh copy of the base image.
  for (int k = 0; k <= writes; ++k) {
    const std::string when = "killed after " + std::to_string(k) + " of " + std::to_string(writes);
    std::vector<uint8_t> bytes = base;
    run(bytes, k);
    dir.write("killed.img", std::string(bytes.begin(), bytes.end()));
    const std::string killed = dir / "killed.img";
    const auto whole = [&](const std::string& phase) {
      for (const auto& [name, want] :
           {std::pair{"KEEP1.TXT", keep1}, std::pair{"KEEP2.BIN", keep2}}) {
        std::remove((dir / "got.tmp").c_str());
        EXPECT_EQ(
            sh("mcopy -n -i " + quoted(killed) + " ::/" + name + " " + quoted(dir / "got.tmp")), 0)
            << when << phase << name;
        EXPECT_TRUE(dir.read("got.tmp") == want) << when << phase << name;
      }
    };
    whole("");
    // What the user does after a crash: fsck.fat repairs the volume; nothing is lost to it.
    for (int i = 0; i < 3 && !fsck_clean(killed); ++i) {
      sh("fsck.fat -a " + quoted(killed));
    }
    EXPECT_TRUE(fsck_clean(killed)) << when;
    whole(", after repair");
    EXPECT_EQ(dir.read("c/NEW.BIN"), new_bytes);
    EXPECT_EQ(dir.read("c/OLD.BIN"), old_source);
    // Stops at the first count that fails, since later ones would probably repeat the same failure
    // many times over.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace

// Each command that changes a disk image, run headless and killed at each of its writes to the
// image (--fault X:kill=N for N = 1, 2, ... until a run ends without the kill): once the next
// mount has rolled back what the kill left, fsck.fat -n finds the image clean, the journal is
// gone, every file that was there is whole, a file being moved is whole in exactly one of its
// two directories, and a file being written (a copy, a log file, an installed file) is absent,
// as it was, or a part of its new bytes from their start. Copy, Move and Erase of tagged files,
// Remove of a directory on the map, the map's log file written at start-up, and TVSTART's
// installation. The run that is not killed shows that the keys did the command.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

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

// A file of the image as mtools reads it; nullopt when it is not there.
std::optional<std::string> on_image(const std::string& image, const std::string& path) {
  const std::string out = make_temp_dir("got") + "/file";
  if (!shell(mtools(image, "mcopy", "-n " + quote("::/" + path) + " " + quote(out))))
    return std::nullopt;
  return read_file(out);
}

std::string bytes_of(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 167 + size_t(seed) * 31 + i / 251) & 0xFF);
  return s;
}

bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// What the image must hold after any kill.
struct Expect {
  std::map<std::string, std::string> whole;  // path -> bytes: there, as they were
  // A file being moved: its bytes, in exactly one of its two places.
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
};

// What fsck.fat -n reports of the image; empty when it is clean.
std::string fsck_problems(const std::string& image) {
  const std::string out = image + ".fsck";
  if (std::system(("fsck.fat -n " + quote(image) + " >" + quote(out) + " 2>&1").c_str()) == 0)
    return "";
  const std::string report = read_file(out);
  return report.empty() ? "fsck.fat failed" : report;
}

// The undo journals left in the state directory.
size_t journals_left() {
  std::error_code ec;
  size_t n = 0;
  for (fs::directory_iterator it(pc::undo_directory(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

void check(const std::string& image, const Expect& e, const std::string& when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(fsck_problems(image), "");
  for (const auto& [path, bytes] : e.whole) EXPECT_EQ(on_image(image, path), bytes) << path;
  for (const Expect::Moved& m : e.moved) {
    const auto from = on_image(image, m.from), to = on_image(image, m.to);
    EXPECT_NE(from.has_value(), to.has_value()) << m.from;
    EXPECT_EQ(from ? *from : to ? *to : "", m.bytes) << m.from;
  }
  for (const auto& [path, bytes] : e.written) {
    const auto got = on_image(image, path);
    if (!got) continue;
    const auto before = e.before.find(path);
    EXPECT_TRUE(is_prefix(*got, bytes) || (before != e.before.end() && *got == before->second))
        << path << ": " << got->size() << " bytes";
  }
  for (const auto& [path, bytes] : e.whole_or_gone) {
    const auto got = on_image(image, path);
    if (got) {
      EXPECT_EQ(*got, bytes) << path;
    }
  }
}

struct Campaign {
  const char* name;
  // Makes the image (its path returned) and the host files in `dir`; fills in what to expect.
  std::function<std::string(const std::string& dir, Expect& e)> make;
  // Runs the command with the fault ("--fault", "D:kill=N") on the image's drive.
  std::function<RunResult(const std::string& dir, const std::string& image,
                          const std::vector<std::string>& fault, const RunExtras& extras)>
      run;
  char drive;  // the image's letter
  // After the run that was not killed: what the command did.
  std::function<void(const std::string& image, const Expect& e)> done;
};

std::string fat16(const std::string& dir) {
  return listing::make_named_image(dir, "disk.img", "-F 16", 16384);
}

// Files of these names and bytes copied onto the image's directory `to` (through host files in
// `dir`).
void put(const std::string& image, const std::string& dir, const std::string& to,
         const std::map<std::string, std::string>& files) {
  const std::string staging = dir + "/staging" + std::to_string(std::hash<std::string>{}(to));
  fs::create_directories(staging);
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    write_file(staging + "/" + name, bytes);
    paths.push_back(staging + "/" + name);
  }
  ASSERT_TRUE(listing::mcopy(image, paths, to));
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

const Campaign kCampaigns[] = {
    {"copy of tagged files onto an image, one over an older file",
     [](const std::string& dir, Expect& e) {
       const std::string image = fat16(dir);
       e.whole = {{"KEEP1.TXT", bytes_of(5000, 1)}, {"SUB/KEEP2.BIN", bytes_of(20000, 2)}};
       listing::mmd(image, "/SUB");
       put(image, dir, "/", {{"KEEP1.TXT", e.whole["KEEP1.TXT"]}, {"OLD.BIN", bytes_of(3000, 3)}});
       put(image, dir, "/SUB", {{"KEEP2.BIN", e.whole["SUB/KEEP2.BIN"]}});
       e.before["OLD.BIN"] = bytes_of(3000, 3);
       e.written = {{"A.BIN", bytes_of(9000, 4)},
                    {"B.BIN", bytes_of(70000, 5)},
                    {"OLD.BIN", bytes_of(7000, 6)}};
       fs::create_directories(dir + "/c");
       for (const auto& [name, bytes] : e.written) write_file(dir + "/c/" + name, bytes);
       return image;
     },
     [](const std::string& dir, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) {
       return tvn_run(listing::tvn_without_log_files(), {"C=" + dir + "/c", "D=" + image}, fault,
                      "\"T\" \"A\" \"C\" \"T\" \"D\" Enter \"Y\"", x);
     },
     'D',
     [](const std::string& image, const Expect& e) {
       for (const auto& [path, bytes] : e.written) EXPECT_EQ(on_image(image, path), bytes);
     }},
    {"move of tagged files into another directory of the image",
     [](const std::string& dir, Expect& e) {
       const std::string image = fat16(dir);
       listing::mmd(image, "/DST");
       listing::mmd(image, "/SRC");
       std::map<std::string, std::string> files;
       for (int i = 0; i < 10; ++i) {
         const std::string name = "F" + std::to_string(i) + ".BIN";
         files[name] = bytes_of(4096 + size_t(i) * 900, 10 + i);
         e.moved.push_back({"SRC/" + name, "DST/" + name, files[name]});
       }
       put(image, dir, "/SRC", files);
       e.whole = {{"KEEP.TXT", bytes_of(700, 7)}};
       put(image, dir, "/", e.whole);
       return image;
     },
     [](const std::string&, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) {
       return tvn_run(listing::tvn_without_log_files(), {"C=" + image},
                      plus({"--start", "C:\\SRC"}, fault),
                      "\"T\" \"A\" \"M\" \"T\" Home Right Enter Enter", x);
     },
     'C',
     [](const std::string& image, const Expect& e) {
       for (const Expect::Moved& m : e.moved) EXPECT_EQ(on_image(image, m.to), m.bytes);
     }},
    {"erase of tagged files, one of them read-only",
     [](const std::string& dir, Expect& e) {
       const std::string image = listing::make_named_image(dir, "disk.img", "-F 12", 1440);
       e.whole = {{"B.TXT", bytes_of(3000, 20)}, {"SUB/KEEP.BIN", bytes_of(9000, 21)}};
       e.whole_or_gone = {{"A.TXT", bytes_of(5000, 22)},
                          {"C.BIN", bytes_of(40000, 23)},
                          {"D.TXT", bytes_of(1, 24)}};
       listing::mmd(image, "/SUB");
       put(image, dir, "/", e.whole_or_gone);
       put(image, dir, "/", {{"B.TXT", e.whole["B.TXT"]}});
       put(image, dir, "/SUB", {{"KEEP.BIN", e.whole["SUB/KEEP.BIN"]}});
       listing::mattrib(image, "+r", "/B.TXT");
       return image;
     },
     [](const std::string&, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) {
       return tvn_run(listing::tvn_without_log_files(), {"C=" + image}, fault,
                      "\"T\" \"A\" \"E\" \"T\" Alt-E", x);
     },
     'C',
     [](const std::string& image, const Expect& e) {
       for (const auto& [path, bytes] : e.whole_or_gone) EXPECT_FALSE(on_image(image, path));
     }},
    {"remove of a directory that grew to three clusters",
     [](const std::string& dir, Expect& e) {
       const std::string image = listing::make_named_image(dir, "disk.img", "-F 12", 1440);
       listing::mmd(image, "/A");
       listing::mmd(image, "/B");
       std::map<std::string, std::string> many;
       for (int i = 0; i < 40; ++i) many["N" + std::to_string(i) + ".TXT"] = "n";
       put(image, dir, "/A", many);
       EXPECT_TRUE(shell(mtools(image, "mdel", quote("::/A/N*.TXT"))));
       e.whole = {{"B/KEEP.BIN", bytes_of(6000, 30)}, {"ROOT.TXT", bytes_of(100, 31)}};
       put(image, dir, "/B", {{"KEEP.BIN", e.whole["B/KEEP.BIN"]}});
       put(image, dir, "/", {{"ROOT.TXT", e.whole["ROOT.TXT"]}});
       return image;
     },
     [](const std::string&, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) {
       // With log files, so that the map is there at once (its log file is written first).
       return tvn_run(tvn_logging(), {"C=" + image}, fault, "D Right R", x);
     },
     'C',
     [](const std::string& image, const Expect&) {
       EXPECT_FALSE(shell(mtools(image, "mdir", quote("::/A"))));
     }},
    {"log file of the map written at start-up",
     [](const std::string& dir, Expect& e) {
       const std::string image = fat16(dir);
       for (const char* d : {"/X", "/X/Y", "/Z"}) listing::mmd(image, d);
       e.whole = {{"X/Y/KEEP.BIN", bytes_of(12000, 40)}, {"README.TXT", bytes_of(900, 41)}};
       put(image, dir, "/X/Y", {{"KEEP.BIN", e.whole["X/Y/KEEP.BIN"]}});
       put(image, dir, "/", {{"README.TXT", e.whole["README.TXT"]}});
       // Its bytes are those of the run that is not killed.
       e.written = {{"TARVO.LOG", ""}};
       return image;
     },
     [](const std::string&, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) { return tvn_run(tvn_logging(), {"C=" + image}, fault, "", x); },
     'C',
     [](const std::string& image, const Expect&) {
       const auto log = on_image(image, "TARVO.LOG");
       ASSERT_TRUE(log);
       EXPECT_GT(log->size(), 1000u);
     }},
    {"installation by TVSTART onto an image",
     [](const std::string& dir, Expect& e) {
       fs::create_directories(dir + "/d");
       const std::string image = fat16(dir + "/d");
       e.whole = {{"KEEP.TXT", bytes_of(5000, 50)}, {"DOS/TOOL.COM", bytes_of(30000, 51)}};
       listing::mmd(image, "/DOS");
       put(image, dir, "/", {{"KEEP.TXT", e.whole["KEEP.TXT"]}});
       put(image, dir, "/DOS", {{"TOOL.COM", e.whole["DOS/TOOL.COM"]}});
       tvstart_test::make_products(dir + "/src");
       for (const std::string& name : tvstart_test::product_names())
         e.written["TARVO/" + name] = read_file(dir + "/src/" + name);
       return image;
     },
     [](const std::string& dir, const std::string& image, const std::vector<std::string>& fault,
        const RunExtras& x) {
       std::vector<std::string> args = {"--drive", "C=" + dir + "/src", "--drive", "D=" + image};
       args.insert(args.end(), fault.begin(), fault.end());
       return testing_support::run_headless(TVSTART_BIN, args, "Enter\n\"d\"\nEnter\n",
                                            dir + "/src", x);
     },
     'D',
     [](const std::string& image, const Expect& e) {
       for (const auto& [path, bytes] : e.written) EXPECT_EQ(on_image(image, path), bytes);
     }},
};

void PrintTo(const Campaign& c, std::ostream* os) {
  *os << c.name;
}

class KillCampaign : public ::testing::TestWithParam<Campaign> {};

TEST_P(KillCampaign, leaves_the_image_clean_and_every_file_whole_at_every_write) {
  const Campaign& c = GetParam();
  const std::string dir = make_temp_dir("kill");
  Expect e;
  const std::string image = c.make(dir, e);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string base = read_file(image);
  // The program's state directory is the test's, so that the mount here finds its journal.
  const char* state = getenv("XDG_STATE_HOME");
  ASSERT_TRUE(state);
  RunExtras extras;
  extras.env = {std::string("XDG_STATE_HOME=") + state};
  // The command once whole: what it does, and the bytes of files whose bytes only it knows.
  {
    const RunResult r = c.run(dir, image, {}, extras);
    ASSERT_NE(r.status, kKilled);
    for (auto& [path, bytes] : e.written)
      if (bytes.empty()) bytes = on_image(image, path).value_or("");
    c.done(image, e);
    EXPECT_EQ(journals_left(), 0u);
    ASSERT_FALSE(::testing::Test::HasFailure()) << testing_support::join(r.screen);
  }
  int n = 1;
  for (;; ++n) {
    write_file(image, base);
    const std::vector<std::string> fault = {"--fault",
                                            std::string(1, c.drive) + ":kill=" + std::to_string(n)};
    const RunResult r = c.run(dir, image, fault, extras);
    const std::string when = std::string(c.name) + ", killed at write " + std::to_string(n);
    if (r.status != kKilled) {
      SCOPED_TRACE(when + " (not reached)");
      EXPECT_TRUE(r.err.empty()) << r.err;
      check(image, e, when);
      c.done(image, e);
      break;
    }
    // The next mount: what the kill left is rolled back before anything reads the volume.
    {
      std::string error;
      ASSERT_TRUE(pc::mount_image(image, {}, error)) << error;
    }
    EXPECT_EQ(journals_left(), 0u) << when;
    check(image, e, when);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(n, 3) << c.name << ": the command wrote to the image only " << n - 1 << " times";
  std::printf("%s: %d writes\n", c.name, n - 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, KillCampaign, ::testing::ValuesIn(kCampaigns),
                         [](const auto& info) {
                           std::string n;
                           for (const char ch : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
                             if (ch == ' ') n += '_';
                             if (n.size() >= 40) break;
                           }
                           return n;
                         });

}  // namespace

// TVN headless on FAT images and host directories made for the purpose: the list in every sort
// order, F8's dialog and its ESC rule, Unsorted, SPACE and the Tag command with its counts, and a
// TVN.EXE whose configuration says Size, Descending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "pc/drives/mount.h"
#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/test_machine.h"
#include "support/tvn_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::tvn_on;
using testing_support::write_file;

constexpr int kScriptDry = 3;
constexpr int kFirstListLine = 7;  // screen row 8, 0-based
constexpr int kListRows = 17;

// Columns first to last (1-based) of a dumped screen row (1-based).
std::string columns(const RunResult& r, int row, int first, int last) {
  if (size_t(row) > r.screen.size()) return "";
  return listing::columns(r.screen[size_t(row - 1)], first, last);
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The names of the list rows, top to bottom, in the dotted form without blanks.
std::vector<std::string> listed(const RunResult& r) {
  std::vector<std::string> names;
  for (int i = 0; i < kListRows; ++i) {
    const std::string name = trimmed(columns(r, kFirstListLine + 1 + i, 33, 40));
    if (name.empty()) break;
    const std::string ext = trimmed(columns(r, kFirstListLine + 1 + i, 42, 44));
    names.push_back(ext.empty() ? name : name + "." + ext);
  }
  return names;
}

// The tag column of the list rows: "T" for the triangle, "." for the dot, "-" for a blank.
std::string tag_column(const RunResult& r, int rows) {
  std::string t;
  for (int i = 0; i < rows; ++i) {
    const std::string c = columns(r, kFirstListLine + 1 + i, 32, 32);
    t += c == "\u25BA" ? "T" : c == "\u2219" ? "." : c == " " ? "-" : "?";
  }
  return t;
}

// The counts panel's tagged count and tagged size (row 12).
std::string tagged_counts(const RunResult& r) {
  return trimmed(columns(r, 12, 2, 5)) + " " + trimmed(columns(r, 12, 16, 26));
}

int run_tool(const std::string& command) {
  const std::string quiet = "TZ=UTC MTOOLS_NO_VFAT=0 " + command + " >/dev/null 2>&1";
  return std::system(quiet.c_str());
}

// One file or directory of a test directory, with its modification time.
struct Item {
  std::string name;
  int size;  // -1: a directory
  const char* stamp;
};

// Directories and files in the order they are written, which is a FAT directory's own order:
// equal sizes, equal dates, names without extension, and directories among them.
const std::vector<Item> kMixed = {
    {"ZETA.TXT", 100, "1990-05-01 10:00"}, {"TOOLS", -1, "1990-05-01 10:00"},
    {"README", 100, "1990-05-01 10:00"},   {"ALPHA.TXT", 300, "1989-01-01 08:00"},
    {"DATA.OLD", -1, "1988-06-06 06:00"},  {"MID.DOC", 50, "1991-03-03 12:00"},
    {"BETA", 0, "1990-05-01 10:00"},
};

// The items as host files in `dir`, with their times.
void make_host_items(const std::string& dir, const std::vector<Item>& items) {
  for (const Item& i : items) {
    const std::string path = dir + "/" + i.name;
    if (i.size < 0) {
      fs::create_directories(path);
    } else {
      write_file(path, std::string(size_t(i.size), 'x'));
    }
    ASSERT_EQ(run_tool("touch -d '" + std::string(i.stamp) + "' '" + path + "'"), 0);
  }
}

// A 1.44 MB FAT12 image holding the items in its root directory, written in their order with
// their times.
std::string make_image(const std::vector<Item>& items) {
  const std::string dir = make_temp_dir("image");
  const std::string image = dir + "/c.img";
  const std::string source = dir + "/src";
  fs::create_directories(source);
  make_host_items(source, items);
  EXPECT_EQ(run_tool("mkfs.fat -C --invariant -F 12 '" + image + "' 1440"), 0);
  for (const Item& i : items) {
    EXPECT_EQ(run_tool("mcopy -s -m -i '" + image + "' '" + source + "/" + i.name + "' ::/"), 0)
        << i.name;
  }
  return image;
}

struct Order {
  const char* keys;  // F8 and what follows
  std::vector<std::string> names;
};

// Every method in each direction. Ties go by name, ascending, in both directions; directories
// have size 0.
const std::vector<Order> kEveryOrder = {
    {"F8 N", {"ALPHA.TXT", "BETA", "DATA.OLD", "MID.DOC", "README", "TOOLS", "ZETA.TXT"}},
    {"F8 Left N", {"ZETA.TXT", "TOOLS", "README", "MID.DOC", "DATA.OLD", "BETA", "ALPHA.TXT"}},
    {"F8 E", {"BETA", "README", "TOOLS", "MID.DOC", "DATA.OLD", "ALPHA.TXT", "ZETA.TXT"}},
    {"F8 Right E", {"ALPHA.TXT", "ZETA.TXT", "DATA.OLD", "MID.DOC", "BETA", "README", "TOOLS"}},
    {"F8 S", {"BETA", "DATA.OLD", "TOOLS", "MID.DOC", "README", "ZETA.TXT", "ALPHA.TXT"}},
    {"F8 Left S", {"ALPHA.TXT", "README", "ZETA.TXT", "MID.DOC", "BETA", "DATA.OLD", "TOOLS"}},
    {"F8 D", {"DATA.OLD", "ALPHA.TXT", "BETA", "README", "TOOLS", "ZETA.TXT", "MID.DOC"}},
    {"F8 Left D", {"MID.DOC", "BETA", "README", "TOOLS", "ZETA.TXT", "ALPHA.TXT", "DATA.OLD"}},
};

TEST(Sorting, EveryMethodInEachDirectionOnAFatImage) {
  const std::string image = make_image(kMixed);
  for (const Order& o : kEveryOrder) {
    const RunResult r = tvn_on(image, o.keys);
    EXPECT_EQ(r.status, kScriptDry) << o.keys << r.err;
    EXPECT_EQ(listed(r), o.names) << o.keys << "\n" << join(r.screen);
  }
}

TEST(Sorting, EveryMethodInEachDirectionOnAHostDirectory) {
  const std::string dir = make_temp_dir("host");
  make_host_items(dir, kMixed);
  for (const Order& o : kEveryOrder) {
    const RunResult r = tvn_on(dir, o.keys);
    EXPECT_EQ(r.status, kScriptDry) << o.keys << r.err;
    EXPECT_EQ(listed(r), o.names) << o.keys << "\n" << join(r.screen);
  }
}

TEST(Sorting, TheFirstScreenIsInNameOrderAndUnsortedGivesTheDirectorysOwnOrder) {
  const std::string image = make_image(kMixed);
  const RunResult first = tvn_on(image, "");
  EXPECT_EQ(listed(first), kEveryOrder[0].names) << join(first.screen);
  // U re-reads the directory in its own order; a later N sorts it by name again.
  const RunResult unsorted = tvn_on(image, "F8 U");
  EXPECT_EQ(listed(unsorted), (std::vector<std::string>{"ZETA.TXT", "TOOLS", "README", "ALPHA.TXT",
                                                        "DATA.OLD", "MID.DOC", "BETA"}))
      << join(unsorted.screen);
  const RunResult again = tvn_on(image, "F8 U F8 N");
  EXPECT_EQ(listed(again), kEveryOrder[0].names) << join(again.screen);
}

TEST(Sorting, ADirectionFlippedBeforeEscStaysForTheNextReading) {
  const std::string image = make_image(kMixed);
  const RunResult before = tvn_on(image, "");
  // Left, then ESC: the screen is as it was.
  const RunResult escaped = tvn_on(image, "F8 Left Esc");
  EXPECT_EQ(join(escaped.screen), join(before.screen));
  EXPECT_EQ(join(escaped.attrs), join(before.attrs));
  // The next reading (F3, drive C) sorts in the flipped direction.
  const RunResult reread = tvn_on(image, "F8 Left Esc F3 C");
  EXPECT_EQ(listed(reread), kEveryOrder[1].names) << join(reread.screen);
  // Without the flip the same reading keeps the name order.
  const RunResult plain = tvn_on(image, "F8 Esc F3 C");
  EXPECT_EQ(listed(plain), kEveryOrder[0].names) << join(plain.screen);
}

TEST(Sorting, TheDialogShowsTheDirectionAndItsKeys) {
  const std::string image = make_image(kMixed);
  // The script ends while the dialog waits for its key: the dialog is on the screen.
  const RunResult r = tvn_on(image, "F8 Right");
  ASSERT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(trimmed(columns(r, 8, 13, 68)), "F8 - Sort Files");
  EXPECT_EQ(trimmed(columns(r, 11, 13, 68)),
            "Use the left and right arrow keys to change the sort");
  EXPECT_EQ(trimmed(columns(r, 14, 13, 68)), "Ascending      Descending");
  EXPECT_EQ(trimmed(columns(r, 16, 13, 68)), "Enter sort spec:");
  EXPECT_EQ(trimmed(columns(r, 18, 13, 68)), "(N)ame, (E)xt, (S)ize, (D)ate, (U)nsorted");
  // Descending is highlighted (class 0) after the flip, Ascending is not.
  const std::string attrs = r.attrs[13];
  EXPECT_EQ(attrs.substr(2 * 41, 20), "70707070707070707070") << attrs;  // columns 42-51
  EXPECT_EQ(attrs.substr(2 * 26, 2), "0F") << attrs;                     // column 27
  // In "(N)ame, ..." the key letters stand out in the normal class from the box's text.
  const std::string choices = r.attrs[17].substr(2 * 16, 2 * 10);  // columns 17-26, "(N)ame, (E"
  EXPECT_EQ(choices, "070F070707070707070F") << r.attrs[17];
}

TEST(Sorting, AWindowOfOneEntryOrNoneIsOnlyRedrawn) {
  const std::string empty = make_temp_dir("empty");
  RunResult r = tvn_on(empty, "F8 Left S");
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_TRUE(listed(r).empty()) << join(r.screen);
  EXPECT_EQ(join(r.screen), join(tvn_on(empty, "").screen)) << "no dialog left behind";
  const std::string one = make_temp_dir("one");
  make_host_items(one, {{"ONLY.TXT", 5, "1990-01-01 12:00"}});
  r = tvn_on(one, "F8 D");
  EXPECT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(listed(r), std::vector<std::string>{"ONLY.TXT"});
  EXPECT_EQ(r.attrs[7].substr(2 * 31, 4), "7070") << "the bar on the first row";
}

TEST(Sorting, F8KeepsTheHighlightedEntryOnScreen) {
  // 40 files: F00 to F39, sizes growing with the name; the bar on F30.
  std::vector<Item> many;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d", i);
    many.push_back({name, i + 1, "1990-01-01 12:00"});
  }
  const std::string dir = make_temp_dir("many");
  make_host_items(dir, many);
  // End puts F39 on list row 16; Up*9 moves to F30. Size descending puts F30 at offset 9.
  const RunResult r = tvn_on(dir, "End Up*9 F8 Left S");
  ASSERT_EQ(r.status, kScriptDry) << r.err;
  // Offset 9: top offset 1, highlight row 8.
  EXPECT_EQ(trimmed(columns(r, 8 + 8, 33, 44)), "F30") << join(r.screen);
  EXPECT_EQ(trimmed(columns(r, 8, 33, 44)), "F38") << join(r.screen);
  EXPECT_EQ(r.attrs[8 + 8 - 1].substr(2 * 32, 4), "7070");  // the bar on list row 8
}

TEST(Tagging, SpaceTagsAndMovesTheBarAtBothEdgesOfTheList) {
  const std::string dir = make_temp_dir("edges");
  make_host_items(dir, {{"A.TXT", 1000, "1990-01-01 12:00"},
                        {"B.TXT", 2000, "1990-01-01 12:00"},
                        {"C.TXT", 30, "1990-01-01 12:00"}});
  // SPACE on the first entry tags it and moves to the second.
  RunResult r = tvn_on(dir, "Space");
  EXPECT_EQ(tag_column(r, 3), "T--");
  EXPECT_EQ(tagged_counts(r), "1 1,000");
  EXPECT_EQ(r.attrs[8].substr(2 * 32, 4), "7070") << "the bar on the second row";
  // SPACE on the last entry tags it and the bar stays there.
  r = tvn_on(dir, "End Space");
  EXPECT_EQ(tag_column(r, 3), "--T");
  EXPECT_EQ(tagged_counts(r), "1 30");
  EXPECT_EQ(r.attrs[9].substr(2 * 32, 4), "7070") << "the bar still on the last row";
  // Twice on the same file: the counts are back where they were.
  r = tvn_on(dir, "Space Up Space");
  EXPECT_EQ(tag_column(r, 3), "---");
  EXPECT_EQ(tagged_counts(r), "0 0");
  r = tvn_on(dir, "Space Space Space");
  EXPECT_EQ(tag_column(r, 3), "TTT");
  EXPECT_EQ(tagged_counts(r), "3 3,030");
}

TEST(Tagging, SpaceOnADirectoryOnlyMovesTheBar) {
  const std::string dir = make_temp_dir("dirs");
  make_host_items(dir, {{"ADIR", -1, "1990-01-01 12:00"}, {"B.TXT", 5, "1990-01-01 12:00"}});
  const RunResult r = tvn_on(dir, "Space Space");
  EXPECT_EQ(tag_column(r, 2), "-T");
  EXPECT_EQ(tagged_counts(r), "1 5");
}

TEST(Tagging, TheTagCommandsItems) {
  const std::string dir = make_temp_dir("items");
  make_host_items(dir, {{"NEW.BAK", 10, "1990-01-01 12:00"},
                        {"OLD.BAK", 20, "1990-01-01 12:00"},
                        {"README", 5, "1990-01-01 12:00"},
                        {"SAVE.BAK", -1, "1990-01-01 12:00"}});
  struct Case {
    const char* keys;
    std::string tags;
    std::string counts;
  };
  const Case cases[] = {
      {"T A", "TTT-", "3 35"},
      {"T A T C", "----", "0 0"},
      {"Space T I", "-TT-", "2 25"},
      {"T Right Right Enter", "TTT-", "3 35"},  // Invert chosen on the line
      {"T I T I", "----", "0 0"},
      // Several with a pattern that also names a directory: the directory stays untagged.
      {"T S \"*.bak\" Enter", "TT--", "2 30"},
      {"Space T S \"*.BAK\" Enter", "TT--", "2 30"},
      {"T S \"*.BAK\" Esc", "----", "0 0"},
      {"T Esc", "----", "0 0"},
      // Retag with no retag marks changes nothing.
      {"Space T R", "T---", "1 10"},
  };
  for (const Case& c : cases) {
    const RunResult r = tvn_on(dir, c.keys);
    EXPECT_EQ(r.status, kScriptDry) << c.keys << r.err;
    EXPECT_EQ(tag_column(r, 4), c.tags) << c.keys << "\n" << join(r.screen);
    EXPECT_EQ(tagged_counts(r), c.counts) << c.keys;
  }
}

TEST(Tagging, SeveralAsksForThePatternInItsBox) {
  const std::string dir = make_temp_dir("prompt");
  make_host_items(dir, {{"A.BAK", 1, "1990-01-01 12:00"}});
  const RunResult r = tvn_on(dir, "T S \"x\"");
  ASSERT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(trimmed(columns(r, 8, 13, 68)), "Tag Several");
  EXPECT_EQ(trimmed(columns(r, 11, 13, 46)), "Enter the file name to tag:");
  EXPECT_EQ(trimmed(columns(r, 14, 13, 68)), "Enter a file name, or a 'wildcard' specification");
  EXPECT_EQ(trimmed(columns(r, 15, 13, 68)), "using the global '*' and/or '?' characters");
  EXPECT_EQ(trimmed(columns(r, 17, 13, 68)), "") << "no recall hint outside Find";
  EXPECT_EQ(columns(r, 11, 47, 58), "X           ");
}

TEST(Tagging, AllOnAListOfDirectoriesOnlyTagsNothing) {
  const std::string dir = make_temp_dir("onlydirs");
  make_host_items(dir, {{"BIN", -1, "1990-01-01 12:00"}, {"UTIL", -1, "1990-01-01 12:00"}});
  const RunResult r = tvn_on(dir, "T A T I");
  EXPECT_EQ(tag_column(r, 2), "--");
  EXPECT_EQ(tagged_counts(r), "0 0");
}

TEST(Tagging, AReadingClearsTheTags) {
  const std::string image = make_image(kMixed);
  const RunResult r = tvn_on(image, "T A F3 C");
  EXPECT_EQ(tag_column(r, 7), "-------");
  EXPECT_EQ(tagged_counts(r), "0 0");
}

// A copy of TVN.EXE (without log files) whose Configuration block says: sort by size, descending.
std::string configured_copy(uint8_t method, uint8_t direction) {
  const std::string dir = make_temp_dir("exe");
  write_file(dir + "/TVN.EXE", read_file(listing::tvn_without_log_files()));
  fs::permissions(dir + "/TVN.EXE", fs::perms::owner_all);
  auto m = test::make_machine({}, {{'C', pc::make_host_drive(dir)}});
  config::FieldArea image;
  config::BlockLocation where;
  EXPECT_EQ(config::read_configuration(m->dos(), "TVN.EXE", image, where),
            config::FileError::kNone);
  image[config::field::kSortMethod] = method;
  image[config::field::kSortDirection] = direction;
  EXPECT_EQ(config::write_configuration(m->dos(), "TVN.EXE", image), config::FileError::kNone);
  return dir + "/TVN.EXE";
}

TEST(Sorting, AConfiguredSizeDescendingListsByItFromTheFirstScreen) {
  const std::string exe = configured_copy(config::kSortSize, config::kDescending);
  const std::string image = make_image(kMixed);
  const RunResult r = tvn_on(image, "", {}, exe);
  ASSERT_EQ(r.status, kScriptDry) << r.err;
  EXPECT_EQ(listed(r), kEveryOrder[5].names) << join(r.screen);
  // F8's dialog starts from the configured direction: Right flips it to Ascending.
  const RunResult flipped = tvn_on(image, "F8 Right S", {}, exe);
  EXPECT_EQ(listed(flipped), kEveryOrder[4].names) << join(flipped.screen);
}

}  // namespace

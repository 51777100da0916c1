// The comparisons of File entries for each sort method and direction, and the Shell sort of the
// display order with Knuth's gaps.
#include "tvn/listing/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/base/dos_time.h"
#include "support/file_entries.h"

namespace {

using tvn::FileEntry;

// The default attribute 0x20 is the archive bit, which marks an ordinary file.
FileEntry make(const std::string& dotted, uint32_t size = 0, uint32_t date_time = 0,
               uint8_t attribute = 0x20) {
  return test::make_entry(dotted, size, date_time, attribute);
}

// Directories get size 0, so sorting by size puts them among the empty files.
FileEntry directory(const std::string& name, uint32_t date_time = 0) {
  return make(name, 0, date_time, tvn::attribute::kDirectory);
}

// Reduces a comparison to -1, 0 or 1, because its sign is what counts and not its amount.
int sign(int v) {
  return (v > 0) - (v < 0);
}

// Dates as DOS packs them: the 32-bit value is date << 16 | time.
constexpr uint32_t stamp(int year, int month, int day, int hour, int minute) {
  // With the date in the upper half, an unsigned comparison of the whole value orders by date
  // first and by time second. 1 March 1988 is 8 << 9 | 3 << 5 | 1 = 0x1061 and 9:30 is 9 << 11 |
  // 30 << 5 = 0x4BC0, which gives 0x10614BC0.
  return uint32_t(pc::pack_dos_date(year, month, day)) << 16 | pc::pack_dos_time(hour, minute, 0);
}

// Descending reverses the main key but not the tie-break: A.TXT comes before B.TXT in both
// directions when extension, size or date are equal. Sorting by name has no further key, so equal
// names give 0.
TEST(SortComparison, EachMethodAndDirectionWithItsTieBreak) {
  using config::kAscending;
  using config::kDescending;
  struct Case {
    const char* what;
    uint8_t method, direction;
    FileEntry a, b;
    int expected;  // sign: negative when a comes first
  };
  // Both fall on the same day, so the date cases are decided by the time half.
  const uint32_t early = stamp(1988, 3, 1, 9, 30), late = stamp(1988, 3, 1, 14, 0);
  const Case cases[] = {
      {"name ascending", config::kSortName, kAscending, make("ALPHA.TXT"), make("BETA.TXT"), -1},
      {"name descending", config::kSortName, kDescending, make("ALPHA.TXT"), make("BETA.TXT"), 1},
      {"name covers the extension", config::kSortName, kAscending, make("A.B"), make("A.C"), -1},
      {"a blank sorts before letters", config::kSortName, kAscending, make("AB"), make("ABC"), -1},
      {"bytes are unsigned", config::kSortName, kAscending, make("Z"), make("\x80"), -1},
      {"equal names", config::kSortName, kDescending, make("SAME.X"), make("SAME.X"), 0},
      {"extension first", config::kSortExtension, kAscending, make("Z.A"), make("A.B"), -1},
      {"no extension before any", config::kSortExtension, kAscending, make("Z"), make("A.A"), -1},
      {"no extension last descending", config::kSortExtension, kDescending, make("A"), make("Z.A"),
       1},
      {"same extension: name ascending", config::kSortExtension, kAscending, make("B.TXT"),
       make("A.TXT"), 1},
      {"same extension descending: name still ascending", config::kSortExtension, kDescending,
       make("A.TXT"), make("B.TXT"), -1},
      {"size ascending", config::kSortSize, kAscending, make("Z", 10), make("A", 20), -1},
      {"size descending", config::kSortSize, kDescending, make("Z", 10), make("A", 20), 1},
      {"sizes compare unsigned", config::kSortSize, kAscending, make("A", 0x7FFFFFFF),
       make("B", 0x80000000), -1},
      {"equal sizes: name ascending", config::kSortSize, kAscending, make("B", 5), make("A", 5), 1},
      {"equal sizes descending: name still ascending", config::kSortSize, kDescending, make("A", 5),
       make("B", 5), -1},
      {"directory among empty files", config::kSortSize, kAscending, directory("DIR"),
       make("EMPTY", 0), -1},
      {"date ascending", config::kSortDate, kAscending, make("Z", 0, early), make("A", 0, late),
       -1},
      {"date descending", config::kSortDate, kDescending, make("Z", 0, early), make("A", 0, late),
       1},
      {"the date word outweighs the time word", config::kSortDate, kAscending,
       make("A", 0, stamp(1988, 3, 1, 23, 59)), make("B", 0, stamp(1988, 3, 2, 0, 0)), -1},
      {"equal dates descending: name ascending", config::kSortDate, kDescending,
       make("A", 0, early), make("B", 0, early), -1},
  };
  for (const Case& c : cases) {
    const tvn::EntryComparison compare = tvn::comparison_for(c.method, c.direction);
    ASSERT_NE(compare, nullptr) << c.what;
    EXPECT_EQ(sign(compare(c.a, c.b)), c.expected) << c.what;
    // Swapping the arguments must reverse the sign and leave 0 as it is; a sort relies on this
    // agreement.
    EXPECT_EQ(sign(compare(c.b, c.a)), -c.expected) << c.what << " (swapped)";
  }
}

TEST(SortComparison, UnsortedAndValuesBeyondHaveNoComparison) {
  // A null comparison stands for leaving the order alone, so a caller has to test for it before
  // passing it on to a sort.
  EXPECT_EQ(tvn::comparison_for(config::kSortNone, config::kAscending), nullptr);
  EXPECT_EQ(tvn::comparison_for(config::kSortNone, config::kDescending), nullptr);
  EXPECT_EQ(tvn::comparison_for(9, config::kAscending), nullptr);
  // Any direction byte other than Ascending sorts descending.
  EXPECT_EQ(tvn::comparison_for(config::kSortName, 7), tvn::compare_name_descending);
  EXPECT_EQ(tvn::flipped_direction(config::kAscending), config::kDescending);
  EXPECT_EQ(tvn::flipped_direction(config::kDescending), config::kAscending);
}

// Sorts the references 0..n-1 of `pool` and gives the names in the sorted order.
std::vector<std::string> sorted_names(const std::vector<FileEntry>& pool,
                                      tvn::EntryComparison compare) {
  // The sort moves 16-bit references and not the entries, so the pool can be passed as constant
  // and the names are looked up afterwards through the sorted references.
  std::vector<int16_t> refs(pool.size());
  for (size_t i = 0; i < refs.size(); ++i) refs[i] = int16_t(i);
  tvn::shell_sort(refs, pool, compare);
  std::vector<std::string> names;
  for (int16_t r : refs) {
    const FileEntry& e = pool[size_t(r)];
    std::string n(reinterpret_cast<const char*>(e.name()), tvn::entry::kNameAndExtensionSize);
    // The reverse search stops at the last character that is not a blank, and base() gives the
    // place just behind it. The blanks between name and extension stay: A.TXT reads "A       TXT".
    n.erase(std::find_if(n.rbegin(), n.rend(), [](char c) { return c != ' '; }).base(), n.end());
    // The size is added when it is not zero. It also tells apart two entries of the same name.
    names.push_back(n + (e.size() ? "#" + std::to_string(e.size()) : ""));
  }
  return names;
}

TEST(ShellSort, OrdersAMixedDirectoryByEveryMethod) {
  // Equal sizes, equal dates, names without extension and directories mixed in.
  const uint32_t d1 = stamp(1987, 12, 31, 23, 0), d2 = stamp(1988, 1, 1, 0, 0);
  const std::vector<FileEntry> pool = {
      make("REPORT.TXT", 100, d2), directory("UTIL", d1), make("MAKEFILE", 100, d1),
      make("A.TXT", 7, d2),        make("ZED", 0, d2),    directory("BIN", d2),
      make("NOTES.DOC", 100, d2),
  };
  struct Case {
    const char* what;
    uint8_t method, direction;
    std::vector<std::string> expected;
  };
  // Groups of equal keys show the tie-break. By size, BIN, UTIL and ZED share 0 and MAKEFILE,
  // NOTES and REPORT share 100; the groups change places when descending, yet inside each the
  // names still ascend. By extension, the four names without one come first going up and last
  // going down.
  const Case cases[] = {
      {"name up",
       config::kSortName,
       config::kAscending,
       {"A       TXT#7", "BIN", "MAKEFILE#100", "NOTES   DOC#100", "REPORT  TXT#100", "UTIL",
        "ZED"}},
      {"name down",
       config::kSortName,
       config::kDescending,
       {"ZED", "UTIL", "REPORT  TXT#100", "NOTES   DOC#100", "MAKEFILE#100", "BIN",
        "A       TXT#7"}},
      {"extension up",
       config::kSortExtension,
       config::kAscending,
       {"BIN", "MAKEFILE#100", "UTIL", "ZED", "NOTES   DOC#100", "A       TXT#7",
        "REPORT  TXT#100"}},
      {"extension down",
       config::kSortExtension,
       config::kDescending,
       {"A       TXT#7", "REPORT  TXT#100", "NOTES   DOC#100", "BIN", "MAKEFILE#100", "UTIL",
        "ZED"}},
      {"size up",
       config::kSortSize,
       config::kAscending,
       {"BIN", "UTIL", "ZED", "A       TXT#7", "MAKEFILE#100", "NOTES   DOC#100",
        "REPORT  TXT#100"}},
      {"size down",
       config::kSortSize,
       config::kDescending,
       {"MAKEFILE#100", "NOTES   DOC#100", "REPORT  TXT#100", "A       TXT#7", "BIN", "UTIL",
        "ZED"}},
      {"date up",
       config::kSortDate,
       config::kAscending,
       {"MAKEFILE#100", "UTIL", "A       TXT#7", "BIN", "NOTES   DOC#100", "REPORT  TXT#100",
        "ZED"}},
      {"date down",
       config::kSortDate,
       config::kDescending,
       {"A       TXT#7", "BIN", "NOTES   DOC#100", "REPORT  TXT#100", "ZED", "MAKEFILE#100",
        "UTIL"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted_names(pool, tvn::comparison_for(c.method, c.direction)), c.expected) << c.what;
  }
}

TEST(ShellSort, EqualKeysEndInTheOrderOfTheGappedPasses) {
  // Two records of one name (a damaged directory) compare equal. With five references the gaps
  // are 4 and 1: the first pass moves the second "DUP" (size 1) to the end, and insertion then
  // stops behind the other one, so the two end up reversed; a stable sort would keep them.
  const std::vector<FileEntry> pool = {make("DUP", 1), make("DUP", 2), make("X"), make("Y"),
                                       make("AAA")};
  // Step by step: the gap of 4 exchanges places 0 and 4, giving AAA, DUP#2, X, Y, DUP#1. With the
  // gap of 1, DUP#1 passes Y and X and stops behind its equal.
  EXPECT_EQ(sorted_names(pool, tvn::compare_name_ascending),
            (std::vector<std::string>{"AAA", "DUP#2", "DUP#1", "X", "Y"}));
}

TEST(ShellSort, SortsOnlyTheGivenRangeOfReferencesAndKeepsThePool) {
  std::vector<FileEntry> pool;
  for (int i = 0; i < 800; ++i) {
    char name[9];
    // 7919 shares no factor with 800, so the 800 names are all different and come in a scattered
    // order. The sizes take 97 values and repeat, so many pairs are decided by name.
    std::snprintf(name, sizeof name, "F%05d", (i * 7919) % 800);
    pool.push_back(make(name, uint32_t((i * 31) % 97)));
  }
  // A copy to compare with afterwards, since the sort may rearrange references but not entries.
  const std::vector<FileEntry> before = pool;
  std::vector<int16_t> refs(800);
  for (size_t i = 0; i < refs.size(); ++i) refs[i] = int16_t(i);
  // Sort 0..399 by size and leave the rest.
  tvn::shell_sort(std::span(refs).first(400), pool, tvn::compare_size_descending);
  // The references from 400 on were not in the span and must still equal their index.
  for (size_t i = 400; i < refs.size(); ++i) EXPECT_EQ(refs[i], int16_t(i));
  // As the names differ, no two entries compare equal, so the expected order is the only one
  // possible.
  EXPECT_TRUE(std::is_sorted(refs.begin(), refs.begin() + 400, [&](int16_t a, int16_t b) {
    return tvn::compare_size_descending(pool[size_t(a)], pool[size_t(b)]) < 0;
  }));
  // Being in order is not enough, as a sort could lose one reference and repeat another. Sorted by
  // number, the first 400 must again be 0 to 399.
  std::vector<int16_t> seen(refs.begin(), refs.begin() + 400);
  std::sort(seen.begin(), seen.end());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int16_t(i)) << "a permutation";
  for (size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(pool[i].bytes, before[i].bytes);
  // One reference or none: nothing to do.
  const std::vector<int16_t> sorted = refs;
  // The name order differs from the size order the references now have, and the ranges of one and
  // zero must still change nothing.
  tvn::shell_sort(std::span(refs).first(1), pool, tvn::compare_name_descending);
  tvn::shell_sort(std::span(refs).first(0), pool, tvn::compare_name_descending);
  EXPECT_EQ(refs, sorted);
}

}  // namespace

// Long names of FAT entries: what a name needs beside its short name, the entries written for it
// and the name read back from them.
#include "pc/drives/image/fat_long_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using pc::LongNameForm;

// An 11-byte short name from its dotted form ("README.TXT").
std::string fcb(const std::string& dotted) {
  // Starts as 11 blanks, so short parts stay padded: "A1_2.C" becomes "A1_2", four blanks, "C",
  // two blanks. The dot itself is not stored.
  std::string out(pc::kFcbNameSize, ' ');
  const size_t dot = dotted.find('.');
  const std::string base = dotted.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : dotted.substr(dot + 1);
  out.replace(0, base.size(), base);
  out.replace(8, ext.size(), ext);
  // An extension over three characters would lengthen the string, so the result is cut back to 11
  // bytes.
  return out.substr(0, pc::kFcbNameSize);
}

// The pointer is into the string's own buffer: a temporary such as fcb(...) passed here lasts only
// to the end of the full expression, so the result must not be kept.
const uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// A short entry of that name with the case bits.
pc::LongEntry short_entry(const std::string& dotted, uint8_t case_flags = 0) {
  // Zeroed first, so every byte not set below is 0.
  pc::LongEntry e{};
  std::memcpy(e.data(), fcb(dotted).data(), pc::kFcbNameSize);
  e[pc::dirent::kAttr] = pc::attr::kArchive;
  e[pc::dirent::kCase] = case_flags;
  return e;
}

TEST(FatLongNames, ANameGetsCaseFlagsOrEntriesOnlyWhereTheShortNameCannotSayIt) {
  constexpr uint8_t kBase = pc::dirent::kLowerBase, kExt = pc::dirent::kLowerExtension;
  struct Case {
    const char* name;
    const char* short_name;
    LongNameForm::Kind kind;
    uint8_t flags;
  };
  // Case flags can lower only the whole base or the whole extension, hence "readme.TXT" gets kBase
  // while the mixed "ReadMe.txt" needs entries. They are not used for a non-ASCII letter either:
  // the lowercase accented name needs entries, and its uppercase twin matches the short name as it
  // is.
  const Case cases[] = {
      {"README.TXT", "README.TXT", LongNameForm::kNone, 0},
      {"readme.txt", "README.TXT", LongNameForm::kCaseFlags, kBase | kExt},
      {"readme.TXT", "README.TXT", LongNameForm::kCaseFlags, kBase},
      {"README.txt", "README.TXT", LongNameForm::kCaseFlags, kExt},
      {"makefile", "MAKEFILE", LongNameForm::kCaseFlags, kBase},
      {"a1_2.c", "A1_2.C", LongNameForm::kCaseFlags, kBase | kExt},
      {"ReadMe.txt", "README.TXT", LongNameForm::kEntries, 0},
      {"A long file name.txt", "ALONGF~1.TXT", LongNameForm::kEntries, 0},
      {"archive.tar.gz", "ARCHIV~1.GZ", LongNameForm::kEntries, 0},
      {"caf\xc3\xa9.txt", "CAF\x90.TXT", LongNameForm::kEntries, 0},
      {"CAF\xc3\x89.TXT", "CAF\x90.TXT", LongNameForm::kNone, 0},
      {".profile", "PROFILE", LongNameForm::kEntries, 0},
      // Names a long name cannot hold: the short name alone.
      {"a:b.txt", "A_B.TXT", LongNameForm::kNone, 0},
      {"what?.txt", "WHAT_.TXT", LongNameForm::kNone, 0},
      {"tab\there.txt", "TAB_HE~1.TXT", LongNameForm::kNone, 0},
      {"ends with a dot.", "ENDSWI~1", LongNameForm::kNone, 0},
      {"ends with a blank ", "ENDSWI~1", LongNameForm::kNone, 0},
      {"bad \xff byte.txt", "BAD_BY~1.TXT", LongNameForm::kNone, 0},
      {"", "EMPTY", LongNameForm::kNone, 0},
  };
  for (const Case& c : cases) {
    const std::string s = fcb(c.short_name);
    const LongNameForm f = pc::long_name_form(c.name, bytes(s));
    EXPECT_EQ(f.kind, c.kind) << c.name;
    EXPECT_EQ(f.case_flags, c.flags) << c.name;
  }
  // The limit is 255 units: 255 still gets entries, one more leaves the short name alone.
  EXPECT_EQ(pc::long_name_form(std::string(255, 'x'), bytes(fcb("XXXXXX~1"))).kind,
            LongNameForm::kEntries);
  EXPECT_EQ(pc::long_name_form(std::string(256, 'x'), bytes(fcb("XXXXXX~1"))).kind,
            LongNameForm::kNone);
}

TEST(FatLongNames, EntriesReadBackAsTheNameAtEveryLength) {
  const char* names[] = {
      "A long file name.txt",
      "Thirteen.char",                    // 13 units: one entry, no NUL
      "Twenty-six characters.abcd",       // 26: two entries, no NUL
      "Fourteen.chars",                   // 14: a NUL and padding in the second
      "Emoji \xf0\x9f\x98\x80 name.txt",  // a pair of surrogates
      "caf\xc3\xa9 \xc3\xbc.txt",
  };
  std::vector<std::string> all(std::begin(names), std::end(names));
  all.push_back(std::string(255, 'n'));
  for (const std::string& name : all) {
    const pc::LongEntry e = short_entry("NAME~1.TXT");
    // The short name is the first 11 bytes of the entry, so the entry's data serves wherever a
    // short name is expected.
    const LongNameForm f = pc::long_name_form(name, e.data());
    ASSERT_EQ(f.kind, LongNameForm::kEntries) << name;
    const std::vector<pc::LongEntry> parts = f.entries(e.data());
    // Rounds up at 13 units an entry: 13 gives 25 / 13 = 1, 14 gives 26 / 13 = 2, and 255 gives
    // 267 / 13 = 20. A surrogate pair counts as two units.
    EXPECT_EQ(parts.size(), (f.units.size() + 12) / 13) << name;
    // The entries are in disk order, the end of the name first: the front one has the last-part
    // flag and the back one, next to the short entry, has ordinal 1.
    EXPECT_EQ(parts.front()[0] & pc::dirent::kLongLast, pc::dirent::kLongLast);
    EXPECT_EQ(parts.back()[0] & pc::dirent::kLongOrdinalMask, 1);
    for (const pc::LongEntry& p : parts) {
      EXPECT_EQ(p[pc::dirent::kAttr], pc::dirent::kLongName);
      EXPECT_EQ(p[pc::dirent::kLongChecksum], pc::short_name_checksum(e.data()));
    }
    // The full round trip: entries to UTF-16 units, then units to the UTF-8 name given at the
    // start.
    EXPECT_EQ(pc::carried_name(pc::read_long_name(parts, e.data()), e.data()), name);
    // Orphans of another name before the run do not count.
    std::vector<pc::LongEntry> with_orphan = parts;
    pc::LongEntry orphan = parts.back();
    // XOR with a nonzero value always changes the checksum, so the orphan cannot belong to this
    // short entry.
    orphan[pc::dirent::kLongChecksum] ^= 0x55;
    with_orphan.insert(with_orphan.begin(), orphan);
    // Compared with the units themselves, so a NUL or padding left in the result would fail here.
    EXPECT_EQ(pc::read_long_name(with_orphan, e.data()), f.units) << name;
  }
}

TEST(FatLongNames, EntriesThatAreNoWholeNameOfTheirShortEntryReadAsNone) {
  const pc::LongEntry e = short_entry("ALONGF~1.TXT");
  const std::vector<pc::LongEntry> parts =
      pc::long_name_form("A long file name.txt", e.data()).entries(e.data());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(pc::read_long_name({parts[1]}, e.data()).empty());            // the last part missing
  EXPECT_TRUE(pc::read_long_name({parts[1], parts[0]}, e.data()).empty());  // out of order
  // The run is whole, but its checksums were made from ALONGF~1.TXT, not from this short name.
  EXPECT_TRUE(pc::read_long_name(parts, short_entry("OTHER.TXT").data()).empty());
  std::vector<pc::LongEntry> deleted = parts;
  // The first byte holds the ordinal and the last-part flag, so the deleted mark overwrites both.
  deleted[0][0] = pc::dirent::kDeleted;
  EXPECT_TRUE(pc::read_long_name(deleted, e.data()).empty());
  EXPECT_TRUE(pc::read_long_name({}, e.data()).empty());
}

TEST(FatLongNames, AnEntryWithoutALongNameCarriesItsCaseFlagsOrNothing) {
  // Empty means that the entry adds nothing to its short name; the short name itself is not
  // returned.
  EXPECT_EQ(pc::carried_name({}, short_entry("README.TXT").data()), "");
  // 0x08 lowers the base and 0x18 both parts, as the results here and on the next check show.
  EXPECT_EQ(pc::carried_name({}, short_entry("README.TXT", 0x18).data()), "readme.txt");
  EXPECT_EQ(pc::carried_name({}, short_entry("README.TXT", 0x08).data()), "readme.TXT");
  // The extension flag has no effect on a blank extension, and no dot is added.
  EXPECT_EQ(pc::carried_name({}, short_entry("MAKEFILE", 0x18).data()), "makefile");
  // Half a surrogate pair has no UTF-8 form, so the whole name is dropped instead of being
  // returned in part.
  EXPECT_EQ(pc::carried_name(u"Half \xd800 pair", short_entry("HALFPA~1").data()), "");
}

TEST(FatLongNames, NamesAreOneToADirectoryWhateverTheCaseOfTheirLetters) {
  EXPECT_TRUE(pc::same_long_name(u"A Long Name.txt", u"a long NAME.TXT"));
  // A name that is only the start of the other is a different name.
  EXPECT_FALSE(pc::same_long_name(u"A Long Name.txt", u"A Long Name.tx"));
  // The padding goes and the dot comes back, but only where there is an extension, as MAKEFILE
  // shows.
  EXPECT_EQ(pc::short_name_units(short_entry("README.TXT").data()), u"README.TXT");
  EXPECT_EQ(pc::short_name_units(short_entry("MAKEFILE").data()), u"MAKEFILE");
}

}  // namespace

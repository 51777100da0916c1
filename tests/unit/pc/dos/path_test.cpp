// The name normaliser and the 8.3 name forms of the DOS layer, alone.
#include "pc/dos/path.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using pc::DosPath;

// One row of the table. On an error row drive and joined are fillers and are not looked at; a null
// joined on a good row means that only the error and the drive are checked.
struct PathCase {
  const char* input;
  bool wildcards;
  uint16_t error;
  int drive;           // when error == 0
  const char* joined;  // when error == 0
};

// Drives A:, C: and D: exist; C: is current, with C:\DOS\UTIL as its current directory.
pc::PathEnvironment environment() {
  pc::PathEnvironment env;
  env.current_drive = 2;
  // B: is left out, so a path on it gives error 15.
  env.mounted = [](int d) { return d == 0 || d == 2 || d == 3; };
  // A current directory has no drive and no leading backslash, and the root is the empty string.
  env.current_directory = [](int d) { return d == 2 ? std::string("DOS\\UTIL") : std::string(); };
  return env;
}

// Seven names of 8 characters and six backslashes: 56 + 6 = 62.
const std::string k62 = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";

TEST(NormalisePath, ResolvesAsDosDoes) {
  // The limit counts neither the drive nor the first backslash, so this is 62 + 1 + 1 = 64
  // characters, the longest that is accepted; one more gives error 3.
  const std::string at64 = "C:\\" + k62 + "\\A";
  const std::string at65 = "C:\\" + k62 + "\\AB";
  // A bad name gives error 2 as the last part of a path and error 3 before it: compare "a|b" with
  // "a|b\c". ".." stops at the root, so "..\..\..\..\a" from DOS\UTIL goes up twice, stays there
  // twice and ends as "A". Long names are cut to 8 and 3 characters, and letters become capitals
  // in code page 437 too, 82h turning into 90h.
  const PathCase cases[] = {
      {"TVN.EXE", false, 0, 2, "DOS\\UTIL\\TVN.EXE"},
      {"c:tvn     .exe", false, 0, 2, "DOS\\UTIL\\TVN.EXE"},
      {"c:/Dos/Util/ReadMe.Txt", false, 0, 2, "DOS\\UTIL\\README.TXT"},
      {"\\dos/util\\..\\x.txt", false, 0, 2, "DOS\\X.TXT"},
      {"..\\..\\..\\..\\a", false, 0, 2, "A"},
      {"\\..\\..", false, 0, 2, ""},
      {"C:\\.\\.\\x", false, 0, 2, "X"},
      {"..  ", false, 0, 2, "DOS"},
      {"D:", false, 0, 3, ""},
      {"d:\\", false, 0, 3, ""},
      {"C:\\DOS\\", false, 0, 2, "DOS"},
      {"README.", false, 0, 2, "DOS\\UTIL\\README"},
      {"A:\\longfilename.text", false, 0, 0, "LONGFILE.TEX"},
      {"A:\\name  .ex ", false, 0, 0, "NAME.EX"},
      {"A:\\caf\x82.txt", false, 0, 0, "CAF\x90.TXT"},
      {"A:\\*.*", true, 0, 0, "*.*"},
      {"A:\\dos\\t?n*.e*", true, 0, 0, "DOS\\T?N*.E*"},
      {"", false, 3, 0, nullptr},
      {"B:\\x", false, 15, 0, nullptr},
      {"1:\\x", false, 15, 0, nullptr},
      {"C:\\a|b", false, 2, 0, nullptr},
      {"C:\\a|b\\c", false, 3, 0, nullptr},
      {"C:\\a\\\\b", false, 3, 0, nullptr},
      {"C:\\a.b.c", false, 2, 0, nullptr},
      {"C:\\.txt", false, 2, 0, nullptr},
      {"C:\\...", false, 2, 0, nullptr},
      {"C:\\ab cd", false, 2, 0, nullptr},
      {"C:\\a\x01", false, 2, 0, nullptr},
      {"C:\\a+b[1]", false, 2, 0, nullptr},
      {"C:\\*.*", false, 2, 0, nullptr},
      {"C:\\d?r\\*.*", true, 3, 0, nullptr},
      {at64.c_str(), false, 0, 2, nullptr},
      {at65.c_str(), false, 3, 0, nullptr},
  };
  const pc::PathEnvironment env = environment();
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.input);
    pc::ResolvedPath r;
    const uint16_t e = pc::normalise_path(c.input, env, c.wildcards, r);
    EXPECT_EQ(e, c.error);
    // The result has a meaning only after success, and after a wrong error code there is nothing
    // useful left to compare.
    if (e != 0 || c.error != 0) continue;
    EXPECT_EQ(r.drive, c.drive);
    if (c.joined) {
      EXPECT_EQ(pc::join_dos_path(r.path), c.joined);
    }
  }
}

// The resolved path is written over the last one: nothing of a longer path, or of one that
// failed half way, stays in it.
TEST(NormalisePath, AResultResolvedAgainHoldsOnlyTheNewPath) {
  // The order of the steps matters, as each runs over what the one before left: four parts, then
  // one, then a failure after three good parts, then a single name on another drive, then the root
  // with no parts.
  const struct {
    const char* input;
    uint16_t error;
    const char* joined;
  } steps[] = {
      {"C:\\ONE\\TWO\\THREE\\FOUR.TXT", 0, "ONE\\TWO\\THREE\\FOUR.TXT"},
      {"C:\\X", 0, "X"},
      {"C:\\A\\B\\C\\D|E\\F", 3, nullptr},
      {"D:LONGFILENAME.TEXT", 0, "LONGFILE.TEX"},
      {"C:\\", 0, ""},
      {"..\\NEW", 0, "DOS\\NEW"},
  };
  const pc::PathEnvironment env = environment();
  // Lives outside the loop on purpose; a new object for each step would hide leftovers.
  pc::ResolvedPath reused;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.input);
    ASSERT_EQ(pc::normalise_path(s.input, env, false, reused), s.error);
    if (s.error != 0) continue;
    // An object that was never used serves as the measure, so every field compared must match a
    // first-time result.
    pc::ResolvedPath fresh;
    ASSERT_EQ(pc::normalise_path(s.input, env, false, fresh), 0);
    EXPECT_EQ(reused.drive, fresh.drive);
    EXPECT_EQ(reused.path, fresh.path);
    EXPECT_EQ(pc::join_dos_path(reused.path), s.joined);
  }
}

TEST(NormalisePath, TheLongestPathIsExactlySixtyFourCharacters) {
  pc::ResolvedPath r;
  const std::string at64 = "C:\\" + k62 + "\\A";
  ASSERT_EQ(pc::normalise_path(at64.c_str(), environment(), false, r), 0);
  EXPECT_EQ(pc::join_dos_path(r.path).size(), 64u);
}

TEST(FcbNames, ConvertBothWays) {
  struct {
    const char* name;
    const char* fcb;
  } cases[] = {
      {"README.TXT", "README  TXT"}, {"A", "A          "},      {".", ".          "},
      {"..", "..         "},         {"*.*", "???????????"},    {"A*B.C", "A???????C  "},
      {"*", "????????   "},          {"T?N.E*", "T?N     E??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char fcb[pc::kFcbNameSize];
    pc::to_fcb_name(c.name, fcb);
    EXPECT_EQ(std::string(fcb, pc::kFcbNameSize), c.fcb);
    // A "*" is stored as question marks, so such a name cannot come back as it was.
    if (!strchr(c.name, '*')) {
      EXPECT_EQ(pc::from_fcb_name(fcb), c.name);
    }
  }
}

// The form a directory entry holds, for the names a drive is given: anything that is no 8.3
// name is refused, and a new name also refuses what DOS does not allow in one.
TEST(FcbNames, EntryNamesTakeOnly8Dot3Names) {
  // Names that are too long are refused here and not cut as a path is, and bytes above 7Fh keep
  // their value: 82h stays 82h, where normalising a path makes it 90h. Only the strict check turns
  // down "+" and 7Fh.
  struct {
    const char* name;
    bool loose, strict;  // accepted without and with the check of a new name
    const char* entry;   // when accepted
  } cases[] = {
      {"README.TXT", true, true, "README  TXT"},
      {"readme.txt", true, true, "README  TXT"},
      {"A", true, true, "A          "},
      {"CAF\x82.TXT", true, true, "CAF\x82    TXT"},  // code page 437 bytes stay as they are
      {"A+B", true, false, "A+B        "},
      {"DEL\x7F", true, false, "DEL\x7F       "},
      {"ABCDEFGHI", false, false, ""},
      {"A.TEXT", false, false, ""},
      {"A.B.C", false, false, ""},
      {".TXT", false, false, ""},
      {"A B", false, false, ""},
      {"A\x01", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool strict : {false, true}) {
      uint8_t entry[pc::kFcbNameSize];
      const bool accepted = pc::to_entry_name(c.name, entry, strict);
      EXPECT_EQ(accepted, strict ? c.strict : c.loose) << "strict " << strict;
      // After a refusal the entry's bytes are not looked at.
      if (accepted) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), pc::kFcbNameSize), c.entry);
      }
    }
  }
}

TEST(FcbNames, PatternsMatchAsDosCompilesThem) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"R*.T?T", "README.TXT", true},
      {"R*.T?T", "README.DOC", false},
      {"A*B.C", "AXXXXXXX.C", true},
      {"???.*", "AB.X", true},
      {"README.TXT", "README.TXT", true},
      {"README.TXT", "READ.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    char p[pc::kFcbNameSize], n[pc::kFcbNameSize];
    pc::to_fcb_name(c.pattern, p);
    pc::to_fcb_name(c.name, n);
    EXPECT_EQ(pc::fcb_match(p, n), c.match);
  }
}

TEST(SearchAttributes, FollowDosRules) {
  using namespace pc::attr;
  // Hidden, system and directory entries each need their own bit in the search; archive and
  // read-only never keep an entry out. 16h is those three bits together. A label is found only by
  // a search for exactly the label bit, so even 3Fh, which includes that bit, does not admit it.
  struct {
    uint8_t search, entry;
    bool admitted;
  } cases[] = {
      {0x00, 0x00, true},
      {0x00, kArchive | kReadOnly, true},
      {0x00, kHidden, false},
      {0x00, kSystem, false},
      {0x00, kDirectory, false},
      {kDirectory, kDirectory, true},
      {kDirectory, kDirectory | kHidden, false},
      {kHidden | kDirectory, kDirectory | kHidden, true},
      {0x16, kSystem | kHidden | kArchive, true},
      {0x16, kVolume, false},
      {kVolume, kVolume, true},
      {kVolume, 0x00, false},
      {kVolume, kDirectory, false},
      {0x3F, kVolume, false},
      {0x3F, kVolume | kReadOnly | kHidden | kSystem, false},
  };
  for (const auto& c : cases) {
    // Without the casts the bytes would be printed as characters.
    SCOPED_TRACE(testing::Message() << std::hex << int(c.search) << " " << int(c.entry));
    EXPECT_EQ(pc::search_admits(c.search, c.entry), c.admitted);
  }
}

TEST(ParseFcbName, FillsDriveNameAndExtension) {
  // AL is 0 for a plain name, 1 with wildcards and FFh for a drive that does not exist; the drive
  // and name are filled in even then. The second row uses 5 characters of separators and blanks, 2
  // for "c:" and 7 for "tvn.exe", 14 in all, and stops at the blank. Drives count from 1 here, so
  // C: is 3. Without mode bit 01h a leading separator ends the parse at once.
  struct {
    const char* text;
    uint8_t mode;
    uint8_t al;
    int used;
    uint8_t drive;
    const char* name;  // 11 characters
  } cases[] = {
      {"readme.txt", 0x01, 0, 10, 0, "README  TXT"},
      {"  ;, c:tvn.exe rest", 0x01, 0, 14, 3, "TVN     EXE"},
      {"*.*", 0x01, 1, 3, 0, "???????????"},
      {"a*b.c?", 0x01, 1, 6, 0, "A???????C? "},
      {"verylongname.text", 0x01, 0, 17, 0, "VERYLONGTEX"},
      {"b:x", 0x01, 0xFF, 3, 2, "X          "},
      {"c:", 0x01, 0, 2, 3, "           "},
      {"name/x", 0x01, 0, 4, 0, "NAME       "},
      {";name", 0x00, 0, 0, 0, "           "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t fcb[37];
    // A value that no case writes, so a byte outside the 12 that are filled in would show.
    memset(fcb, 0xEE, sizeof fcb);
    int used = -1;
    const uint8_t al = pc::parse_fcb_name(
        c.text, c.mode, fcb, [](int d) { return d == 1 || d == 3; }, used);
    EXPECT_EQ(al, c.al);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(fcb[0], c.drive);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), c.name);
    EXPECT_EQ(fcb[12], 0xEE);  // nothing after the extension is touched
  }
}

TEST(ParseFcbName, KeepsFieldsThatTheModeProtects) {
  // Mode 0Eh sets all three keep bits. ".new" names neither drive nor file, so only the extension
  // changes.
  uint8_t fcb[37];
  memset(fcb, ' ', sizeof fcb);
  fcb[0] = 1;
  memcpy(fcb + 1, "OLDNAME OLD", 11);
  int used = 0;
  // 02h keeps the drive, 04h the name, 08h the extension when the text gives none.
  EXPECT_EQ(pc::parse_fcb_name(
                ".new", 0x0E, fcb, [](int) { return true; }, used),
            0);
  EXPECT_EQ(fcb[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), "OLDNAME NEW");
  // Works on the result of the first call: "x" replaces the whole old name, blanks included, and
  // the extension NEW stays.
  EXPECT_EQ(pc::parse_fcb_name(
                "x", 0x0E, fcb, [](int) { return true; }, used),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), "X       NEW");
}

}  // namespace

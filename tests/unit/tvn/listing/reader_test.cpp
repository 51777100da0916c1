// Directory reading: the compiled pattern, the filter and the size text; on a bare machine the
// walk of damaged cluster chains (which must end and keep what was read), the geometry of both
// drive parameter block layouts, the path walk through hidden directories and what a reading
// says happened; in a started TVN the pool shared by the two windows when an entry is taken out
// and the bar after an operation.
#include "tvn/listing/reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config_block.h"
#include "pc/bios/memory.h"
#include "support/engine_machine.h"
#include "support/started_tvn.h"
#include "support/test_machine.h"
#include "tvn/app/program.h"
#include "tvn/window/file_list.h"
#include "tvn/window/windows.h"

namespace {

using tvn::FileEntry;

// Compiles a specification and hands back the bare 11 pattern positions, eight for the name and
// three for the extension. Building the string from a pointer and a length keeps the trailing
// blanks, which count when patterns are compared.
std::string pattern_of(const char* specification) {
  uint8_t out[tvn::kPatternSize + 1];
  tvn::compile_pattern(specification, out);
  // The byte after the last position must be a terminating zero, so callers of compile_pattern
  // have to supply one byte more than the pattern itself.
  EXPECT_EQ(out[tvn::kPatternSize], 0);
  return std::string(reinterpret_cast<char*>(out), tvn::kPatternSize);
}

TEST(CompilePattern, FillsNameAndExtensionPositions) {
  struct Case {
    const char* specification;
    const char* pattern;
  };
  // An asterisk fills only the rest of its own part with question marks, and a part that is not
  // typed stays blank. So "*" gives eight question marks and three blanks, which takes names
  // without an extension only, while "*.*" fills all 11 positions.
  const Case cases[] = {
      {"*.*", "???????????"},
      {"*", "????????   "},
      {"A*B.C", "A???????C  "},  // the name's asterisk fills it; B then gives way to the dot
      {"readme.txt", "README  TXT"},
      {"*.BAK", "????????BAK"},
      {"A?C.D*", "A?C     D??"},
      {".TXT", "        TXT"},
      {"ABCDEFGHIJ", "ABCDEFGHIJ "},  // a long name runs on into the extension
      {"ABCDEFGHI.TXT", "ABCDEFGHTXT"},
      {"*A", "????????A  "},
      {"", "           "},
      {"x.y.z", "X       Z  "},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_of(c.specification), c.pattern) << c.specification;
}

// A 32-byte directory record.
std::array<uint8_t, tvn::record::kBytes> record_of(const char* name11, uint8_t attributes) {
  // Whatever the name and the attribute do not set stays zero, including the start cluster and the
  // size.
  std::array<uint8_t, tvn::record::kBytes> r{};
  // Copies a fixed 11 bytes, not up to a zero, because some names here contain zeros. A literal
  // passed in must therefore spell out its padding blanks; a shorter one would be read past its
  // end.
  std::memcpy(r.data(), name11, tvn::entry::kNameAndExtensionSize);
  r[tvn::record::kAttribute] = attributes;
  return r;
}

TEST(MatchRecord, RefusesWhatIsNoEntryAndFiltersByTheAttributeSet) {
  using namespace tvn::attribute;
  constexpr uint8_t kRefused = tvn::end_state::kRefused, kAccepted = tvn::end_state::kAccepted;
  // This pattern takes any name, so in the cases below only the first name byte, the attributes
  // and the mask can decide.
  const std::string any = pattern_of("*.*");
  struct Case {
    const char* what;
    const char* name;
    uint8_t attributes;
    uint8_t mask;
    uint8_t state;
  };
  const char* file = "FILE    TXT";
  // As the cases show, mask bit 0x80 asks for normal files and 0x10 for directories, while the
  // lower bits ask for the attribute of the same value. The default 0x90 is thus files plus
  // directories: system and read-only entries pass, hidden ones do not. End marks, deleted
  // records, dot records and volume labels get states of their own, and the last two are turned
  // away even with mask 0xFF. A long-name record counts as a volume label because its attribute
  // 0x0F includes 0x08.
  const Case cases[] = {
      {"end of directory", "\0ILE    TXT", 0, 0x90, tvn::end_state::kEnd},
      {"deleted", "\xE5ILE    TXT", 0, 0x90, tvn::end_state::kDeleted},
      {"dot", ".          ", kDirectory, 0x90, tvn::end_state::kDotRecord},
      {"dot dot", "..         ", kDirectory, 0xFF, tvn::end_state::kDotRecord},
      {"volume label", "FLOPPY     ", kVolumeLabel | kArchive, 0xFF, tvn::end_state::kVolumeLabel},
      {"long-name entry", "A\0b\0c\0d\0e\0f", 0x0F, 0xFF, tvn::end_state::kVolumeLabel},
      {"normal file, default set", file, 0, 0x90, kAccepted},
      {"system file, default set", file, kSystem, 0x90, kAccepted},
      {"read-only file, default set", file, kReadOnly | kArchive, 0x90, kAccepted},
      {"hidden file, default set", file, kHidden, 0x90, kRefused},
      {"directory, default set", file, kDirectory, 0x90, kAccepted},
      {"hidden directory, default set", file, kDirectory | kHidden, 0x90, kRefused},
      {"hidden file, hidden only", file, kHidden, 0x02, kAccepted},
      {"hidden directory, hidden only", file, kHidden | kDirectory, 0x02, kAccepted},
      {"normal file, hidden only", file, 0, 0x02, kRefused},
      {"directory, hidden only", file, kDirectory, 0x02, kRefused},
      {"system file, system only", file, kSystem, 0x04, kAccepted},
      {"normal file, system only", file, kArchive, 0x04, kRefused},
      {"hidden system file, system only", file, kSystem | kHidden, 0x04, kRefused},
      {"directory, system only", file, kDirectory, 0x04, kRefused},
      {"directory, system and directories", file, kDirectory, 0x14, kAccepted},
      {"system file, system and directories", file, kSystem, 0x14, kAccepted},
      {"read-only file, read-only only", file, kReadOnly, 0x01, kAccepted},
      {"normal file, read-only only", file, 0, 0x01, kRefused},
      {"archived file, archive only", file, kArchive, 0x20, kAccepted},
      {"normal file, archive only", file, kReadOnly, 0x20, kRefused},
      {"file, directories only", file, kArchive, 0x10, kRefused},
      {"normal file, normal files only", file, 0, 0x80, kAccepted},
      {"directory, normal files only", file, kDirectory, 0x80, kRefused},
      {"hidden and system: any other file", file, kArchive, 0x06, kAccepted},
      {"hidden file, hidden and directories", file, kHidden, 0x12, kAccepted},
      {"file, hidden and directories", file, 0, 0x12, kRefused},
  };
  for (const Case& c : cases) {
    const auto r = record_of(c.name, c.attributes);
    // Starts with a filler instead of zero, so that a state left unwritten is not mistaken for a
    // result.
    uint8_t state = 0x55;
    const bool accepted =
        tvn::match_record(r.data(), reinterpret_cast<const uint8_t*>(any.data()), c.mask, state);
    EXPECT_EQ(state, c.state) << c.what;
    // The return value and the state must agree: true goes with kAccepted and with no other state.
    EXPECT_EQ(accepted, c.state == kAccepted) << c.what;
  }
}

// Attribute 0 under mask 0xFF passes the attribute filter, which leaves the outcome to the pattern
// alone.
TEST(MatchRecord, ComparesNameAndExtensionWithThePattern) {
  struct Case {
    const char* specification;
    const char* name;
    bool accepted;
  };
  // A question mark also takes a blank, so "*.BAK" matches the short name OLD. A blank in the
  // pattern takes only a blank: "A?C" refuses ABCD at the fourth position, and "*" refuses
  // README.TXT at the extension.
  const Case cases[] = {
      {"*.BAK", "OLD     BAK", true},  {"*.BAK", "OLD     BAT", false},
      {"A?C", "ABC        ", true},    {"A?C", "ABCD       ", false},
      {"README", "README     ", true}, {"README", "README  TXT", false},
      {"*", "README     ", true},      {"*", "README  TXT", false},
  };
  for (const Case& c : cases) {
    const std::string pattern = pattern_of(c.specification);
    const auto r = record_of(c.name, 0);
    uint8_t state = 0;
    EXPECT_EQ(
        tvn::match_record(r.data(), reinterpret_cast<const uint8_t*>(pattern.data()), 0xFF, state),
        c.accepted)
        << c.specification << " " << c.name;
    EXPECT_EQ(state, c.accepted ? tvn::end_state::kAccepted : tvn::end_state::kRefused);
  }
}

// Sizes are unsigned; a figure too wide for the field shows in K, then M, G and T, rounded up,
// so that none reads smaller than it is (or as 0).
TEST(FormatSize, GroupsDigitsAndKeepsToElevenCharactersInLargerUnitsWhereItMust) {
  struct Case {
    uint64_t size;
    const char* text;
  };
  // The field is 11 characters wide, unit letter included. 999,999,999 just fits, while the next
  // byte needs 13 characters and changes to K. In the same way 99,999,999K is the widest figure in
  // K: one byte more would round up to 100,000,000K, 12 characters, so it is shown in M, where
  // 97,656.25 rounds up to 97,657.
  const Case cases[] = {
      {0, "          0"},
      {7, "          7"},
      {999, "        999"},
      {1000, "      1,000"},
      {1234567, "  1,234,567"},
      {999999999, "999,999,999"},
      {1000000000, "   976,563K"},  // 976,562.5 K
      {0x7FFFFFFF, " 2,097,152K"},
      {0x80000000, " 2,097,152K"},
      {0xFFFFFFFF, " 4,194,304K"},
      {102399998976, "99,999,999K"},         // 99,999,999 K exactly
      {102399998977, "    97,657M"},         // a byte more
      {800ull * 0xFFFFFFFF, " 3,276,800M"},  // 800 files of the largest DOS size
      {107374181326258176ull, "99,999,999G"},
      {UINT64_MAX, "16,777,216T"},
  };
  for (const Case& c : cases) {
    // Room for the full field and its terminating zero.
    char out[tvn::list::kSizeWidth + 1];
    tvn::format_size_into(out, c.size);
    EXPECT_STREQ(out, c.text) << c.size;
  }
}

// --- Reading images on a bare machine -----------------------------------------------------------

// A FAT image with SUB holding E1 to E50 (52 records with "." and "..": four clusters of one
// sector each).
std::string make_sub_image(const test::TempDir& dir, const std::string& mkfs, int kilobytes) {
  const std::string image = dir / "disk.img";
  std::filesystem::create_directories(dir / "e");
  std::string files;
  // The files are empty and so take no clusters of their own, which leaves SUB's chain as the only
  // one on the volume. They are copied in counting order, and the tests rely on finding the
  // records in that order.
  for (int i = 1; i <= 50; ++i) {
    dir.write("e/E" + std::to_string(i), "");
    files += " " + (dir / ("e/E" + std::to_string(i)));
  }
  EXPECT_TRUE(
      test::sh("mkfs.fat -C --invariant " + mkfs + " " + image + " " + std::to_string(kilobytes)));
  // SUB has to be the first thing made in the root, because FatEditor takes the root's first
  // record for it.
  EXPECT_TRUE(test::sh("mmd -i " + image + " ::/SUB"));
  EXPECT_TRUE(test::sh("mcopy -i " + image + files + " ::/SUB/"));
  return image;
}

// The FAT of an image file, for reading and damaging its entries in every copy.
class FatEditor {
 public:
  // Loads the whole image and takes the layout from the boot sector: bytes per sector at offset
  // 11, reserved sectors at 14, the number of FATs at 16, sectors per FAT at 22 and the type text
  // at 54. The type text decides how entries are packed in get and set.
  explicit FatEditor(const std::string& image) : path_(image) {
    std::ifstream in(image, std::ios::binary);
    data_.resize(size_t(std::filesystem::file_size(image)));
    in.read(data_.data(), std::streamsize(data_.size()));
    const uint8_t* b = bytes();
    bytes_per_sector_ = pc::load16(b + 11);
    reserved_ = pc::load16(b + 14);
    fats_ = b[16];
    sectors_per_fat_ = pc::load16(b + 22);
    fat16_ = std::memcmp(b + 54, "FAT16", 5) == 0;
    // The root directory follows the last FAT copy. On a 1440 KB diskette with 1 reserved sector
    // and 2 FATs of 9 sectors that is sector 19. Offset 26 of a directory record holds the start
    // cluster.
    const uint32_t root = reserved_ + fats_ * sectors_per_fat_;
    sub_cluster_ = pc::load16(b + root * bytes_per_sector_ + 26);  // SUB, the root's first entry
  }
  // Reads from the first FAT copy. FAT12 packs two entries into three bytes, so entry n starts at
  // byte n + n / 2: entry 2 is the low 12 bits of the word at byte 3, entry 3 the high 12 bits of
  // the word at byte 4.
  uint32_t get(uint32_t n) const {
    const uint8_t* fat = bytes() + reserved_ * bytes_per_sector_;
    if (fat16_) return pc::load16(fat + 2 * n);
    const uint16_t w = pc::load16(fat + n + n / 2);
    return (n & 1) ? w >> 4 : w & 0x0FFF;
  }
  // Changes the image in memory only; save must follow before a machine can see it. The copies are
  // kept alike, so it makes no difference which of them a reader uses.
  void set(uint32_t n, uint32_t value) {
    for (uint32_t copy = 0; copy < fats_; ++copy) {
      uint8_t* fat = bytes() + (reserved_ + copy * sectors_per_fat_) * bytes_per_sector_;
      if (fat16_) {
        pc::store16(fat + 2 * n, uint16_t(value));
        continue;
      }
      uint8_t* p = fat + n + n / 2;
      const uint16_t w = pc::load16(p);
      // A FAT12 word shares four bits with the neighbouring entry. The masks keep those bits,
      // since otherwise damaging one cluster would also alter the link of the next or the previous
      // one.
      pc::store16(p, (n & 1) ? uint16_t((w & 0x000F) | (value << 4))
                             : uint16_t((w & 0xF000) | (value & 0x0FFF)));
    }
  }
  // Lists SUB's clusters in order. The walk ends at a free or reserved value below 2 or at an end
  // mark from 0xFF8 (0xFFF8 on FAT16), and the limit of 100 ends it on a chain that loops.
  std::vector<uint32_t> chain() const {
    std::vector<uint32_t> c;
    for (uint32_t n = sub_cluster_; n >= 2 && n < (fat16_ ? 0xFFF8u : 0xFF8u) && c.size() < 100;
         n = get(n)) {
      c.push_back(n);
    }
    return c;
  }
  bool fat16() const { return fat16_; }
  void save() const {
    // Writes the whole image back. The stream is a temporary, so the file is flushed and closed by
    // the end of the statement and can be opened by a machine right after.
    std::ofstream(path_, std::ios::binary).write(data_.data(), std::streamsize(data_.size()));
  }

 private:
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(data_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(data_.data()); }
  std::string path_;
  std::string data_;
  uint16_t bytes_per_sector_ = 0, reserved_ = 0, sectors_per_fat_ = 0;
  uint8_t fats_ = 0;
  bool fat16_ = false;
  uint32_t sub_cluster_ = 0;
};

// The configuration for one test: the listings keep the order read, unless a test says otherwise.
class ConfigurationGuard {
 public:
  // The configuration is global to the test program. The copy is taken before the sort method
  // changes, and the destructor puts it back even when a failed ASSERT leaves the test early.
  ConfigurationGuard() : saved_(tvn_configuration) {
    tvn_configuration.sort_method = config::kSortNone;
  }
  ~ConfigurationGuard() { tvn_configuration = saved_; }

 private:
  config::ConfigBlock saved_;
};

// A listing of `path` that may use the pool from `first` on.
tvn::Listing listing_of(const char* path, int first = 0) {
  tvn::Listing l;
  std::strcpy(l.path, path);
  l.first_index = first;
  // Before a reading the range runs to the end of the pool; a reading that succeeds or fills the
  // pool draws last_index in to the last entry it stored.
  l.last_index = tvn::kLastPoolIndex;
  return l;
}

// Gives the names without padding or extension, in index order. A name of eight characters has no
// blank to cut at and is returned whole.
std::vector<std::string> listed_names(tvn::EntryPool& pool, const tvn::Listing& l) {
  std::vector<std::string> out;
  for (int k = 0; k < l.entry_count(); ++k) {
    const FileEntry& e = pool.entry_at(l.first_index + k);
    std::string name(reinterpret_cast<const char*>(e.name()), tvn::entry::kNameSize);
    out.push_back(name.substr(0, name.find(' ')));
  }
  return out;
}

// Both ends are included, and a `to` below `from` gives an empty list, which is what a case
// expecting no entries compares with.
std::vector<std::string> e_names(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("E" + std::to_string(i));
  return out;
}

// The reader on a bare machine with the image as drive C: no TVN is started and nothing is
// sorted, so a listing keeps the order read.
struct BareReader {
  test::EngineMachine t;
  std::unique_ptr<tvn::EntryPool> pool = std::make_unique<tvn::EntryPool>();

  explicit BareReader(const std::string& image, uint8_t dos_major = 5, uint8_t dos_minor = 0,
                      const std::vector<pc::FaultOption>& faults = {}) {
    // Version and faults go into the options before the start, so each reader is a fresh machine
    // with its own DOS version and medium.
    pc::Options o = test::drive_c(image);
    o.dos_major = dos_major;
    o.dos_minor = dos_minor;
    o.faults = faults;
    t.start(o);
    t.prepare_reader();
  }
  tvn::Core& core() { return *t.core; }
  // The listing's drive made ready and its directory read, as a window reads it.
  tvn::ReadOutcome read(tvn::Listing& l, const tvn::ListingFilter& filter) {
    // The listing carries its own geometry, so the same steps are needed for each new listing:
    // geometry first, then the FAT window, then the directory itself.
    tvn::read_drive_geometry(core(), l);
    tvn::load_fat_window(core(), l);
    return tvn::read_listing(core(), *pool, l, filter, tvn::StartAt::kPath);
  }
};

// The default set: normal files and directories. Hidden entries are left out despite the name.
const tvn::ListingFilter kEverything{"*.*", 0x90};

// Each case alters one link of SUB's chain, reads the directory on a new machine and repairs the
// link. Damage is not reported as an error: the outcome stays kRead, the path is kept and no DOS
// error is set.
TEST(DirectoryChain, ADamagedChainEndsTheReadingWithWhatWasRead) {
  struct Volume {
    const char* what;
    std::string mkfs;
    int kilobytes;
  };
  // Both volumes have clusters of one sector, which gives SUB its four clusters. FAT16 needs at
  // least 4,085 clusters, and 2200 KB at 512 bytes each is enough for that.
  const Volume volumes[] = {{"FAT12", "-F 12", 1440}, {"FAT16", "-F 16 -s 1", 2200}};
  for (const Volume& v : volumes) {
    test::TempDir dir;
    const std::string image = make_sub_image(dir, v.mkfs, v.kilobytes);
    const FatEditor intact(image);
    ASSERT_EQ(intact.fat16(), v.mkfs.find("16") != std::string::npos) << v.what;
    const std::vector<uint32_t> chain = intact.chain();
    ASSERT_EQ(chain.size(), 4u) << v.what;
    const uint32_t bad = intact.fat16() ? 0xFFF7 : 0xFF7;
    // Below the bad-cluster and end marks, so the value alone does not stop a walk; only a
    // comparison with the size of the volume does. The diskette, for instance, has fewer than
    // 2,880 clusters, and 0xFF0 is 4,080.
    const uint32_t beyond = intact.fat16() ? 0xFFF0 : 0xFF0;  // no cluster of the volume
    // Cluster k of the chain gets the value; the reading keeps the entries of clusters 0 to k.
    struct Damage {
      const char* what;
      size_t cluster;
      uint32_t value;
      int entries;
    };
    // A sector holds 16 records, and the first also has "." and "..", so the clusters end at E14,
    // E30, E46 and E50. If cluster 1 points at itself, clusters 0 and 1 are read once: 32 records
    // less the two dot records make 30 entries. A bad link in cluster 3 costs nothing, as the
    // whole directory has been read by then.
    const Damage damages[] = {
        {"intact", 3, intact.get(chain[3]), 50},
        {"a cluster pointing at itself", 1, chain[1], 30},
        {"a loop back to the first cluster", 2, chain[0], 46},
        {"a loop in the middle", 3, chain[1], 50},
        {"a free cluster", 0, 0, 14},
        {"a reserved value", 1, 1, 30},
        {"a bad cluster", 0, bad, 14},
        {"a cluster beyond the volume", 2, beyond, 46},
    };
    for (const Damage& d : damages) {
      FatEditor fat(image);
      fat.set(chain[d.cluster], d.value);
      fat.save();
      {
        // The inner block destroys the reader and its machine before the image file is written
        // again.
        BareReader r(image);
        tvn::Listing l = listing_of("C:\\SUB");
        EXPECT_EQ(r.read(l, kEverything), tvn::ReadOutcome::kRead) << v.what << ", " << d.what;
        EXPECT_STREQ(l.path, "C:\\SUB") << v.what << ", " << d.what;
        EXPECT_EQ(listed_names(*r.pool, l), e_names(1, d.entries)) << v.what << ", " << d.what;
        EXPECT_EQ(l.file_count, d.entries) << v.what << ", " << d.what;
        EXPECT_EQ(r.core().dos_error.state, tvn::kDosNone) << v.what << ", " << d.what;
      }
      // The damage undone for the next case.
      FatEditor undo(image);
      // The value comes from `intact`, which was loaded before any damage and is never changed.
      undo.set(chain[d.cluster], intact.get(chain[d.cluster]));
      undo.save();
    }
  }
}

// DOS 4.0 widened the sectors-per-FAT field of the block from a byte to a word, which moves the
// fields behind it. Reading one layout as the other would give wrong sector numbers, so the same
// image is read under 3.30, 4.0 and 5.0.
TEST(DirectoryChain, GeometryIsTakenAlikeFromTheShortAndTheLongDriveParameterBlock) {
  test::TempDir dir;
  const std::string image = make_sub_image(dir, "-F 16 -s 4", 40000);
  struct Version {
    uint8_t major, minor;
  };
  for (const Version v : {Version{3, 30}, Version{4, 0}, Version{5, 0}}) {
    BareReader r(image, v.major, v.minor);
    tvn::Listing l = listing_of("C:\\SUB");
    EXPECT_EQ(r.read(l, kEverything), tvn::ReadOutcome::kRead) << int(v.major);
    const tvn::DriveGeometry& g = l.geometry;
    EXPECT_EQ(g.bytes_per_sector, 512) << int(v.major);
    EXPECT_EQ(g.sectors_per_cluster, 4) << int(v.major);
    EXPECT_TRUE(g.fat16) << int(v.major);
    EXPECT_EQ(g.end_of_chain, 0xFFF8) << int(v.major);
    EXPECT_EQ(g.read_unit, 512) << int(v.major);
    EXPECT_EQ(g.sectors_per_fat, 80) << int(v.major);
    // Two FAT copies of 80 sectors lie before the root. The root itself takes 32 sectors, that is
    // 512 records of 32 bytes.
    EXPECT_EQ(g.first_root_sector, g.first_fat_sector + 2 * 80) << int(v.major);
    EXPECT_EQ(g.first_data_sector - g.first_root_sector, 32) << int(v.major);
    // With four sectors to a cluster, the 52 records fit into a single cluster of 2,048 bytes, so
    // this also checks that the sectors within a cluster are read in full and in order.
    EXPECT_EQ(listed_names(*r.pool, l), e_names(1, 50)) << int(v.major);
  }
}

TEST(ResolvePath, AHiddenDirectoryIsWalkedOnlyWithHiddenInTheSearchSet) {
  test::TempDir dir;
  const std::string image = dir / "disk.img";
  dir.write("DEEP.TXT", "x");
  ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + image + " 1440"));
  ASSERT_TRUE(test::sh("mmd -i " + image + " ::/HID ::/HID/INNER ::/OPEN"));
  ASSERT_TRUE(test::sh("mattrib -i " + image + " +h ::/HID"));
  ASSERT_TRUE(test::sh("mcopy -i " + image + " " + (dir / "DEEP.TXT") + " ::/HID/INNER/"));
  struct Case {
    uint8_t set;
    const char* path;
    std::vector<std::string> names;
  };
  // The search set governs the walk as well as the listing. With 0x90 the walk cannot enter HID
  // and stays in the root, where HID is not listed either, leaving OPEN. Adding 0x02 for hidden
  // entries lets it through to INNER.
  const Case cases[] = {
      {0x90, "C:\\", {"OPEN"}},  // the deepest directory that can be found
      {0x92, "C:\\HID\\INNER", {"DEEP"}},
  };
  for (const Case& c : cases) {
    BareReader r(image);
    tvn::Listing l = listing_of("C:\\HID\\INNER");
    // The reading rewrites l.path to the directory it reached, which is how a caller learns that
    // the walk stopped early.
    r.read(l, tvn::ListingFilter{"*.*", c.set});
    EXPECT_STREQ(l.path, c.path) << int(c.set);
    EXPECT_EQ(listed_names(*r.pool, l), c.names) << int(c.set);
  }
}

// The text screen's memory, where anything drawn would land.
std::string video_text(test::EngineMachine& t) {
  // 80 by 25 cells of two bytes, character and attribute. The explicit length keeps zero bytes
  // from ending the copy.
  return std::string(
      reinterpret_cast<const char*>(t.m->memory().at(pc::FarPtr{pc::addr::kColourVideoSeg, 0})),
      80 * 25 * 2);
}

TEST(ReadListing, FillsTheListingItIsGivenAndSaysWhatHappenedWithoutDrawing) {
  test::TempDir dir;
  const std::string image = make_sub_image(dir, "-F 12", 1440);
  struct Case {
    const char* what;
    bool bad_sector;  // SUB's second cluster, sector 34; the start in the root does not touch it
    const char* path;
    int first;
    bool network;
    tvn::ReadOutcome outcome;
    int entries;
  };
  // The pool cases start ten entries before its end, so exactly E1 to E10 fit. On this diskette
  // the data area begins at sector 33 with cluster 2, SUB's first; the bad sector 34 is its
  // second, so the 14 entries of the first cluster remain.
  const Case cases[] = {
      {"SUB", false, "C:\\SUB", 0, false, tvn::ReadOutcome::kRead, 50},
      {"SUB through DOS", false, "C:\\SUB", 0, true, tvn::ReadOutcome::kRead, 50},
      {"a pool with room for ten", false, "C:\\SUB", tvn::kPoolEntries - 10, false,
       tvn::ReadOutcome::kPoolFull, 10},
      {"the same through DOS", false, "C:\\SUB", tvn::kPoolEntries - 10, true,
       tvn::ReadOutcome::kPoolFull, 10},
      {"a missing directory through DOS", false, "C:\\NOWHERE", 0, true, tvn::ReadOutcome::kFailed,
       0},
      {"a bad sector in SUB's chain", true, "C:\\SUB", 0, false, tvn::ReadOutcome::kCritical, 14},
  };
  for (const Case& c : cases) {
    std::vector<pc::FaultOption> faults;
    if (c.bad_sector) faults.push_back({"C", "badsector", 34, 34});
    BareReader r(image, 5, 0, faults);
    tvn::Core& core = r.core();
    const std::string before = video_text(r.t);
    // Index 2 is drive C. The kind of drive selects the way of reading, directly from the sectors
    // or through DOS, and has to be set before the read.
    core.start.drive_table[2] = c.network ? tvn::kNetworkDrive : tvn::kDirectDrive;
    tvn::Listing l = listing_of(c.path, c.first);
    const tvn::ReadOutcome outcome = r.read(l, kEverything);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(l.entry_count(), c.entries) << c.what;
    EXPECT_EQ(listed_names(*r.pool, l), e_names(1, c.entries)) << c.what;
    if (outcome == tvn::ReadOutcome::kCritical) {
      // The failing medium waits for the caller to show it; the listing keeps its range.
      EXPECT_EQ(core.dos_error.state, tvn::kDosCritical) << c.what;
      EXPECT_TRUE(core.dos_error.disk_error_unreported) << c.what;
      // Here the listing counts 14 entries while its range still reaches the end of the pool, so
      // after a critical error entry_count, not last_index, tells how much was read.
      EXPECT_EQ(l.last_index, tvn::kLastPoolIndex) << c.what;
    } else {
      // With no entries this is first - 1, the form an empty range takes.
      EXPECT_EQ(l.last_index, c.first + c.entries - 1) << c.what;
    }
    EXPECT_EQ(video_text(r.t), before) << c.what;
  }
}

// --- In the windows --------------------------------------------------------------------------

// TVN started on drive C (the image) with DOS in `directory`; its start-up reads that directory
// into window 0.
test::StartedTvn start_in(const std::string& image, const char* directory) {
  test::TvnStart how;
  how.options = test::drive_c(image);
  how.current_drive = 'C';
  how.directory = directory;
  return test::start_tvn(how);
}

// --- The shared pool ---------------------------------------------------------------------------

void fill_window(tvn::Program& p, int window, int first, const std::vector<std::string>& names) {
  // Fills a window by hand, without a reading. The sizes are 1, 2, 3 and so on, so a total shows
  // which entry is missing. Ranges of the two windows must not overlap, since both use the same
  // pool.
  tvn::Listing& w = p.windows.slots[size_t(window)];
  w.first_index = first;
  w.last_index = first + int(names.size()) - 1;
  w.file_count = uint16_t(names.size());
  w.directory_count = 0;
  w.total_size = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    FileEntry& e = p.windows.pool.entries[size_t(first) + i];
    e.bytes.fill(' ');
    std::memcpy(e.bytes.data(), names[i].data(), names[i].size());
    e.bytes[tvn::entry::kAttribute] = 0;
    pc::store32(e.bytes.data() + tvn::entry::kSize, uint32_t(i + 1));
    e.set_tag(tvn::tag::kUntagged);
    w.total_size += uint32_t(i + 1);
  }
  // A display order other than the pool's, as a sort leaves it: reversed.
  for (size_t i = 0; i < names.size(); ++i) {
    // For four names from index 0 the order becomes 3, 2, 1, 0; for three names from index 4 it
    // becomes 6, 5, 4.
    p.windows.pool.order[size_t(first) + i] = int16_t(first + int(names.size()) - 1 - int(i));
  }
}

// Goes through the display order, unlike a look at pool.entries, so the names come out as the
// window would show them.
std::vector<std::string> shown_names(tvn::Program& p, int window) {
  std::vector<std::string> out;
  const tvn::Listing& w = p.windows.slots[size_t(window)];
  for (int k = w.first_index; k <= w.last_index; ++k) {
    const FileEntry& e = p.windows.entry_at(k);
    std::string name(reinterpret_cast<const char*>(e.name()), tvn::entry::kNameSize);
    out.push_back(name.substr(0, name.find(' ')));
  }
  return out;
}

// Taking an entry from window 0 closes the gap in the shared pool, so window 1 moves down by one
// and the order numbers of both have to be adjusted with it.
TEST(EntryPool, RemovingAnEntryKeepsBothWindowsWhole) {
  auto m = test::make_machine();
  tvn::Program p(*m);
  fill_window(p, 0, 0, {"A1", "A2", "A3", "A4"});
  fill_window(p, 1, 4, {"B1", "B2", "B3"});
  p.windows.current = p.windows.current_slot = 0;
  // Position 1 in the order 3, 2, 1, 0 refers to pool entry 2, which is A3 with size 3. The tag
  // and the tagged totals set below belong to that entry.
  int position = 1;  // A3 in the reversed order
  int other = 7;
  p.windows.pool.entries[2].set_tag(tvn::tag::kTagged);
  p.windows.slots[0].tagged_count = 1;
  p.windows.slots[0].tagged_size = 3;
  tvn::remove_entry(p.windows, position, other);
  // The position steps back to the entry before the removed one; stepping on by one then meets A2,
  // which has moved up into position 1. The second position lay behind the gap and drops from 7 to
  // 6.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(other, 6);
  EXPECT_EQ(shown_names(p, 0), (std::vector<std::string>{"A4", "A2", "A1"}));
  EXPECT_EQ(shown_names(p, 1), (std::vector<std::string>{"B3", "B2", "B1"}));
  EXPECT_EQ(p.windows.slots[0].file_count, 3);
  EXPECT_EQ(p.windows.slots[0].total_size, 1u + 2u + 4u);
  EXPECT_EQ(p.windows.slots[0].tagged_count, 0);
  EXPECT_EQ(p.windows.slots[0].tagged_size, 0u);
  // Window 1 began at 4 and now begins at 3, directly behind the three entries left in window 0.
  EXPECT_EQ(p.windows.slots[1].first_index, 3);

  // Window 1, current and holding entries, hands them on to window 0 for the next directory.
  p.windows.current = p.windows.current_slot = 1;
  // The B entries move to the start of the pool as window 0, replacing the A entries. Window 1
  // stays current but empty, with the range from 3 to the end of the pool free for the next
  // reading.
  tvn::choose_window_for_new_directory(p);
  EXPECT_EQ(p.windows.current, 1);
  EXPECT_EQ(shown_names(p, 0), (std::vector<std::string>{"B3", "B2", "B1"}));
  EXPECT_EQ(p.windows.slots[0].first_index, 0);
  EXPECT_EQ(p.windows.slots[1].first_index, 3);
  EXPECT_EQ(p.windows.slots[1].last_index, tvn::kLastPoolIndex);
  EXPECT_EQ(p.windows.slots[1].entry_count(), 0);
}

// The characters of list row `row`, columns 33 to 44 (name, dot, extension).
std::string row_name(tvn::Program& p, int row) {
  std::string out;
  for (int column = 33; column <= 44; ++column) {
    // Takes the character of each cell, not its colour. The first list row is screen row 8.
    out += char(*p.scr.video_memory(screen::cell_offset(8 + row, column)));
  }
  return out;
}

TEST(RefreshAfterOperation, TheBarStaysOnTheListWhenItsEntryIsGone) {
  // Must stand before the start, because the start-up already reads the directory: unsorted, the
  // files stay in the order A to E.
  ConfigurationGuard unsorted;
  test::TempDir dir;
  const std::string image = dir / "disk.img";
  std::string files;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    dir.write(name, "12");
    files += " " + (dir / name);
  }
  ASSERT_TRUE(test::sh("mkfs.fat -C --invariant -F 12 " + image + " 1440"));
  ASSERT_TRUE(test::sh("mcopy -i " + image + files + " ::/"));
  test::StartedTvn s = start_in(image, "C:\\");
  ASSERT_EQ(s.exit_code, -1);
  tvn::Program& p = *s.p;
  p.scr.save_screen();
  tvn::navigate(p, screen::scan::kEnd);
  ASSERT_EQ(p.windows.view().highlight_row, 4);

  // One file processed: the last entry went, and the bar moves up onto the new last one.
  int position = tvn::current_position(p.windows), other = position;
  // The bar is on E, the last of five entries at row 4, so its removal leaves the highlight
  // pointing behind the end of the list until the refresh.
  tvn::remove_entry(p.windows, position, other);
  tvn::refresh_after_operation(p, 1);
  EXPECT_EQ(p.windows.view().highlight_row, 3);
  EXPECT_EQ(p.windows.view().bar_row, 3);
  EXPECT_EQ(p.windows.window().file_count, 4);
  // Four files of two bytes each remain.
  EXPECT_EQ(p.windows.window().total_size, 8u);
  EXPECT_EQ(row_name(p, 3), "D           ");
  // The row that E occupied must be wiped, as the shorter list no longer draws over it.
  EXPECT_EQ(row_name(p, 4), "            ");
  EXPECT_EQ(*p.scr.video_memory(screen::cell_offset(8, 5)), '4');  // the file count

  // Several: the window goes back to its top.
  tvn::refresh_after_operation(p, 2);
  EXPECT_EQ(p.windows.view().highlight_row, 0);
  EXPECT_EQ(p.windows.view().top_offset, 0);
  EXPECT_EQ(p.windows.view().bar_row, 0);
}

}  // namespace

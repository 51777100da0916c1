// Tags on a window's entries: tag and untag with the retag mark, the Tag command's items, and the
// window's tagged count and size kept equal to the tags.
#include "tvn/tag/tagging.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/file_entries.h"

namespace {

using tvn::FileEntry;
namespace tag = tvn::tag;

// Writes the tag byte straight into the entry, past the functions that keep a window's counts.
// Entries made tagged are therefore counted by Window's constructor.
FileEntry make(const std::string& dotted, uint32_t size, uint8_t tag_byte = tag::kUntagged,
               uint8_t attribute = 0x20) {
  FileEntry e = test::make_entry(dotted, size, 0, attribute);
  e.set_tag(tag_byte);
  return e;
}

FileEntry directory(const std::string& name) {
  return make(name, 0, tag::kUntagged, tvn::attribute::kDirectory);
}

// A window over its entries, with counts that hold the invariant at the start.
struct Window {
  // Only real tags count; a retag mark adds nothing to count or size. The loop goes over the
  // member, because the parameter has been moved from by then.
  explicit Window(std::vector<FileEntry> e) : entries(std::move(e)) {
    for (const FileEntry& x : entries) {
      if (x.tag() != tag::kTagged) continue;
      ++slot.tagged_count;
      slot.tagged_size += x.size();
    }
  }
  // One character for each entry in order: "T" for a tag, "." for a retag mark, "-" for any other
  // tag byte.
  std::string tags() const {
    std::string t;
    for (const FileEntry& e : entries) {
      t += e.tag() == tag::kTagged ? 'T' : (e.tag() == tag::kRetagMark ? '.' : '-');
    }
    return t;
  }
  bool consistent() const { return tvn::tags_consistent(slot, entries); }
  tvn::Listing slot;
  std::vector<FileEntry> entries;
};

TEST(Tagging, UntagLeavesTheRetagMarkOnlyWhileTheFlagIsSet) {
  Window w({make("A", 10), make("B", 20, tag::kRetagMark)});
  tvn::tag_entry(w.slot, w.entries[0]);
  EXPECT_EQ(w.slot.tagged_count, 1);
  EXPECT_EQ(w.slot.tagged_size, 10u);
  // With the flag set A keeps a mark as it loses its tag, so both entries show a dot and the
  // counts fall back to zero.
  tvn::untag_entry(w.slot, w.entries[0], true);
  EXPECT_EQ(w.tags(), "..");
  EXPECT_EQ(w.slot.tagged_count, 0);
  EXPECT_EQ(w.slot.tagged_size, 0u);
  // Untagging an entry that is not tagged changes no count; the mark goes without the flag.
  tvn::untag_entry(w.slot, w.entries[1], false);
  EXPECT_EQ(w.tags(), ".-");
  EXPECT_TRUE(w.consistent());
}

TEST(Tagging, TheTagItemsKeepTheCountsEqualToTheTags) {
  // Makes new entries at each call, so no case sees the tags another has left. They start as
  // "-T.--.": NEW.BAK tagged, COPIED.TXT and NOTES.BAK marked, SAVE.BAK a directory.
  const auto mixed = [] {
    return std::vector<FileEntry>{
        make("OLD.BAK", 100),
        make("NEW.BAK", 7, tag::kTagged),
        make("COPIED.TXT", 30, tag::kRetagMark),
        directory("SAVE.BAK"),
        make("README", 5),
        make("NOTES.BAK", 1, tag::kRetagMark),
    };
  };
  struct Case {
    const char* what;
    std::function<void(tvn::Listing&, std::span<FileEntry>)> run;
    std::string tags;
  };
  // The pattern stands outside the table because the last case's lambda holds a reference to it
  // and runs in the loop below.
  uint8_t bak[tvn::kPatternSize + 1];
  tvn::compile_pattern("*.BAK", bak);
  // Traced from "-T.--.": invert treats a mark as untagged, so NEW.BAK alone loses its tag and the
  // other files gain one. The pattern tags OLD.BAK and the marked NOTES.BAK; COPIED.TXT does not
  // match and keeps its mark.
  const Case cases[] = {
      {"all: a retag mark becomes a tag", tvn::tag_all, "TTT-TT"},
      {"clear all: tags and marks go", tvn::clear_all_tags, "------"},
      {"invert over retag marks", tvn::invert_tags, "T-T-TT"},
      {"retag: exactly the marked files", tvn::retag, "-TT--T"},
      {"several *.BAK: files only, the tagged one stays",
       [&bak](tvn::Listing& s, std::span<FileEntry> e) { tvn::tag_matching(s, e, bak); }, "TT.--T"},
  };
  for (const Case& c : cases) {
    Window w(mixed());
    c.run(w.slot, w.entries);
    EXPECT_EQ(w.tags(), c.tags) << c.what;
    EXPECT_TRUE(w.consistent()) << c.what;
  }
}

TEST(Tagging, DirectoriesAreNeverTagged) {
  // Three ways of tagging run one after another on the same window, and "*.*" matches both names,
  // so only the directory attribute can keep them untagged.
  Window w({directory("BIN"), directory("UTIL")});
  tvn::tag_all(w.slot, w.entries);
  tvn::invert_tags(w.slot, w.entries);
  uint8_t any[tvn::kPatternSize + 1];
  tvn::compile_pattern("*.*", any);
  tvn::tag_matching(w.slot, w.entries, any);
  EXPECT_EQ(w.tags(), "--");
  EXPECT_EQ(w.slot.tagged_count, 0);
}

TEST(Tagging, InvertTwiceGivesTheFilesBackWithoutTheirMarks) {
  Window w({make("A", 1, tag::kTagged), make("B", 2, tag::kRetagMark), make("C", 3)});
  // A goes from tag to nothing and back. B's mark becomes a tag and then nothing, as an inverted
  // tag leaves no mark, and C ends as it began. Only A's 1 byte remains.
  tvn::invert_tags(w.slot, w.entries);
  EXPECT_EQ(w.tags(), "-TT");
  tvn::invert_tags(w.slot, w.entries);
  EXPECT_EQ(w.tags(), "T--");
  EXPECT_EQ(w.slot.tagged_size, 1u);
  EXPECT_TRUE(w.consistent());
}

TEST(Tagging, SizesAddUpPastSixteenBits) {
  // The total, 0xC0000000 + 70000, needs all 32 bits but does not wrap, and 70000 alone is more
  // than 16 bits hold. A sum kept in a narrower or signed field would show here.
  Window w({make("BIG1", 0x90000000u), make("BIG2", 0x30000000u), make("SMALL", 70000)});
  tvn::tag_all(w.slot, w.entries);
  EXPECT_EQ(w.slot.tagged_size, 0xC0000000u + 70000u);
  tvn::untag_entry(w.slot, w.entries[0], false);
  EXPECT_EQ(w.slot.tagged_size, 0x30000000u + 70000u);
  EXPECT_TRUE(w.consistent());
}

}  // namespace

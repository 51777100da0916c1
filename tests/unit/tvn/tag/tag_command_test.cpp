// The Tag command and SPACE in a started TVN, on entries that carry retag marks as a command on
// tagged files leaves them: what the tag column shows, and the counts the later commands use.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/machine.h"
#include "screen/layout.h"
#include "support/dialog_test_support.h"
#include "support/started_tvn.h"
#include "tvn/app/program.h"
#include "tvn/tag/tagging.h"
#include "tvn/window/file_list.h"

namespace {

using dialog_test::ascii_key;
namespace tag = tvn::tag;

// TVN started on a host directory as drive C:, its first screen shown.
class TagCommand : public ::testing::Test {
 protected:
  void start() {
    started_ = test::start_tvn_with_keys(dir_.path());
    ASSERT_EQ(started_.exit_code, -1);
    p_ = started_.p.get();
    feed_ = started_.feed;
  }
  tvn::Listing& window() { return p_->windows.window(); }
  tvn::FileEntry& entry(int offset) { return p_->windows.entry_at(window().first_index + offset); }
  // What Copy leaves behind: the entries processed carry the retag mark.
  void mark_as_processed(std::initializer_list<int> offsets) {
    for (int k : offsets) tvn::tag_entry(*p_, entry(k));
    p_->tags.retag_marks = true;
    for (int k : offsets) tvn::untag_entry(*p_, entry(k));
    p_->tags.retag_marks = false;
    tvn::redraw_list(*p_);
  }
  // The tag column on the screen, row by row: "T" triangle, "." dot, "-" nothing.
  std::string tag_column(int rows) {
    std::string t;
    for (int r = 0; r < rows; ++r) {
      const uint8_t c = dialog_test::char_at(p_->scr, screen::main_screen::kListFirstRow + r,
                                             screen::main_screen::kTagColumn);
      t += c == 0x10 ? 'T' : c == 0xF9 ? '.' : (c == 0 || c == ' ') ? '-' : '?';
    }
    return t;
  }
  bool consistent() {
    return tvn::tags_consistent(window(),
                                tvn::window_entries(p_->windows.pool, p_->windows.window()));
  }

  test::TempDir dir_;
  test::StartedTvn started_;
  dialog_test::KeyFeed* feed_ = nullptr;
  tvn::Program* p_ = nullptr;
};

TEST_F(TagCommand, RetagMarksShowAsDotsAndTheTagItemsTreatThemAsTheyShould) {
  // In name order: A.TXT, B.TXT, C.TXT, D.TXT and the directory E.
  dir_.write("A.TXT", std::string(10, 'a'));
  dir_.write("B.TXT", std::string(20, 'b'));
  dir_.write("C.TXT", std::string(40, 'c'));
  dir_.write("D.TXT", std::string(80, 'd'));
  dir_.mkdir("E");
  start();
  struct Case {
    const char* what;
    char key;
    std::string tags;
    uint16_t count;
    uint32_t size;
  };
  const Case cases[] = {
      {"invert tags the marked files too", 'I', "TTT--", 3, 70},
      {"retag tags the marked files and keeps the tag", 'R', "T-TT-", 3, 130},
      {"all makes a mark a tag", 'A', "TTTT-", 4, 150},
      {"clear all takes the marks away", 'C', "-----", 0, 0},
  };
  for (const Case& c : cases) {
    tvn::clear_all_tags(window(), tvn::window_entries(p_->windows.pool, p_->windows.slots[0]));
    tvn::tag_entry(*p_, entry(3));  // D.TXT is tagged
    mark_as_processed({0, 2});      // A.TXT and C.TXT were processed
    ASSERT_EQ(tag_column(5), ".-.T-") << c.what;
    feed_->keys.push_back(ascii_key(c.key));
    tvn::tag_command(*p_);
    EXPECT_EQ(tag_column(5), c.tags) << c.what;
    EXPECT_EQ(window().tagged_count, c.count) << c.what;
    EXPECT_EQ(window().tagged_size, c.size) << c.what;
    EXPECT_TRUE(consistent()) << c.what;
  }
}

TEST_F(TagCommand, TheTagCommandClearsTheRetagMarkFlagFirst) {
  dir_.write("A.TXT", "a");
  start();
  tvn::tag_entry(*p_, entry(0));
  // A command on tagged files that was cut short left the flag set.
  p_->tags.retag_marks = true;
  feed_->keys.push_back(ascii_key('C'));
  tvn::tag_command(*p_);
  EXPECT_FALSE(p_->tags.retag_marks);
  EXPECT_EQ(entry(0).tag(), tag::kUntagged);
  EXPECT_EQ(tag_column(1), "-");
}

TEST_F(TagCommand, SpaceUntagsWithTheMarkWhileTheFlagIsSet) {
  // The sub-choice line of a command on tagged files lets SPACE untag: with the flag set the
  // file keeps the mark, and the counts lose it either way.
  dir_.write("A.TXT", std::string(7, 'a'));
  dir_.write("B.TXT", std::string(9, 'b'));
  start();
  tvn::tag_key(*p_);  // tags A.TXT, the bar goes to B.TXT
  tvn::navigate(*p_, screen::scan::kUp);
  p_->tags.retag_marks = true;
  tvn::tag_key(*p_);
  EXPECT_EQ(tag_column(2), ".-");
  EXPECT_EQ(window().tagged_count, 0);
  EXPECT_EQ(window().tagged_size, 0u);
  // SPACE on a marked file tags it.
  p_->tags.retag_marks = false;
  tvn::navigate(*p_, screen::scan::kUp);
  tvn::tag_key(*p_);
  EXPECT_EQ(tag_column(2), "T-");
  EXPECT_EQ(window().tagged_size, 7u);
}

}  // namespace

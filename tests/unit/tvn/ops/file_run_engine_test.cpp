// The run through a command's files: when it stops, how many files it worked on, and the tagged
// entries it moves through in a listing that does not start at the pool's first entry.
#include "tvn/ops/file_run_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/file_entries.h"
#include "tvn/listing/listing.h"
#include "tvn/tag/tagging.h"

namespace {

using tvn::Outcome;

// Stops before the file `stop_before` (0: never); has no next file after `files_there` files.
class CountingRun : public tvn::RunTalk {
 public:
  CountingRun(int stop_before, int files_there) : stop_before_(stop_before), there_(files_there) {}
  bool stop_asked() override { return ++asked_ == stop_before_; }
  bool next_file() override { return ++moved_ < there_; }
  int moves() const { return moved_; }

 private:
  int stop_before_, there_;
  int asked_ = 0, moved_ = 0;
};

TEST(RunFiles, EndsAtAStopAnOutcomeThatDoesNotGoOnOrTheLastTaggedFile) {
  struct Case {
    const char* what;
    int count;
    int stop_before;
    int files_there;
    int processed;
    Outcome last;
    int moves;  // to the next tagged file: never after the last file or one that ends the run
    std::vector<Outcome> outcomes;  // of the files in turn
  };
  const Outcome done = Outcome::done(), skipped = Outcome::skipped(), stopped = Outcome::stopped(),
                refused = Outcome::refused();
  const Case cases[] = {
      {"every file", 3, 0, 3, 3, done, 2, {done, skipped, done}},
      {"a stop before the first file", 3, 1, 3, 0, stopped, 0, {}},
      {"a stop before the second file", 3, 2, 3, 1, stopped, 1, {done}},
      {"a failure", 3, 0, 3, 2, refused, 1, {done, refused}},
      {"ESC inside a file", 3, 0, 3, 1, stopped, 0, {stopped}},
      {"fewer tagged files than the count", 3, 0, 2, 2, done, 2, {done, done}},
      {"no file", 0, 1, 0, 0, done, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingRun talk(c.stop_before, c.files_there);
    size_t next = 0;
    const tvn::RunEnd end = tvn::run_files(c.count, talk, [&] {
      EXPECT_LT(next, c.outcomes.size()) << "a file worked on after the run should have ended";
      return next < c.outcomes.size() ? c.outcomes[next++] : Outcome::refused();
    });
    EXPECT_EQ(end.processed, c.processed);
    EXPECT_EQ(end.last, c.last);
    EXPECT_EQ(next, c.outcomes.size());
    EXPECT_EQ(talk.moves(), c.moves);
  }
}

// A listing in the middle of the pool (the second window's): its tagged entries in display
// order, and no position outside it.
TEST(RunFiles, TheTaggedEntriesOfAListingInTheMiddleOfThePool) {
  auto pool = std::make_unique<tvn::EntryPool>();
  tvn::Listing w;
  w.first_index = 10;
  w.last_index = 14;
  w.file_count = 4;
  const char* const names[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT"};
  for (int k = 0; k < 4; ++k) {
    pool->order[size_t(10 + k)] = int16_t(10 + 3 - k);  // shown in the reverse of pool order
    pool->entries[size_t(10 + 3 - k)] = test::make_entry(names[k]);
  }
  // The first and the third shown are tagged; an entry just after the listing is tagged too.
  tvn::tag_entry(w, pool->entry_at(10));
  tvn::tag_entry(w, pool->entry_at(12));
  pool->order[14] = 14;
  pool->entries[14] = test::make_entry("AFTER.TXT");
  pool->entries[14].bytes[tvn::entry::kTag] = tvn::tag::kTagged;

  EXPECT_EQ(tvn::next_tagged_after(*pool, w, tvn::kNoIndex), 10);
  EXPECT_EQ(tvn::next_tagged_after(*pool, w, 10), 12);
  EXPECT_EQ(tvn::next_tagged_after(*pool, w, 12), tvn::kNoIndex);
  EXPECT_EQ(tvn::entry_of_listing(*pool, w, 12), &pool->entry_at(12));
  for (const int outside : {tvn::kNoIndex, 9, 14}) {
    EXPECT_EQ(tvn::entry_of_listing(*pool, w, outside), nullptr) << outside;
  }
  tvn::Listing none;
  EXPECT_EQ(tvn::next_tagged_after(*pool, none, tvn::kNoIndex), tvn::kNoIndex);
  EXPECT_EQ(tvn::entry_of_listing(*pool, none, 0), nullptr);
}

}  // namespace

// The run of a command through its files.
#include "tvn/ops/file_run_engine.h"

#include "tvn/listing/file_entry.h"
#include "tvn/listing/listing.h"

namespace tvn {

// A count of 0 or less calls neither the talk nor `one`.
RunEnd run_files(int count, RunTalk& talk, const std::function<Outcome()>& one) {
  RunEnd end;
  for (int i = 1; i <= count; ++i) {
    if (talk.stop_asked()) {
      end.last = Outcome::stopped();
      break;
    }
    end.last = one();
    ++end.processed;
    if (!end.last.goes_on()) break;
    // The last file asks for no successor, so the current entry stays on it. When `next_file`
    // finds none early, `processed` stays below `count`, which is how the directory copy notices
    // it.
    if (i < count && !talk.next_file()) break;
  }
  return end;
}

int next_tagged_after(EntryPool& pool, const Listing& listing, int position) {
  if (listing.first_index < 0) return kNoIndex;
  // With first_index 5 and three entries, kNoIndex starts at 5, position 5 starts at 6, and
  // position 7 finds nothing.
  for (int k = position < listing.first_index ? listing.first_index : position + 1;
       k < listing.first_index + listing.entry_count(); ++k) {
    if (pool.entry_at(k).tag() == tag::kTagged) return k;
  }
  return kNoIndex;
}

FileEntry* entry_of_listing(EntryPool& pool, const Listing& listing, int position) {
  if (listing.first_index < 0 || position < listing.first_index ||
      position >= listing.first_index + listing.entry_count()) {
    return nullptr;
  }
  return &pool.entry_at(position);
}

}  // namespace tvn

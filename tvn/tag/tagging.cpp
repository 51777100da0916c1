// Tags on the entries of a directory window, with the window's tagged count and size kept equal
// to them.
#include "tvn/tag/tagging.h"

namespace tvn {

namespace {

bool is_tagged(const FileEntry& e) {
  return e.tag() == tag::kTagged;
}

}  // namespace

void tag_entry(Listing& window, FileEntry& e) {
  e.set_tag(tag::kTagged);
  ++window.tagged_count;
  window.tagged_size += e.size();
}

void untag_entry(Listing& window, FileEntry& e, bool retag_marks) {
  if (is_tagged(e)) {
    --window.tagged_count;
    window.tagged_size -= e.size();
  }
  e.set_tag(retag_marks ? tag::kRetagMark : tag::kUntagged);
}

std::span<FileEntry> window_entries(EntryPool& pool, const Listing& s) {
  const int count = s.entry_count();
  if (s.first_index < 0 || count <= 0 || s.first_index + count > kPoolEntries) return {};
  return std::span<FileEntry>(pool.entries).subspan(size_t(s.first_index), size_t(count));
}

void tag_all(Listing& window, std::span<FileEntry> entries) {
  for (FileEntry& e : entries) {
    if (!e.is_directory() && !is_tagged(e)) tag_entry(window, e);
  }
}

void clear_all_tags(Listing& window, std::span<FileEntry> entries) {
  for (FileEntry& e : entries) {
    if (e.tag() != tag::kUntagged) untag_entry(window, e, false);
  }
}

void invert_tags(Listing& window, std::span<FileEntry> entries) {
  for (FileEntry& e : entries) {
    if (e.is_directory()) continue;
    if (is_tagged(e)) {
      untag_entry(window, e, false);
    } else {
      tag_entry(window, e);
    }
  }
}

void tag_matching(Listing& window, std::span<FileEntry> entries, const uint8_t* pattern) {
  // The first 12 bytes of a File entry lie as in a directory record; with every attribute bit in
  // the mask only the name and extension decide.
  constexpr uint8_t kAnyAttributes = 0xFF;
  for (FileEntry& e : entries) {
    if (e.is_directory() || is_tagged(e)) continue;
    uint8_t state = end_state::kRefused;
    if (match_record(e.bytes.data(), pattern, kAnyAttributes, state)) tag_entry(window, e);
  }
}

void retag(Listing& window, std::span<FileEntry> entries) {
  for (FileEntry& e : entries) {
    if (e.tag() == tag::kRetagMark) tag_entry(window, e);
  }
}

bool tags_consistent(const Listing& window, std::span<const FileEntry> entries) {
  uint32_t count = 0;
  uint64_t size = 0;
  for (const FileEntry& e : entries) {
    if (!is_tagged(e)) continue;
    ++count;
    size += e.size();
  }
  return count == window.tagged_count && size == window.tagged_size;
}

}  // namespace tvn

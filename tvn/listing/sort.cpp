// The comparisons of File entries and the Shell sort of a listing's display order.
#include "tvn/listing/sort.h"

#include <cstring>

namespace tvn {

namespace {

int compare_bytes(const uint8_t* a, const uint8_t* b, size_t length) {
  return std::memcmp(a, b, length);  // unsigned bytes, from the first on
}

// The comparison runs on from the name field into the extension in one piece, so the extension
// decides only between entries whose name fields are equal.
int name_and_extension(const FileEntry& a, const FileEntry& b) {
  return compare_bytes(a.name(), b.name(), entry::kNameAndExtensionSize);
}

// Compares instead of subtracting, because the difference of two unsigned 32-bit values need not
// fit an int: 1 against 3,000,000,000 gives -1.
template <typename T>
int compare_numbers(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int compare_name_ascending(const FileEntry& a, const FileEntry& b) {
  return name_and_extension(a, b);
}

// Swapping the arguments reverses the order, and equal names still give 0.
int compare_name_descending(const FileEntry& a, const FileEntry& b) {
  return name_and_extension(b, a);
}

int compare_extension_ascending(const FileEntry& a, const FileEntry& b) {
  const int by_extension = compare_bytes(a.extension(), b.extension(), entry::kExtensionSize);
  if (by_extension != 0) return by_extension;
  return compare_bytes(a.name(), b.name(), entry::kNameSize);
}

// Only the extensions are swapped. The names keep the order a, b, so A.TXT comes before B.TXT here
// as it does in the ascending sort.
int compare_extension_descending(const FileEntry& a, const FileEntry& b) {
  const int by_extension = compare_bytes(b.extension(), a.extension(), entry::kExtensionSize);
  if (by_extension != 0) return by_extension;
  return compare_bytes(a.name(), b.name(), entry::kNameSize);
}

int compare_size_ascending(const FileEntry& a, const FileEntry& b) {
  const int by_size = compare_numbers(a.size(), b.size());
  return by_size != 0 ? by_size : name_and_extension(a, b);
}

int compare_size_descending(const FileEntry& a, const FileEntry& b) {
  const int by_size = compare_numbers(b.size(), a.size());
  return by_size != 0 ? by_size : name_and_extension(a, b);
}

int compare_date_ascending(const FileEntry& a, const FileEntry& b) {
  const int by_date = compare_numbers(a.date_and_time(), b.date_and_time());
  return by_date != 0 ? by_date : name_and_extension(a, b);
}

int compare_date_descending(const FileEntry& a, const FileEntry& b) {
  const int by_date = compare_numbers(b.date_and_time(), a.date_and_time());
  return by_date != 0 ? by_date : name_and_extension(a, b);
}

EntryComparison comparison_for(uint8_t method, uint8_t direction) {
  const bool ascending = direction == config::kAscending;
  switch (method) {
    case config::kSortName:
      return ascending ? compare_name_ascending : compare_name_descending;
    case config::kSortExtension:
      return ascending ? compare_extension_ascending : compare_extension_descending;
    case config::kSortSize:
      return ascending ? compare_size_ascending : compare_size_descending;
    case config::kSortDate:
      return ascending ? compare_date_ascending : compare_date_descending;
    default:
      return nullptr;
  }
}

void shell_sort(std::span<int16_t> references, std::span<const FileEntry> pool,
                EntryComparison compare) {
  constexpr int kGapFactor = 3;
  const int n = int(references.size());
  // Positions count from 1, as the gaps do: position k is references[k - 1].
  auto at = [&](int position) -> int16_t& { return references[size_t(position - 1)]; };
  auto entry_at = [&](int position) -> const FileEntry& { return pool[size_t(at(position))]; };
  // The gap grows to the first value of the series that is not below n, and the first division by
  // 3 steps back to the one before it. For n = 10 it reaches 13, and the passes use 4 and 1. For n
  // = 0 or 1 it stays 1, the division gives 0 and no pass runs.
  int gap = 1;
  while (gap < n) gap = kGapFactor * gap + 1;
  for (gap /= kGapFactor; gap >= 1; gap /= kGapFactor) {
    for (int i = 1; i <= n - gap; ++i) {
      // The reference at i + gap moves towards the front in steps of gap until the entry before it
      // is not greater. Equal entries stop it too, and j below 1 means it has reached the front.
      for (int j = i; j >= 1; j -= gap) {
        if (compare(entry_at(j + gap), entry_at(j)) >= 0) break;
        std::swap(at(j), at(j + gap));
      }
    }
  }
}

void sort_listing(EntryPool& pool, const Listing& listing, uint8_t method, uint8_t direction) {
  const int count = listing.entry_count();
  const EntryComparison compare = comparison_for(method, direction);
  // A range that ends exactly at kPoolEntries passes. One that reaches outside the pool leaves the
  // display order untouched.
  if (compare == nullptr || count <= 1 || listing.first_index < 0 ||
      listing.first_index + count > kPoolEntries) {
    return;
  }
  // The references index the whole pool, so only the order is narrowed to the listing's range, not
  // the entries.
  shell_sort(std::span(pool.order).subspan(size_t(listing.first_index), size_t(count)),
             pool.entries, compare);
}

}  // namespace tvn

// Sorting a listing: the comparison of two File entries for each sort method and direction, and
// the Shell sort of a listing's range of the display order. The window sorts after every reading
// and in F8's dialog (window/sort_files.h).
//
// Only the display order is sorted: the entries stay where they were read in the pool.
// Directories and files are sorted together. Every tie is broken by the name, ascending, in both
// directions; since no two entries of a directory share a name and extension, every method gives
// one definite order.
#pragma once

#include <cstdint>
#include <span>

#include "config/config_block.h"
#include "tvn/listing/file_entry.h"
#include "tvn/listing/listing.h"

namespace tvn {

// A comparison of two File entries: negative when a comes first, positive when b comes first,
// 0 when they are equal. Texts compare as unsigned bytes from their first byte on.
using EntryComparison = int (*)(const FileEntry& a, const FileEntry& b);

int compare_name_ascending(const FileEntry& a, const FileEntry& b);
int compare_name_descending(const FileEntry& a, const FileEntry& b);
// By extension, equal extensions by the 8-byte name (ascending in both directions).
int compare_extension_ascending(const FileEntry& a, const FileEntry& b);
int compare_extension_descending(const FileEntry& a, const FileEntry& b);
// By size (unsigned), equal sizes by name and extension.
int compare_size_ascending(const FileEntry& a, const FileEntry& b);
int compare_size_descending(const FileEntry& a, const FileEntry& b);
// By the 32-bit date-and-time value (date word high), equal values by name and extension.
int compare_date_ascending(const FileEntry& a, const FileEntry& b);
int compare_date_descending(const FileEntry& a, const FileEntry& b);

// The comparison of a sort method and direction (any direction other than Ascending sorts
// descending); none for Unsorted and for values beyond it.
EntryComparison comparison_for(uint8_t method, uint8_t direction);

// Shell sort with Knuth's gaps (1, 4, 13, 40, ...) of the references into `pool`: every
// reference must name an entry of the pool. Equal keys keep the order this sort gives them,
// which is not the order they came in.
void shell_sort(std::span<int16_t> references, std::span<const FileEntry> pool,
                EntryComparison compare);

// The Ascending/Descending flip of F8's arrow keys.
constexpr uint8_t flipped_direction(uint8_t direction) {
  return direction == config::kAscending ? config::kDescending : config::kAscending;
}

// Puts a listing's range of the display order in the order of the method and direction: nothing
// for a listing of one entry or none, or for Unsorted.
void sort_listing(EntryPool& pool, const Listing& listing, uint8_t method, uint8_t direction);

}  // namespace tvn

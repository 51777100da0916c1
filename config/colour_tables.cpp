/*
 * Finds the ten colour bytes behind a banner in an executable and reads or replaces them. Both
 * file operations rely on locate, which takes the file in chunks from search_file and lets scan
 * test positions with banner_at; the count, first offset and cut flag live in locate, so they
 * carry over between chunks. Writing searches through one handle, closes it and patches through a
 * second. find_colour_tables runs the same scan over bytes already in memory.
 */
#include "config/colour_tables.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/executable_file.h"

namespace config {

namespace {

constexpr size_t kProductLength = sizeof kBannerProduct - 1;
// 2 + 9 + 2 + 24 = 37 bytes; the free text starts at this index.
constexpr size_t kHeadLength = 2 + kBannerDigits + 2 + kProductLength;
constexpr size_t kTablesSize = 2 * kColourTableSize;
// The bytes a banner and its tables can span.
constexpr size_t kWindow = kMaxBannerLength + kTablesSize;
constexpr uint8_t kReadOnly = 0, kWriteOnly = 1;
constexpr uint8_t kFromEnd = 2;
constexpr uint8_t kCr = 0x0D, kLf = 0x0A;

// kCut is a banner complete up to its mark with fewer than 10 bytes behind it. It still counts as
// a banner, so such a file is reported as short, not as having none.
enum class Match { kNone, kBanner, kCut };

// Is there a banner at bytes[at]? Sets `tables` to the offset after its end-of-text mark.
Match banner_at(const uint8_t* bytes, size_t size, size_t at, size_t& tables) {
  // Keeps the fixed-index reads below in bounds. The subtraction is unsigned, so at must not
  // exceed size.
  if (size - at < kHeadLength) return Match::kNone;
  const uint8_t* p = bytes + at;
  if (p[0] != kCr || p[1] != kLf) return Match::kNone;
  for (size_t i = 0; i < kBannerDigits; ++i)
    if (!std::isdigit(p[2 + i])) return Match::kNone;
  if (p[2 + kBannerDigits] != kCr || p[3 + kBannerDigits] != kLf ||
      std::memcmp(p + 4 + kBannerDigits, kBannerProduct, kProductLength) != 0) {
    return Match::kNone;
  }
  const size_t end = std::min(size - at, kMaxBannerLength);
  for (size_t i = kHeadLength; i < end; ++i) {
    const uint8_t c = p[i];
    // Tested before the text check, which would reject 1Ah as a control character.
    if (c == kEndOfText) {
      // With at = 100 and the mark at i = 60, tables is 161, and size must be at least 171 to hold
      // both tables.
      tables = at + i + 1;
      return size - tables >= kTablesSize ? Match::kBanner : Match::kCut;
    }
    if (c != kCr && c != kLf && (c < 0x20 || c > 0x7E)) return Match::kNone;
  }
  return Match::kNone;
}

// Looks at the banners that start before `positions`; counts them and keeps the first.
void scan(const uint8_t* bytes, size_t size, size_t positions, size_t base, int& banners,
          size_t& first, bool& cut) {
  for (size_t i = 0; i < positions; ++i) {
    if (bytes[i] != kCr) continue;
    size_t tables = 0;
    const Match m = banner_at(bytes, size, i, tables);
    if (m == Match::kNone) continue;
    // Counting goes on after the first hit because the callers refuse several banners; cut
    // describes the first one alone.
    if (++banners == 1) {
      first = base + tables;
      cut = m == Match::kCut;
    }
  }
}

ColourFileError locate(pc::Dos& dos, uint16_t handle, uint32_t& offset) {
  int banners = 0;
  size_t first = 0;
  bool cut = false;
  const bool read = search_file(
      dos, handle, kWindow, [&](const uint8_t* bytes, size_t have, size_t ready, uint32_t base) {
        // search_file offers a position as ready once, so a banner lying across two chunks is
        // counted once.
        scan(bytes, have, ready, base, banners, first, cut);
      });
  if (!read) return ColourFileError::kReadFailed;
  if (banners == 0) return ColourFileError::kNoBanner;
  if (banners > 1) return ColourFileError::kSeveralBanners;
  if (cut) return ColourFileError::kShort;
  offset = uint32_t(first);
  return ColourFileError::kNone;
}

// The tables' offset, from a reading of the whole file.
ColourFileError open_and_locate(pc::Dos& dos, const char* path, uint32_t& offset) {
  uint16_t h = 0;
  if (dos.open(path, kReadOnly, h) != pc::err::kNone) return ColourFileError::kCannotOpen;
  const ColourFileError e = locate(dos, h, offset);
  dos.close(h);
  return e;
}

}  // namespace

// offset is set on success alone. A false result with banners at 1 means the tables are cut off.
bool find_colour_tables(const uint8_t* bytes, size_t size, size_t& offset, int& banners) {
  banners = 0;
  size_t first = 0;
  bool cut = false;
  scan(bytes, size, size, 0, banners, first, cut);
  if (banners != 1 || cut) return false;
  offset = first;
  return true;
}

ColourFileError read_colour_tables(pc::Dos& dos, const char* path, ColourTables& tables) {
  uint16_t h = 0;
  if (dos.open(path, kReadOnly, h) != pc::err::kNone) return ColourFileError::kCannotOpen;
  uint32_t offset = 0;
  // A short read may fill part of this buffer; tables is assigned after the last check.
  uint8_t bytes[kTablesSize];
  ColourFileError e = locate(dos, h, offset);
  if (e == ColourFileError::kNone) {
    const Transfer read = read_at(dos, h, offset, bytes, kTablesSize);
    if (read == Transfer::kFailed) e = ColourFileError::kReadFailed;
    if (read == Transfer::kShort) e = ColourFileError::kShort;
  }
  dos.close(h);
  if (e != ColourFileError::kNone) return e;
  std::memcpy(tables.mono.data(), bytes, kColourTableSize);
  std::memcpy(tables.colour.data(), bytes + kColourTableSize, kColourTableSize);
  return e;
}

ColourFileError write_colour_tables(pc::Dos& dos, const char* path, const ColourTables& tables) {
  uint32_t offset = 0;
  if (const ColourFileError e = open_and_locate(dos, path, offset); e != ColourFileError::kNone)
    return e;
  uint16_t h = 0;
  if (dos.open(path, kWriteOnly, h) != pc::err::kNone) return ColourFileError::kCannotOpen;
  uint8_t bytes[kTablesSize];
  std::memcpy(bytes, tables.mono.data(), kColourTableSize);
  std::memcpy(bytes + kColourTableSize, tables.colour.data(), kColourTableSize);
  // The tables must lie inside the file as it is now: nothing is written beyond its end.
  uint32_t size = 0;
  // Seeking to the end yields the length in size. The search used an earlier handle, so its result
  // is checked again through this one.
  if (dos.seek(h, kFromEnd, 0, size) != pc::err::kNone || size < offset + kTablesSize) {
    dos.close(h);
    return ColourFileError::kWriteFailed;
  }
  // The helper closes h on success and failure alike.
  return write_at_and_close(dos, h, offset, bytes, kTablesSize) ? ColourFileError::kNone
                                                                : ColourFileError::kWriteFailed;
}

const char* describe(ColourFileError e) {
  switch (e) {
    case ColourFileError::kNone:
      return "no error";
    case ColourFileError::kCannotOpen:
      return "the file cannot be opened";
    case ColourFileError::kNoBanner:
      return "the file holds no TVN banner";
    case ColourFileError::kSeveralBanners:
      return "the file holds more than one TVN banner";
    case ColourFileError::kShort:
      return "the file ends inside the colour tables";
    case ColourFileError::kReadFailed:
      return "the file cannot be read";
    case ColourFileError::kWriteFailed:
      return "the colours could not be written";
  }
  return "unknown error";
}

}  // namespace config

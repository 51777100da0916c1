// The pattern and the filter.
#include "tvn/listing/pattern.h"

#include <cstring>

#include "config/config_block.h"

namespace tvn {

// Decides whether a directory record enters a reading, and prepares the pattern it is compared
// with. compile_pattern has to run first, because the match knows no star: each of the 11
// positions is either the any-mark or a byte that must be equal.
bool match_record(const uint8_t* rec, const uint8_t* pattern, uint8_t mask, uint8_t& state) {
  using namespace attribute;
  const uint8_t first = rec[record::kName];
  const uint8_t attributes = rec[record::kAttribute];
  state = end_state::kRefused;
  if (first == record::kEndOfDirectory) {
    state = end_state::kEnd;
    return false;
  }
  if (first == record::kDeleted) {
    state = end_state::kDeleted;
    return false;
  }
  if (first == record::kDot) {
    state = end_state::kDotRecord;
    return false;
  }
  if (attributes & kVolumeLabel) {
    state = end_state::kVolumeLabel;
    return false;
  }
  // A hidden record needs only the hidden bit, so a hidden directory passes here even when the
  // directory bit is off.
  if (attributes & kHidden) {
    if (!(mask & kHidden)) return false;
  } else if (mask == kHidden) {
    return false;
  } else if (attributes & kDirectory) {
    if (!(mask & kDirectory)) return false;
  } else {
    const uint8_t k = uint8_t(mask & ~kDirectory);
    if (!(k & (kNormalFiles | kReadOnly | kSystem | kArchive))) return false;
    // With the directory bit set aside, a set of exactly one attribute demands it of the file;
    // read-only and system together let files with neither through.
    if (k == kSystem && !(attributes & kSystem)) return false;
    if (k == kReadOnly && !(attributes & kReadOnly)) return false;
    if (k == kArchive && !(attributes & kArchive)) return false;
  }
  for (int i = 0; i < kPatternSize; ++i) {
    if (pattern[i] != kPatternAny && pattern[i] != rec[record::kName + i]) return false;
  }
  state = end_state::kAccepted;
  return true;
}

void compile_pattern(const char* specification, uint8_t out[kPatternSize + 1]) {
  constexpr int kLastNamePosition = entry::kNameSize - 1;
  std::memset(out, ' ', kPatternSize);
  out[kPatternSize] = 0;
  // Never past the longest specification a field holds (the Configuration block's may have no
  // NUL).
  const char* c = specification;
  const char* const end = specification + strnlen(specification, config::kSearchSpecSize);
  for (int position = 0; position < kPatternSize;) {
    if (c == end) break;
    if (*c == '.') {
      position = entry::kExtension;
      ++c;
    } else if (*c == '*') {
      // The star stays the current character until position 7 is filled. "AB*.C" gives AB, six
      // any-marks, then C and two blanks; a lone "*" leaves the extension blank and matches only
      // names without one.
      out[position] = kPatternAny;
      if (position == kLastNamePosition) ++c;
      ++position;
    } else {
      const char ch = *c++;
      out[position++] = uint8_t(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
  }
}

}  // namespace tvn

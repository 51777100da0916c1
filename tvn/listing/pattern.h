// The pattern and the filter of a reading: a search specification compiled into 11 name and
// extension positions, and the test of one directory record against a pattern and a search
// attribute set.
#pragma once

#include <cstdint>

#include "tvn/listing/file_entry.h"

namespace tvn {

constexpr int kPatternSize = entry::kNameAndExtensionSize;
constexpr char kPatternAny = '?';

// The end state of the last record examined.
namespace end_state {
constexpr uint8_t kRefused = 0x00;
constexpr uint8_t kAccepted = 0x01;
constexpr uint8_t kDotRecord = 0x02;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kEnd = 0xFF;
}  // namespace end_state

// Compiles a search specification into 11 name and extension positions and a NUL.
void compile_pattern(const char* specification, uint8_t out[kPatternSize + 1]);
// Whether a directory record (or a File entry, whose first 12 bytes lie alike) passes the filter
// of the search attribute set `mask` and the pattern; `state` receives the end state.
bool match_record(const uint8_t* record, const uint8_t* pattern, uint8_t mask, uint8_t& state);

}  // namespace tvn

// The pattern as Find searches for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvn/find/find_engine.h"

namespace {

TEST(FindPattern, NormalisedPatterns) {
  struct Case {
    const char* typed;
    const char* searched;
  };
  const Case cases[] = {
      {"", "*.*"},  // "*", then the extension of a name without one
      {"REPORT", "REPORT.*"},
      {"REPORT.TXT", "REPORT.TXT"},
      {"*.DOC", "*.DOC"},
      {"VERYLONGNAME", "VERYLONG.*"},  // 12 characters: cut before ".*" goes behind
      {"VERYLONGN.TX", "VERYLONG.TX"},
      {"ABCDEFGHI.T", "ABCDEFGH.T"},
      {"A.", "A."},
      {".TXT", ".TXT"},
  };
  for (const Case& c : cases) {
    char out[tvn::kPatternTextSize];
    std::memset(out, 0x55, sizeof out);
    tvn::normalise_find_pattern(c.typed, out);
    EXPECT_EQ(std::string(out), c.searched) << c.typed;
  }
}

}  // namespace

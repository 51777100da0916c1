// The help compiler: the topic table points at each topic's text, which ends where the next one
// begins; the source is refused with the line that breaks the format.
#include "help/help_compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "help/help_format.h"

namespace {

uint32_t offset_of(const std::vector<uint8_t>& f, int topic) {
  const uint8_t* e = f.data() + help::kHeadSize + size_t(topic) * help::kEntrySize;
  return uint32_t(e[0] | (e[1] << 8) | (e[2] << 16) | (uint32_t(e[3]) << 24));
}

// The text of a topic as the viewer finds it: from its offset to that of the entry its extent
// names.
std::string text_of(const std::vector<uint8_t>& f, int topic) {
  const uint8_t* e = f.data() + help::kHeadSize + size_t(topic) * help::kEntrySize;
  const int n = e[help::entry::kExtent] - help::kExtentDigitBase;
  const uint32_t begin = offset_of(f, topic);
  const uint32_t end = n == 0 ? begin : offset_of(f, topic + n);
  return std::string(f.begin() + begin, f.begin() + end);
}

TEST(HelpCompiler, TopicsLieWhereTheTableSays) {
  const std::string source =
      "# a comment\n\n@topic 2 General\nLine one\r\n\n  indented\n\n\n@topic 1 Index\nI  General\n"
      "@topic 48 Last\nx\n";
  std::vector<uint8_t> f;
  std::string error;
  ASSERT_TRUE(help::compile_help(source, f, error)) << error;
  EXPECT_EQ(text_of(f, 1), "I  General\r\n");
  EXPECT_EQ(text_of(f, 2), "Line one\r\n\r\n  indented\r\n");
  EXPECT_EQ(text_of(f, 48), "x\r\n");
  EXPECT_EQ(text_of(f, 0), "");
  EXPECT_EQ(text_of(f, 30), "");
  EXPECT_EQ(text_of(f, 49), "");
  EXPECT_EQ(offset_of(f, 0), help::kTextsStart);
  EXPECT_EQ(f.size(), offset_of(f, 49));
}

TEST(HelpCompiler, RefusesWhatTheFormatCannotHold) {
  const struct {
    std::string source;
    const char* message;
  } cases[] = {
      {"text first\n", "line 1: text before the first @topic"},
      {"@topic 49 x\n", "line 1: a topic number from 0 to 48 must follow @topic"},
      {"@topic x\n", "line 1: a topic number from 0 to 48 must follow @topic"},
      {"@topic 3\na\n@topic 3\n", "line 3: topic 3 is given twice"},
      {"@topic 3\n" + std::string(75, 'a') + "\n", "line 2: the line is longer than 74 characters"},
      {"@topic 3\ncaf\xc3\xa9\n", "line 2: only printable ASCII belongs in a help text"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f;
    std::string error;
    EXPECT_FALSE(help::compile_help(c.source, f, error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
  std::string pages = "@topic 3\n";
  for (int i = 0; i < 21 * 18 + 1; ++i) pages += "line\n";
  std::vector<uint8_t> f;
  std::string error;
  EXPECT_FALSE(help::compile_help(pages, f, error));
  EXPECT_EQ(error, "line 1: topic 3 is longer than 18 pages");
}

}  // namespace

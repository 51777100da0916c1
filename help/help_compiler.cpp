/*
 * Turns the help source into the file's bytes in two passes. The first cuts the source into lines
 * and gathers them under the topic whose @topic line came last. The second lays out head, table
 * and texts, filling a topic's table entry just before its text is appended. A refusal in the
 * second pass leaves the output partly filled, so the bytes count only after a true result.
 */
#include "help/help_compiler.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "help/help_format.h"

namespace help {

namespace {

constexpr char kTopicCommand[] = "@topic";
constexpr char kComment = '#';
constexpr char kHead[] = "TARVO II Help File\r\n\x1a";
constexpr int kLastTextTopic = kTopics - 2;

struct Topic {
  bool given = false;
  // Kept for the size errors, which are found only after the whole source has been read.
  int line = 0;
  std::vector<std::string> lines;
};

std::string where(int line) {
  return "line " + std::to_string(line) + ": ";
}

void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool compile_help(std::string_view source, std::vector<uint8_t>& out, std::string& error) {
  std::array<Topic, kTopics> topics;
  Topic* current = nullptr;
  int number = 0;
  for (size_t start = 0; start < source.size(); ++number) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string line(source.substr(start, end - start));
    // After a last line without LF this is size + 1, which still ends the loop.
    start = end + 1;
    const int line_no = number + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kTopicCommand, 0) == 0) {
      char* rest = nullptr;
      const std::string tail = line.substr(std::strlen(kTopicCommand));
      const long n = std::strtol(tail.c_str(), &rest, 10);
      // strtol alone would take signs, extra blanks or no digits at all, so the characters around
      // the number are checked too: "@topic 7 Title" passes, "@topic7", "@topic -1" and "@topic
      // 7x" do not. The title is not stored.
      const bool number_follows = tail.size() > 1 && tail[0] == ' ' && tail[1] >= '0' &&
                                  tail[1] <= '9' && (*rest == ' ' || !*rest);
      if (!number_follows || n < 0 || n > kLastTextTopic) {
        error = where(line_no) + "a topic number from 0 to " + std::to_string(kLastTextTopic) +
                " must follow @topic";
        return false;
      }
      if (topics[size_t(n)].given) {
        error = where(line_no) + "topic " + std::to_string(n) + " is given twice";
        return false;
      }
      current = &topics[size_t(n)];
      current->given = true;
      current->line = line_no;
      continue;
    }
    if (!current) {
      if (line.empty() || line[0] == kComment) continue;
      error = where(line_no) + "text before the first @topic";
      return false;
    }
    for (unsigned char c : line) {
      if (c < 0x20 || c > 0x7E) {
        error = where(line_no) + "only printable ASCII belongs in a help text";
        return false;
      }
    }
    if (line.size() > kLineWidth) {
      error =
          where(line_no) + "the line is longer than " + std::to_string(kLineWidth) + " characters";
      return false;
    }
    current->lines.push_back(std::move(line));
  }

  // Zeros fill the rest of the head and the two unread bytes of each entry. Texts are appended
  // from 176 + 350 = 526 on, which is therefore topic 0's offset.
  out.assign(kTextsStart, 0);
  std::memcpy(out.data(), kHead, sizeof kHead - 1);
  for (int t = 0; t < kTopics; ++t) {
    Topic& topic = topics[size_t(t)];
    while (!topic.lines.empty() && topic.lines.back().empty()) topic.lines.pop_back();
    if (topic.lines.size() > size_t(kPageLines * kMaxPages)) {
      error = where(topic.line) + "topic " + std::to_string(t) + " is longer than " +
              std::to_string(kMaxPages) + " pages";
      return false;
    }
    // Taken afresh for each topic, because appending text may reallocate the vector and leave an
    // older pointer dangling.
    uint8_t* e = out.data() + kHeadSize + size_t(t) * kEntrySize;
    // An empty topic gets the same offset as the one after it, so its text has length zero. The
    // last entry's offset is the end of the file.
    store32(e + entry::kOffset, uint32_t(out.size()));
    // Each text ends where the next topic's begins; the last entry has no text.
    e[entry::kExtent] = uint8_t(kExtentDigitBase + (t < kTopics - 1 ? 1 : 0));
    const size_t begin = out.size();
    for (const std::string& l : topic.lines) {
      out.insert(out.end(), l.begin(), l.end());
      out.push_back('\r');
      out.push_back('\n');
    }
    if (out.size() - begin > kMaxTopicBytes) {
      error = where(topic.line) + "topic " + std::to_string(t) + " is longer than " +
              std::to_string(kMaxTopicBytes) + " bytes";
      return false;
    }
  }
  return true;
}

}  // namespace help

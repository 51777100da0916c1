/*
 * Reads a key script in one pass and appends its steps to the caller's vector. The run loop skips
 * to the next token and picks quoted() or bare() by its first character; both work out the steps
 * and the repeat count, then append through emit(). They share pos_ and line_, and since line_
 * moves only between tokens, no token may run across a line end. The first failure leaves its text
 * in error_ and stops the run, with the steps of earlier tokens still in the vector.
 */
#include "pc/frontend/key_script.h"

#include <charconv>
#include <optional>

#include "pc/base/cp437.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/bios_keys.h"

namespace pc {

namespace {

using Kind = ScriptStep::Kind;

constexpr std::string_view kDiskChange = "diskchange";
constexpr char kRepeatMark = '*';
constexpr char kComment = '#';
constexpr char kQuote = '"';
constexpr char kEscape = '\\';

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through as they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view text, std::vector<ScriptStep>& out) : text_(text), out_(out) {}

  bool run(std::string& error) {
    while (skip_blanks_and_comments()) {
      // pos_ is inside the text here, because the skip returned true only on finding a token's
      // first character.
      if (!(text_[pos_] == kQuote ? quoted() : bare())) {
        error = "line " + std::to_string(line_) + ": " + error_;
        return false;
      }
    }
    return true;
  }

 private:
  // Moves to the next token; false at the end of the text.
  bool skip_blanks_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Tested before is_blank(), which accepts a line end too and would leave it uncounted. The
      // comment branch stops in front of the line end so that it is counted here.
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (is_blank(c)) {
        ++pos_;
      } else if (c == kComment) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  // Returns false so that a caller can record the message and give up in one statement.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // The repeat count after a token ("*5"), or 1 when there is none.
  bool repeat_count(std::string_view suffix, int& count) {
    count = 1;
    if (suffix.empty()) return true;
    // The suffix still has its '*'. The number must fill all the rest: "*5" gives 5, while "*",
    // "*0", "*5x" and "*100001" are refused.
    std::string_view digits = suffix.substr(1);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || count < 1 ||
        count > kMaxScriptRepeat) {
      return fail("bad repeat count '" + std::string(suffix) + "' (1 to " +
                  std::to_string(kMaxScriptRepeat) + ")");
    }
    return true;
  }

  bool emit(const std::vector<ScriptStep>& steps, int count) {
    // Checked before anything is reserved or added, so a token that would pass the limit adds none
    // of its steps. "ab"*2 counts as 2 * 2 = 4.
    if (out_.size() + steps.size() * size_t(count) > kMaxScriptSteps) {
      return fail("the script holds more than " + std::to_string(kMaxScriptSteps) + " keys");
    }
    out_.reserve(out_.size() + steps.size() * size_t(count));
    if (steps.size() == 1) {
      out_.insert(out_.end(), size_t(count), steps[0]);  // a long run of Waits at once
    } else {
      // Repeats the text as a whole: "ab"*2 types a, b, a, b.
      for (int i = 0; i < count; ++i) out_.insert(out_.end(), steps.begin(), steps.end());
    }
    return true;
  }

  ScriptStep step(Kind kind, uint16_t value) const { return ScriptStep{kind, value, line_}; }

  // "text" with an optional repeat count.
  bool quoted() {
    ++pos_;  // the opening quote
    std::string text;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') return fail("quoted text is not closed");
      const char c = text_[pos_++];
      if (c == kQuote) break;
      if (c == kEscape) {
        if (pos_ >= text_.size() || (text_[pos_] != kQuote && text_[pos_] != kEscape)) {
          return fail("in quoted text only \\\" and \\\\ are escapes");
        }
        text.push_back(text_[pos_++]);
      } else {
        text.push_back(c);
      }
    }
    const size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != kComment) ++pos_;
    // What touches the closing quote, up to a blank or a comment: empty, or a repeat count such as
    // "*2". Anything else, as in "ab"c, is an error.
    std::string_view suffix = text_.substr(start, pos_ - start);
    if (!suffix.empty() && suffix[0] != kRepeatMark) {
      return fail("a blank must follow quoted text, not '" + std::string(suffix) + "'");
    }
    int count;
    if (!repeat_count(suffix, count)) return false;
    std::vector<ScriptStep> steps;
    std::string_view rest = text;
    while (!rest.empty()) {
      char32_t ch;
      const int n = decode_utf8(rest, ch);
      if (n <= 0) return fail("quoted text is not UTF-8");
      // The range test comes before the cast to a byte, which would otherwise cut U+0141 down to
      // 41h, an 'A'. Control characters such as a tab have no key in char_key() and end in the
      // error below.
      if (auto k = ch < 0x80 ? keys::char_key(uint8_t(ch)) : std::nullopt) {
        steps.push_back(step(Kind::kKey, *k));
      } else if (auto c437 = ch >= 0x80 ? unicode_to_cp437(ch) : std::nullopt) {
        steps.push_back(step(Kind::kKey, keys::keypad_char(*c437)));
      } else {
        return fail(
            "quoted text holds a character no key types (use key names for "
            "Tab, Enter and the like)");
      }
      rest.remove_prefix(size_t(n));
    }
    return emit(steps, count);
  }

  // A key name, a single character or a command, with an optional repeat count.
  bool bare() {
    const size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != kComment) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    std::string_view base = token, suffix;
    // The last '*' starts the count unless it is the token's first character. So "*" alone types a
    // star, and "**3" types three.
    if (const size_t star = token.rfind(kRepeatMark); star != std::string_view::npos && star > 0) {
      base = token.substr(0, star);
      suffix = token.substr(star);
    }
    int count;
    if (!repeat_count(suffix, count)) return false;
    auto s = meaning(base);
    if (!s) return false;
    return emit({*s}, count);
  }

  // Commands come first, then key names, then single characters. The last step uses base rather
  // than the lowered name, so "Y" and "y" stay different keys.
  std::optional<ScriptStep> meaning(std::string_view base) {
    const std::string name = lower(base);
    if (name == "wait") return step(Kind::kWait, 0);
    if (name == "printerready") return step(Kind::kPrinterReady, 0);
    if (name == "capslock") return step(Kind::kLock, shift::kCapsLock);
    if (name == "numlock") return step(Kind::kLock, shift::kNumLock);
    if (name == "scrolllock") return step(Kind::kLock, shift::kScrollLock);
    // key_by_name() knows this name too, as code 0000h; matching it here makes it a break step
    // instead of a plain key.
    if (name == "ctrl-break") return step(Kind::kCtrlBreak, 0);
    if (name == kDiskChange) return step(Kind::kDiskChange, 0);
    // The extra two characters are the colon and one letter. The name is already lowered, so
    // "DiskChange:a" and "DiskChange:A" both store 'A'.
    if (name.size() == kDiskChange.size() + 2 && name.starts_with(kDiskChange) &&
        name[kDiskChange.size()] == ':') {
      const char d = name.back();
      if (d >= 'a' && d <= 'z') return step(Kind::kDiskChange, uint16_t(d - 'a' + 'A'));
      fail("DiskChange wants a drive letter, not '" + std::string(base) + "'");
      return std::nullopt;
    }
    if (auto k = keys::key_by_name(base)) return step(Kind::kKey, *k);
    if (base.size() == 1) {
      if (auto k = keys::char_key(uint8_t(base[0]))) return step(Kind::kKey, *k);
    }
    fail("unknown key name '" + std::string(base) + "'");
    return std::nullopt;
  }

  std::string_view text_;
  std::vector<ScriptStep>& out_;
  size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
};

}  // namespace

bool parse_key_script(std::string_view text, std::vector<ScriptStep>& out, std::string& error) {
  // Emptied first because emit() measures the step limit against the size of this vector.
  out.clear();
  Parser p(text, out);
  return p.run(error);
}

}  // namespace pc

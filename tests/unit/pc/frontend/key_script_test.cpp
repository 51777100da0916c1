// Key scripts: tokens to keys and commands, and clear errors for bad tokens.
#include "pc/frontend/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/keyboard.h"

namespace {

using pc::ScriptStep;
using Kind = ScriptStep::Kind;

// Parses small scripts and compares the steps or the error text. Step keeps the kind and value of
// a parsed step and leaves out its line, so the tables of expected steps need no line numbers; a
// separate test checks those. Good scripts in the main table go through one helper that fails the
// test when parsing does, while the tests for refused scripts call the parser directly because
// they want the error.
struct Step {
  Kind kind;
  uint16_t value;
  friend bool operator==(const Step&, const Step&) = default;
};

std::vector<Step> parse(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return.
  EXPECT_TRUE(pc::parse_key_script(text, steps, error)) << text << ": " << error;
  std::vector<Step> out;
  for (const ScriptStep& s : steps) out.push_back({s.kind, s.value});
  return out;
}

Step key(uint16_t code) {
  return {Kind::kKey, code};
}

TEST(KeyScript, tokens_become_keys_and_commands) {
  struct Case {
    std::string script;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"F10 Shift-F8 Alt-F9 Ctrl-F1", {key(0x4400), key(0x5B00), key(0x7000), key(0x5E00)}},
      {"Enter Esc Down Ctrl-R Alt-X Alt-1",
       {key(0x1C0D), key(0x011B), key(0x5000), key(0x1312), key(0x2D00), key(0x7800)}},
      {"Backspace Ctrl-Backspace Tab Space", {key(0x0E08), key(0x0E7F), key(0x0F09), key(0x3920)}},
      {"\"aB 1\"", {key(0x1E61), key(0x3042), key(0x3920), key(0x0231)}},
      {R"("say \"hi\" \\")",
       {key(0x1F73), key(0x1E61), key(0x1579), key(0x3920), key(0x2822), key(0x2368), key(0x1769),
        key(0x2822), key(0x3920), key(0x2B5C)}},
      {"\"é\"", {key(0x0082)}},  // beyond ASCII: typed by its code
      {"Down*3", {key(0x5000), key(0x5000), key(0x5000)}},
      {"\"ab\"*2", {key(0x1E61), key(0x3062), key(0x1E61), key(0x3062)}},
      {"Y n *", {key(0x1559), key(0x316E), key(0x092A)}},
      {"**2", {key(0x092A), key(0x092A)}},
      {"Ctrl-Break", {{Kind::kCtrlBreak, 0}}},
      {"DiskChange DiskChange:b", {{Kind::kDiskChange, 0}, {Kind::kDiskChange, 'B'}}},
      {"CapsLock NumLock ScrollLock",
       {{Kind::kLock, pc::shift::kCapsLock},
        {Kind::kLock, pc::shift::kNumLock},
        {Kind::kLock, pc::shift::kScrollLock}}},
      {"Wait*2 wait", {{Kind::kWait, 0}, {Kind::kWait, 0}, {Kind::kWait, 0}}},
      {"PrinterReady", {{Kind::kPrinterReady, 0}}},
      {"# a comment\n  enter # another\n\"#\" # and \"one\"", {key(0x1C0D), key(0x0423)}},
      {"F1#no blank needed", {key(0x3B00)}},
      {"", {}},
  };
  // A repeat covers the whole token: "ab"*2 types a b a b. A star by itself is the star key, so
  // **2 is that key twice. A # starts a comment outside quotes and is a key inside them.
  for (const Case& c : cases) EXPECT_EQ(parse(c.script), c.steps) << c.script;
}

TEST(KeyScript, steps_know_their_line) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("F1\n\n# x\n  \"ab\"  Enter\n", steps, error));
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].line, 1);
  EXPECT_EQ(steps[1].line, 4);
  EXPECT_EQ(steps[3].line, 4);
}

TEST(KeyScript, bad_tokens_are_refused_with_their_line) {
  struct Case {
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {"F1\nDwn", "line 2: unknown key name 'Dwn'"},
      {"Enter\n\n\"open", "line 3: quoted text is not closed"},
      {"\"two\nlines\"", "line 1: quoted text is not closed"},
      {"\"a\\n\"", "line 1: in quoted text only \\\" and \\\\ are escapes"},
      {"\"ab\"x", "line 1: a blank must follow quoted text, not 'x'"},
      {"Down*0", "line 1: bad repeat count '*0' (1 to 100000)"},
      {"Down*x", "line 1: bad repeat count '*x' (1 to 100000)"},
      {"Down*", "line 1: bad repeat count '*' (1 to 100000)"},
      {"Down*100001", "line 1: bad repeat count '*100001' (1 to 100000)"},
      {"DiskChange:1", "line 1: DiskChange wants a drive letter, not 'DiskChange:1'"},
      {"\"\t\"",
       "line 1: quoted text holds a character no key types (use key names for Tab, "
       "Enter and the like)"},
      {"\"\xFF\"", "line 1: quoted text is not UTF-8"},
      {"\"\u20AC\"",
       "line 1: quoted text holds a character no key types (use key names for "
       "Tab, Enter and the like)"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(c.script, steps, error)) << c.script;
    // The whole message is compared, so a change of wording in the parser has to be made in the
    // table too.
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(KeyScript, a_script_cannot_grow_without_bound) {
  std::vector<ScriptStep> steps;
  std::string error;
  // The repeat count is within its own limit, but 11 characters times 100000 would be 1,100,000
  // steps, and the total is limited as well.
  EXPECT_FALSE(pc::parse_key_script("\"abcdefghijk\"*100000", steps, error));
  EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

}  // namespace

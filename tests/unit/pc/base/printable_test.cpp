#include "pc/base/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesControlsAndBrokenUtf8KeepsTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain C:\\TARVO a.txt", "plain C:\\TARVO a.txt"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"tab\tnl\ndel\x7f", "tab\\x09nl\\x0adel\\x7f"},
      {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},  // é and a line-drawing glyph
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // C1 CSI in UTF-8
      {"\x9b"
       "31m",
       "\\x9b31m"},                         // C1 CSI as one byte
      {"\xc3", "\\xc3"},                    // cut sequence
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(pc::printable(c.in), c.out) << c.in;
}

}  // namespace

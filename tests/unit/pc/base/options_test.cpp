// The table of machine options: the parser, --help, a child's arguments and the manual page all
// come from it.
#include "pc/base/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace {

// Runs the parser on args as a command line. The program name goes in before any pointer is taken,
// since inserting can move the strings and leave earlier pointers stale. The pointers lead into
// this function's own copy of args and die with it, so nothing in o may point there. No null
// pointer closes argv: the count alone says where it ends.
bool parse(std::vector<std::string> args, pc::Options& o, std::string& error) {
  args.insert(args.begin(), "tvn");
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  return pc::parse_options(int(argv.size()), argv.data(), o, error);
}

// A round trip: a full command line becomes parent, child_arguments turns that back into
// arguments, and parsing those gives child. Comparing the two structures leaves the spelling of
// the arguments free.
TEST(OptionTable, AChildGetsTheDrivesFaultsDosDiskettesPrinterAndClockAndNothingElse) {
  const test::TempDir scratch;
  const std::string& dir = scratch.path();
  const std::string one = dir + "/one.img", two = dir + "/two.img";
  std::ofstream(one) << "x";
  std::ofstream(two) << "x";
  pc::Options parent;
  std::string error;
  // Both spellings of a value are used, as the next argument and after "=". The drive letter may
  // be lower case, and a comma parts the two images of drive A. "/B" is no machine option, so it
  // starts the program's arguments.
  ASSERT_TRUE(parse({"--drive",
                     "C=" + dir,
                     "--drive=a=" + one + "," + two,
                     "--fault",
                     "A:badsector=3-9",
                     "--fault",
                     "lpt1:paper=100",
                     "--fault",
                     "A:readonly",
                     "--fault",
                     "A:kill=5",
                     "--dos",
                     "3.3",
                     "--clock",
                     "1988-03-05 12:34:56",
                     "--floppies",
                     "1",
                     "--printer",
                     "|lp",
                     "--mono",
                     "--video-mode",
                     "7",
                     "--memory",
                     "256",
                     "--start",
                     "C:\\",
                     "--keys",
                     "-",
                     "--dump",
                     "d",
                     "--dump-attrs",
                     "a",
                     "--tones",
                     "t",
                     "/B"},
                    parent, error))
      << error;
  std::vector<std::string> args = pc::child_arguments(parent);
  pc::Options child;
  ASSERT_TRUE(parse(args, child, error)) << error;

  // The drives keep the order of the command line, C before A. The size is asserted because the
  // lines below index into the list.
  ASSERT_EQ(child.drives.size(), 2u);
  EXPECT_EQ(child.drives[0].letter, 'C');
  EXPECT_EQ(child.drives[0].paths, std::vector<std::string>{dir});
  EXPECT_EQ(child.drives[1].letter, 'A');
  EXPECT_EQ(child.drives[1].paths, (std::vector<std::string>{one, two}));
  // All but the kill at a write, which is the parent's own.
  ASSERT_EQ(child.faults.size(), 3u);
  // One index serves both lists only because the dropped kill fault is the parent's last; a
  // dropped fault in the middle would shift those after it.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(child.faults[i].target, parent.faults[i].target);
    EXPECT_EQ(child.faults[i].kind, parent.faults[i].kind);
    EXPECT_EQ(child.faults[i].first, parent.faults[i].first);
    EXPECT_EQ(child.faults[i].last, parent.faults[i].last);
  }
  EXPECT_EQ(child.faults[1].first, 100u);  // LPT1:paper=100 keeps its count
  EXPECT_EQ(child.dos_major, 3);
  // "3.3" means 3.30: the minor number counts hundredths, so a single digit 3 is stored as 30.
  EXPECT_EQ(child.dos_minor, 30);
  EXPECT_EQ(child.clock, parent.clock);
  EXPECT_EQ(child.floppies, 1);
  EXPECT_EQ(child.printer, "|lp");
  // What the child shares with its parent (screen, memory, key script) or does not take.
  EXPECT_FALSE(child.mono);
  EXPECT_FALSE(child.video_mode);
  // 640 is what stands when no --memory is passed on; the parent had 256.
  EXPECT_EQ(child.memory_kb, 640);
  EXPECT_FALSE(child.start || child.keys || child.dump || child.dump_attrs || child.tones);
  EXPECT_TRUE(child.program_args.empty());
  // The parent did take "/B", so the child's empty list comes from child_arguments leaving it out.
  EXPECT_EQ(parent.program_args, std::vector<std::string>{"/B"});
}

TEST(OptionTable, ShortOptionsAndWhereTheProgramsArgumentsStart) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::vector<std::string> program_args;
  };
  // The first argument that is not a machine option ends the parsing, and it and all after it go
  // to the program, even "-h". An unknown "-x" is therefore no error. "--" ends the parsing too
  // but is itself dropped. A "-h" does not stop it: "/B" after it is still collected.
  const Case cases[] = {
      {{"-h"}, true, false, {}},
      {{"-V"}, false, true, {}},
      {{"--mono", "-h", "/B"}, true, false, {"/B"}},
      {{"/?"}, false, false, {"/?"}},  // the program's own
      {{"-x", "-h"}, false, false, {"-x", "-h"}},
      {{"--", "-h", "--help"}, false, false, {"-h", "--help"}},
      {{"/B", "-h"}, false, false, {"/B", "-h"}},
  };
  for (const Case& c : cases) {
    pc::Options o;
    std::string error;
    ASSERT_TRUE(parse(c.args, o, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.help, c.help) << c.args[0];
    EXPECT_EQ(o.version, c.version) << c.args[0];
    EXPECT_EQ(o.program_args, c.program_args) << c.args[0];
  }
  pc::Options o;
  std::string error;
  EXPECT_FALSE(parse({"--help=yes"}, o, error));
  EXPECT_EQ(error, "--help takes no value");
  EXPECT_FALSE(parse({"--dump"}, o, error));
  EXPECT_EQ(error, "--dump needs a value");
}

TEST(OptionTable, HelpListsEveryOptionWithinTheWidthOfATerminal) {
  const std::string help = pc::options_help();
  for (const pc::MachineOption& m : pc::machine_options()) {
    // The space after the name keeps "--dump" from being found in "--dump-attrs".
    EXPECT_NE(help.find("--" + std::string(m.name) + " "), std::string::npos) << m.name;
    if (m.short_name) {
      EXPECT_NE(help.find(std::string("  -") + m.short_name + ", --" + std::string(m.name)),
                std::string::npos)
          << m.name;
    }
  }
  std::istringstream lines(help);
  // 79 leaves the last column of an 80-column terminal free.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// "dump-attrs" as the manual page writes it: dump\-attrs (and a backslash as \e).
std::string roff_name(std::string_view name) {
  std::string s;
  for (char c : name) {
    // Every branch makes a std::string, because a literal and a single character have no common
    // type for the conditional.
    s += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
  }
  return s;
}

// The part of a file from the heading given up to the next heading of its kind ("" when the
// file or the heading is missing).
std::string section_of(const char* path, const std::string& heading, const std::string& next) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const size_t from = all.find(heading);
  EXPECT_NE(from, std::string::npos) << heading;
  if (from == std::string::npos) return "";
  // The search starts behind the heading because the README's heading itself begins with "\n## "
  // and would match at once, giving an empty section. With no further heading, find returns npos
  // and the huge count makes substr run to the end of the file.
  return all.substr(from, all.find(next, from + heading.size()) - from);
}

TEST(OptionTable, TheManualPageListsEveryOption) {
  const std::string section = section_of(TVN_MAN_PAGE, ".SH MACHINE OPTIONS\n", "\n.SH ");
  for (const pc::MachineOption& m : pc::machine_options()) {
    // The closing \fR pins the whole name: "dump" must appear as \fB\-\-dump\fR, which
    // \fB\-\-dump\-attrs\fR does not satisfy.
    EXPECT_NE(section.find("\\fB\\-\\-" + roff_name(m.name) + "\\fR"), std::string::npos) << m.name;
    for (const pc::OptionForm& f : m.forms) {
      if (!f.value.empty()) {
        EXPECT_NE(section.find("\\fI" + roff_name(f.value)), std::string::npos) << f.value;
      }
    }
    if (m.short_name) {
      EXPECT_NE(section.find(std::string("\\fB\\-") + m.short_name + "\\fR"), std::string::npos)
          << m.name;
    }
  }
}

// The README's table of machine options is written by hand: it must not miss one either.
TEST(OptionTable, TheReadmeListsEveryOption) {
  const std::string section = section_of(TVN_README, "\n## Machine options\n", "\n## ");
  for (const pc::MachineOption& m : pc::machine_options()) {
    // The backquote is not closed here, so an entry that goes on with a value inside the quotes
    // matches too. The short form below must stand alone in its quotes.
    EXPECT_NE(section.find("`--" + std::string(m.name)), std::string::npos) << m.name;
    if (m.short_name) {
      EXPECT_NE(section.find(std::string("`-") + m.short_name + "`"), std::string::npos) << m.name;
    }
  }
}

}  // namespace

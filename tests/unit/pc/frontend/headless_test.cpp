// The headless front end on a real machine: keys from a script, virtual time, the dumps.
#include "pc/frontend/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pc/base/cp437.h"
#include "pc/frontend/make_front_end.h"
#include "pc/machine.h"

namespace {

using pc::HeadlessFrontEnd;

// Each keyboard test turns script text into steps, hands them to a front end owned by a machine,
// and reads keys back through that machine, so parsing, delivery and the clock are checked
// together. A run that ends by exception becomes a negative number, which lets one comparison
// check either a key or an exit. The later tests do without the fixture: they write dumps to
// temporary files, refuse bad script files, and pass a script to a second front end through a
// descriptor.
class HeadlessTest : public ::testing::Test {
 protected:
  void run_script(const std::string& script) {
    std::vector<pc::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(pc::parse_key_script(script, steps, error)) << error;
    pc::Options o;
    o.keys = "script";
    auto fe = std::make_unique<HeadlessFrontEnd>(std::move(steps), std::nullopt, std::nullopt);
    // The machine takes ownership on the next line, so the raw pointer is kept first; it is valid
    // only while m lives.
    front = fe.get();
    m = std::make_unique<pc::Machine>(o, std::move(fe));
    front->start(*m);
  }
  uint32_t ticks() { return m->timer().ticks(); }
  int read_or_exit() {
    try {
      return m->read_key();
    } catch (const pc::ProgramExit& e) {
      // Key codes come back as non-negative numbers, so a negated exit code cannot be mistaken for
      // one; exit code 0 would look like the 0x0000 of Ctrl-Break.
      return -e.code;
    }
  }
  std::unique_ptr<pc::Machine> m;
  HeadlessFrontEnd* front = nullptr;
};

TEST_F(HeadlessTest, keys_come_in_order_and_a_dry_script_ends_the_run) {
  run_script("F1 \"a\" Enter");
  // The high byte is the scan code, the low byte the character: 0x1E61 is scan code 1Eh with 'a'
  // (61h), while F1 has no character.
  EXPECT_EQ(read_or_exit(), 0x3B00);
  EXPECT_EQ(read_or_exit(), 0x1E61);
  EXPECT_EQ(read_or_exit(), 0x1C0D);
  EXPECT_EQ(read_or_exit(), -pc::kExitScriptDry);
}

TEST_F(HeadlessTest, discarding_waiting_keys_does_not_eat_the_script) {
  run_script("\"abc\"");
  EXPECT_EQ(read_or_exit(), 'a' | 0x1E00);
  uint16_t code;
  int discarded = 0;
  // Right after 'a' is taken the next script key is still held back, so a program that flushes its
  // keyboard here does not lose 'b'.
  while (m->key_waiting(code)) {  // flush keyboard
    m->read_key();
    ++discarded;
  }
  EXPECT_EQ(discarded, 0);
  EXPECT_EQ(read_or_exit(), 'b' | 0x3000);
  EXPECT_EQ(read_or_exit(), 'c' | 0x2E00);
}

TEST_F(HeadlessTest, a_polling_loop_sees_time_pass_and_gets_its_key) {
  run_script("F1 F2 Wait*10 F3");
  EXPECT_EQ(read_or_exit(), 0x3B00);
  uint16_t code;
  int polls = 0;
  const uint32_t before = ticks();
  while (!m->key_waiting(code)) ++polls;
  EXPECT_EQ(polls, 1);  // available two ticks after the last one was taken
  EXPECT_EQ(code, 0x3C00);
  EXPECT_GE(ticks() - before, 2u);
  // key_waiting reports the code without taking it, so F2 must be read before the polls for F3 can
  // begin.
  EXPECT_EQ(m->read_key(), 0x3C00);
  polls = 0;
  while (!m->key_waiting(code)) ++polls;
  EXPECT_EQ(code, 0x3D00);
  EXPECT_GE(polls, 10);  // each Wait is a tick more
  EXPECT_LE(polls, 13);
}

TEST_F(HeadlessTest, waiting_for_a_key_moves_the_clock_on) {
  run_script("Wait*36 F1");
  const uint32_t before = ticks();
  EXPECT_EQ(read_or_exit(), 0x3B00);
  // Nothing polls here: the 36 Wait steps have to pass in virtual time inside the one blocking
  // read.
  EXPECT_GE(ticks() - before, 36u);
  EXPECT_LE(ticks() - before, 38u);
}

TEST_F(HeadlessTest, polling_a_dry_script_reports_that_no_key_will_come) {
  run_script("F1");
  EXPECT_EQ(read_or_exit(), 0x3B00);
  bool more = true;
  // The end need not show at the first poll; the loop stops at the first false, within ten tries.
  for (int i = 0; i < 10 && more; ++i) more = front->collect_input(*m, false, 0);
  EXPECT_FALSE(more);
}

// The lock keys only flip their flags and give no code to read, so CapsLock pressed twice ends up
// off. Ins does both: it sets a flag and reads as 5200h.
TEST_F(HeadlessTest, locks_insert_and_break) {
  run_script("CapsLock NumLock CapsLock Ins Ctrl-Break ScrollLock F1");
  EXPECT_EQ(read_or_exit(), 0x5200);
  EXPECT_EQ(m->shift_flags(), pc::shift::kNumLock | pc::shift::kInsert);
  EXPECT_EQ(read_or_exit(), 0x0000);
  EXPECT_EQ(read_or_exit(), 0x3B00);
  EXPECT_EQ(m->shift_flags(), pc::shift::kNumLock | pc::shift::kInsert | pc::shift::kScrollLock);
}

class TempFile {
 public:
  TempFile() {
    // mkstemp writes the final name over the X's, so this must be a writable array, copied to path
    // afterwards.
    char name[] = "/tmp/headless_test_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempFile() { unlink(path.c_str()); }
  std::string read() const {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string path;
};

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10: '╔' is E2 95 94
// and counts once. A line of 80 cells can thus be longer than 80 bytes.
size_t code_points(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

TEST(HeadlessDump, dumps_hold_25_lines_of_80_cells) {
  TempFile text, attrs;
  pc::Options o;
  o.keys = "script";
  auto fe =
      std::make_unique<HeadlessFrontEnd>(std::vector<pc::ScriptStep>{}, text.path, attrs.path);
  HeadlessFrontEnd* front = fe.get();
  pc::Machine m(o, std::move(fe));
  uint8_t* cells = m.memory().at(m.video().segment(), 0);
  cells[0] = 0xC9;  // ╔
  cells[1] = 0x1F;
  cells[2] = 0x00;  // shows as a blank
  cells[3] = 0xAB;
  // The character of the last cell: 24 * 160 + 79 * 2 = 3998.
  cells[3998] = 'Z';
  // Dumps left by an earlier run, longer than the new ones, are replaced whole.
  for (const std::string& path : {text.path, attrs.path})
    std::ofstream(path, std::ios::binary) << std::string(20000, 'x') << '\n';
  front->finish(m.video().view(), 0);

  std::istringstream t(text.read());
  std::string line;
  int lines = 0;
  while (std::getline(t, line)) {
    EXPECT_EQ(code_points(line), 80u) << "line " << lines;
    if (lines == 0) {
      EXPECT_EQ(line.substr(0, 4), "╔ ");
    }
    if (lines == 24) {
      EXPECT_EQ(line.substr(line.size() - 1), "Z");
    }
    ++lines;
  }
  EXPECT_EQ(lines, 25);

  const std::string a = attrs.read();
  // Two hex digits for each of 80 attributes and a newline make 161 bytes a line.
  EXPECT_EQ(a.size(), 25u * 161u);
  EXPECT_EQ(a.substr(0, 6), "1FAB07");
  EXPECT_EQ(a[160], '\n');
}

TEST(HeadlessFactory, a_bad_script_is_refused_with_its_line) {
  TempFile script;
  {
    std::ofstream f(script.path);
    f << "F1\nEnter Dwn\n";
  }
  pc::Options o;
  o.keys = script.path;
  std::string error;
  EXPECT_EQ(pc::make_front_end(o, error), nullptr);
  EXPECT_EQ(error, "key script " + script.path + ", line 2: unknown key name 'Dwn'");
}

// What a child started with the screen lent gets of the script: every kind of step.
TEST(HeadlessLending, a_lent_script_carries_every_kind_of_step_to_the_child) {
  std::vector<pc::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("PrinterReady Wait \"A\"", steps, error)) << error;
  HeadlessFrontEnd parent(std::move(steps), std::nullopt, std::nullopt);
  int fd = -1;
  ASSERT_TRUE(parent.lend_screen(fd));
  auto child = HeadlessFrontEnd::from_lent_script(fd);
  ASSERT_NE(child, nullptr);
  pc::Options o;
  o.keys = "script";
  HeadlessFrontEnd* front = child.get();
  pc::Machine m(o, std::move(child));
  front->start(m);
  // Reaching 'A' means the two steps before it were read back and passed. The mask drops the scan
  // code.
  EXPECT_EQ(m.read_key() & 0xFF, 'A');
}

TEST(HeadlessFactory, an_unreadable_script_is_refused) {
  pc::Options o;
  std::string error;
  o.keys = "/nonexistent/keys";
  EXPECT_EQ(pc::make_front_end(o, error), nullptr);
  EXPECT_EQ(error, "--keys: cannot read /nonexistent/keys: No such file or directory");
  // On Linux a directory can be opened for reading and only the read fails, unlike the missing
  // file above.
  o.keys = "/tmp";
  EXPECT_EQ(pc::make_front_end(o, error), nullptr);
  EXPECT_NE(error.find("cannot read /tmp"), std::string::npos) << error;
}

}  // namespace

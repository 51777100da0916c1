// The machine's core: memory blocks, the process start, the BIOS key buffer, the clock and the
// options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pc/base/dos_time.h"
#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"

namespace {

std::unique_ptr<pc::Machine> machine_with(pc::Options o = {}) {
  return std::make_unique<pc::Machine>(o, std::make_unique<pc::NullFrontEnd>());
}

TEST(MemoryBlocks, AllocateFreeResizeAsDosDoes) {
  pc::Options o;
  o.memory_kb = 128;  // segments 0900h to 2000h
  auto m = machine_with(o);
  pc::Dos& dos = m->dos();
  uint16_t a = 0, b = 0, largest = 0;
  ASSERT_EQ(dos.allocate(0x100, a, largest), 0);
  ASSERT_EQ(dos.allocate(0x100, b, largest), 0);
  EXPECT_EQ(b, a + 0x101);  // one header paragraph between blocks

  // Asking for everything fails with error 8 and tells the largest block.
  uint16_t none = 0;
  EXPECT_EQ(dos.allocate(0xFFFF, none, largest), pc::err::kNotEnoughMemory);
  EXPECT_EQ(largest, 0x2000 - 0x0900 - 1 - 2 * 0x101);

  // A freed block is reused, and free neighbours join.
  EXPECT_EQ(dos.free(a), 0);
  EXPECT_EQ(dos.free(b), 0);
  uint16_t c = 0;
  ASSERT_EQ(dos.allocate(0x150, c, largest), 0);
  EXPECT_EQ(c, a);

  // Growing into the free space after a block, and failing beyond it (the block keeps its size).
  EXPECT_EQ(dos.resize(c, 0x300, largest), 0);
  EXPECT_EQ(dos.resize(c, 0xFFFF, largest), pc::err::kNotEnoughMemory);
  EXPECT_EQ(largest, 0x2000 - 0x0900 - 1);  // the whole arena after its one header
  uint16_t d = 0;
  EXPECT_EQ(dos.allocate(0x10, d, largest), 0);
  EXPECT_EQ(d, c + 0x301);

  // Not a block: error 9.
  EXPECT_EQ(dos.free(0x1234), pc::err::kInvalidBlock);
  EXPECT_EQ(dos.resize(0x1234, 1, largest), pc::err::kInvalidBlock);
}

TEST(ProcessStart, PspTailAndEnvironment) {
  auto m = machine_with();
  std::vector<std::string> args = {"/B", "/NCD"};
  ASSERT_TRUE(m->create_process({"TEST.EXE", 0x100, 0x200}, args));
  pc::Memory& mem = m->memory();
  const uint16_t psp = m->psp_segment();
  EXPECT_EQ(mem.read8(psp, 0), 0xCD);
  EXPECT_EQ(mem.read8(psp, 1), 0x20);
  EXPECT_EQ(mem.read16(psp, 2), 640 * 64);  // the program has all the memory there is
  EXPECT_EQ(m->data_segment(), psp + 0x10 + 0x100);
  EXPECT_EQ(mem.read8(psp, 0x80), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.at(psp, 0x81)), 8), "/B /NCD\r");
  EXPECT_EQ(m->dos().dta(), (pc::FarPtr{psp, 0x80}));

  // The environment names COMSPEC and ends with two NULs.
  const uint16_t env = mem.read16(psp, 0x2C);
  const char* e = reinterpret_cast<const char*>(mem.at(env, 0));
  EXPECT_EQ(std::strncmp(e, "COMSPEC=", 8), 0);
  size_t i = 0;
  while (!(e[i] == 0 && e[i + 1] == 0)) ++i;
  EXPECT_LT(i, 0x8000u);
}

TEST(ProcessStart, TailIsCutAt126Characters) {
  auto m = machine_with();
  ASSERT_TRUE(m->create_process({"TEST.EXE", 0x100, 0x200}, {std::string(200, 'x')}));
  pc::Memory& mem = m->memory();
  EXPECT_EQ(mem.read8(m->psp_segment(), 0x80), 126);
  EXPECT_EQ(mem.read8(m->psp_segment(), 0x81 + 126), 0x0D);
}

TEST(ProcessStart, RefusedWhenTheImageDoesNotFit) {
  pc::Options o;
  o.memory_kb = 64;
  auto m = machine_with(o);
  EXPECT_FALSE(m->create_process({"BIG.EXE", 0x1000, 0x1000}, {}));
}

TEST(KeyBuffer, HoldsFifteenKeysInOrder) {
  auto m = machine_with();
  pc::Keyboard& k = m->keyboard();
  for (uint16_t i = 0; i < 15; ++i) EXPECT_TRUE(k.push(uint16_t(0x1E61 + i)));
  EXPECT_FALSE(k.push(0x3B00));  // full: a PC beeps and drops the key
  uint16_t code = 0;
  for (uint16_t i = 0; i < 15; ++i) {
    ASSERT_TRUE(k.pop(code));
    EXPECT_EQ(code, 0x1E61 + i);
  }
  EXPECT_FALSE(k.pop(code));
}

TEST(KeyBuffer, ReadingFromADryScriptEndsTheRun) {
  auto m = machine_with();
  try {
    m->read_key();
    FAIL() << "read_key returned without a key";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.code, pc::kExitScriptDry);
  }
}

TEST(Clock, DosDatesAndTheirLimits) {
  struct Case {
    const char* when;
    int64_t seconds;
    uint16_t date, time;
  };
  const int64_t day = 86400;
  const Case cases[] = {
      {"1980-01-01 00:00:00", 3652 * day, 0x0021, 0x0000},
      {"1988-01-05 13:05:08", 6578 * day + 13 * 3600 + 5 * 60 + 8,
       uint16_t((8 << 9) | (1 << 5) | 5), uint16_t((13 << 11) | (5 << 5) | 4)},
      {"before 1980", 0, 0x0021, 0x0000},
      {"after 2107", 5000000000LL, uint16_t((127 << 9) | (12 << 5) | 31),
       uint16_t((23 << 11) | (59 << 5) | 29)},
  };
  for (const Case& c : cases) {
    uint16_t d = 0, t = 0;
    pc::local_to_dos(c.seconds, d, t);
    EXPECT_EQ(d, c.date) << c.when;
    EXPECT_EQ(t, c.time) << c.when;
  }
  const pc::DosDateTime sat = pc::split_local(6638 * day);  // 5 March 1988
  EXPECT_EQ(sat.year, 1988);
  EXPECT_EQ(sat.month, 3);
  EXPECT_EQ(sat.day, 5);
  EXPECT_EQ(sat.weekday, 6);
}

// A host time asked for again after tzset() read another zone gets that zone's local time, also
// where the same time was just asked for in the zone before.
TEST(Clock, ATimeAskedAgainAfterTheZoneChangedIsInTheNewZone) {
  const char* const before = getenv("TZ");
  const std::string kept = before ? before : "";
  const time_t t = 1797964862;  // 22 December 2026, 18:41:02 UTC
  const struct {
    const char* zone;
    int64_t offset;
  } zones[] = {{"UTC", 0}, {"Europe/Berlin", 3600}, {"UTC", 0}, {"America/New_York", -5 * 3600}};
  for (const auto& z : zones) {
    setenv("TZ", z.zone, 1);
    tzset();
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(pc::host_local_seconds(t), int64_t(t) + z.offset) << z.zone << again;
      EXPECT_EQ(pc::host_time_from_local(int64_t(t) + z.offset), t) << z.zone << again;
    }
  }
  if (before) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Local times of a zone with summer time turn into host times as the C library's own conversion
// turns them, on either side of the changes of offset.
TEST(Clock, LocalTimesBecomeHostTimesInTheHostsZone) {
  const char* const before = getenv("TZ");
  const std::string kept = before ? before : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    int year, month, day, hour, minute;
  };
  const Case cases[] = {
      {1988, 1, 5, 13, 5},   {1999, 7, 1, 0, 0},   {2026, 3, 29, 1, 59},   {2026, 3, 29, 3, 0},
      {2026, 10, 25, 1, 59}, {2026, 10, 25, 3, 0}, {2107, 12, 31, 23, 58},
  };
  for (const Case& c : cases) {
    tm fields{};
    fields.tm_year = c.year - 1900;
    fields.tm_mon = c.month - 1;
    fields.tm_mday = c.day;
    fields.tm_hour = c.hour;
    fields.tm_min = c.minute;
    fields.tm_isdst = -1;
    const time_t expected = mktime(&fields);
    const int64_t local = pc::days_from_civil(c.year, unsigned(c.month), unsigned(c.day)) * 86400 +
                          c.hour * 3600 + c.minute * 60;
    EXPECT_EQ(pc::host_time_from_local(local), expected)
        << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(pc::host_local_seconds(expected), local);
  }
  if (before) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Clock, VirtualTimeMovesOnlyWhenWaiting) {
  pc::Options o;
  o.keys = "-";
  o.clock = 6638LL * 86400 + 12 * 3600;  // 1988-03-05 12:00:00
  auto m = machine_with(o);
  EXPECT_EQ(m->timer().now().hour, 12);
  EXPECT_EQ(m->timer().now().second, 0);
  const uint32_t t0 = m->timer().ticks();
  m->wait_ms(2000);
  EXPECT_EQ(m->timer().now().second, 2);
  EXPECT_NEAR(double(m->timer().ticks() - t0), 36.4, 1.0);
}

TEST(Options, GoodAndBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* what;
  };
  const Case cases[] = {
      {{"--mono", "/B"}, true, ""},
      {{"--dos", "3.30", "--memory=256"}, true, ""},
      {{"--clock", "1988-03-05 12:00:00"}, true, ""},
      {{"--fault", "A:badsector=10-20"}, true, ""},
      {{"--fault", "C:kill=7"}, true, ""},
      {{"--fault", "C:kill=0"}, false, "--fault kill wants"},
      {{"--fault", "LPT1:paper", "--fault", "lpt1:offline=100"}, true, ""},
      {{"--fault", "LPT1:paper=x"}, false, "wants a count"},
      {{"--fault", "LPT1:readonly"}, false, "unknown fault"},
      {{"--bogus"}, false, "unknown option --bogus"},
      {{"--memory", "12"}, false, "--memory wants"},
      {{"--memory", "abc"}, false, "--memory wants"},
      {{"--dos", "x"}, false, "--dos wants"},
      {{"--clock", "1988-02-30 00:00:00"}, false, "--clock wants"},
      {{"--drive", "C=/no/such/dir"}, false, "does not exist"},
      {{"--drive", "C"}, false, "--drive wants"},
      {{"--fault", "A:melted"}, false, "unknown fault"},
      {{"--keys"}, false, "needs a value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv_s = {"tvn"};
    argv_s.insert(argv_s.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_s) argv.push_back(s.data());
    pc::Options o;
    std::string error;
    EXPECT_EQ(pc::parse_options(int(argv.size()), argv.data(), o, error), c.ok) << c.args[0];
    if (!c.ok) {
      EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
  }
  // The program's own arguments follow the machine's options.
  std::vector<std::string> argv_s = {"tvn", "--mono", "/B", "--mono"};
  std::vector<char*> argv;
  for (std::string& s : argv_s) argv.push_back(s.data());
  pc::Options o;
  std::string error;
  ASSERT_TRUE(pc::parse_options(4, argv.data(), o, error));
  EXPECT_TRUE(o.mono);
  EXPECT_EQ(o.program_args, (std::vector<std::string>{"/B", "--mono"}));
}

}  // namespace

namespace {

// Row r of the colour screen as its characters.
std::string row_text(pc::Machine& m, int r, int from, int n) {
  std::string s;
  for (int c = from; c < from + n; ++c)
    s += char(m.memory().read8(0xB800, uint16_t(r * 160 + c * 2)));
  return s;
}

TEST(VideoBios, ScrollsRectanglesUpAndDownAndClears) {
  struct Case {
    bool up;
    uint8_t lines;
    const char* rows;  // rows 0 to 3 of columns 0-1 after the scroll of rows 0-3
  };
  const Case cases[] = {
      {true, 1, "bbccdd  "},  {true, 3, "dd      "}, {false, 1, "  aabbcc"},
      {false, 2, "    aabb"}, {true, 0, "        "},  // 0 lines clears
      {false, 9, "        "},  // more lines than the rectangle has clears too
  };
  for (const Case& c : cases) {
    auto m = machine_with();
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 3; ++col)
        m->memory().write8(0xB800, uint16_t(r * 160 + col * 2), uint8_t('a' + r));
    if (c.up) {
      m->video().scroll_up(c.lines, 0x1F, 0, 0, 3, 1);
    } else {
      m->video().scroll_down(c.lines, 0x1F, 0, 0, 3, 1);
    }
    std::string got;
    for (int r = 0; r < 4; ++r) got += row_text(*m, r, 0, 2);
    EXPECT_EQ(got, c.rows) << (c.up ? "up " : "down ") << int(c.lines);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(row_text(*m, r, 2, 1), std::string(1, char('a' + r)));
  }
}

// A rectangle away from the left edge and reaching past the screen is clipped to it; the freed
// rows take the fill attribute, and no cell outside the rectangle changes.
TEST(VideoBios, ScrollsAClippedRectangleAndFillsWithTheAttribute) {
  for (const bool up : {true, false}) {
    auto m = machine_with();
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        m->memory().write8(0xB800, uint16_t(r * 160 + col * 2), uint8_t('A' + r));
        m->memory().write8(0xB800, uint16_t(r * 160 + col * 2 + 1), 0x11);
      }
    }
    if (up) {
      m->video().scroll_up(2, 0x4E, 20, 76, 40, 200);
    } else {
      m->video().scroll_down(2, 0x4E, 20, 76, 40, 200);
    }
    const char* expected = up ? "WXY  " : "  UVW";  // rows 20 to 24 of columns 76-79
    for (int r = 20; r < 25; ++r) {
      const char want = expected[r - 20];
      EXPECT_EQ(row_text(*m, r, 76, 4), std::string(4, want)) << (up ? "up" : "down") << r;
      EXPECT_EQ(row_text(*m, r, 75, 1), std::string(1, char('A' + r)));
      const uint8_t attribute = m->memory().read8(0xB800, uint16_t(r * 160 + 79 * 2 + 1));
      EXPECT_EQ(attribute, want == ' ' ? 0x4E : 0x11) << (up ? "up" : "down") << r;
    }
    EXPECT_EQ(row_text(*m, 19, 76, 4), "TTTT");
  }
}

TEST(VideoBios, TeletypeScrollsAtTheBottomAndRingsTheBell) {
  auto m = machine_with();
  m->video().set_cursor_position(0, 24, 79);
  m->video().teletype('x');  // the last cell: wraps and scrolls
  EXPECT_EQ(row_text(*m, 23, 79, 1), "x");
  uint8_t row = 0, col = 0;
  m->video().cursor_position(0, row, col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 0);
  m->video().teletype(0x07);
  EXPECT_TRUE(m->video().take_bell());
  EXPECT_EQ(m->video().view().teletype_scrolls, 1u);
}

}  // namespace

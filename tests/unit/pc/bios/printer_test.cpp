// LPT1 through interrupt 17h: the status bits of each state, appending to a file, a command on
// a pipe, faults and putting them right.
#include "pc/bios/printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_machine.h"

namespace {

namespace st = pc::printer_status;
using pc::Printer;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Printer, NothingAttachedReadsBusyAndTimesOut) {
  Printer p;
  EXPECT_EQ(p.status(), st::kOutOfPaper | st::kSelected);
  EXPECT_EQ(p.status() & st::kNotBusy, 0);
  EXPECT_EQ(p.print('A'), st::kOutOfPaper | st::kSelected | st::kTimeOut);
  EXPECT_EQ(p.printed(), 0u);
}

TEST(Printer, AppendsToAFileAndBuffersUntilAStatusRead) {
  test::TempDir dir;
  const std::string path = dir / "lpt1.txt";
  std::ofstream(path) << "before\n";
  Printer p(path);
  std::string error;
  ASSERT_TRUE(p.open(error)) << error;
  EXPECT_EQ(p.status(), st::kReady);
  for (char c : std::string("ab\r\n\f")) EXPECT_EQ(p.print(uint8_t(c)), st::kReady);
  EXPECT_EQ(read_file(path), "before\n");  // still in the device
  p.status();
  EXPECT_EQ(read_file(path), "before\nab\r\n\f");
  // Every byte value goes through unchanged, and the buffer fills and empties on its own.
  std::string all;
  for (int i = 0; i < 20000; ++i) all.push_back(char(i % 256));
  for (char c : all) p.print(uint8_t(c));
  p.flush();
  EXPECT_EQ(read_file(path), "before\nab\r\n\f" + all);
}

TEST(Printer, AFileThatCannotBeOpenedIsRefused) {
  Printer p("/nonexistent-dir/lpt1.txt");
  std::string error;
  EXPECT_FALSE(p.open(error));
  EXPECT_NE(error.find("/nonexistent-dir/lpt1.txt"), std::string::npos);
}

TEST(Printer, FaultsGiveTheirStatusUntilPutRight) {
  test::TempDir dir;
  const std::string path = dir / "out";
  struct Case {
    Printer::Fault fault;
    uint8_t status;
  };
  for (const Case& c : {Case{Printer::Fault::kPaper, uint8_t(st::kOutOfPaper | st::kSelected)},
                        Case{Printer::Fault::kOffline, uint8_t(st::kIoError)}}) {
    Printer p(path);
    std::string error;
    ASSERT_TRUE(p.open(error));
    p.set_fault(c.fault, 2);  // after two characters
    EXPECT_EQ(p.print('1'), st::kReady);
    EXPECT_EQ(p.print('2'), st::kReady);
    EXPECT_EQ(p.status(), c.status);
    EXPECT_EQ(p.print('3'), c.status);  // not taken
    EXPECT_EQ(p.status() & st::kNotBusy, 0);
    p.put_right();
    EXPECT_EQ(p.status(), st::kReady);
    EXPECT_EQ(p.print('3'), st::kReady);
    p.flush();
  }
  EXPECT_EQ(read_file(path), "123123");
}

TEST(Printer, PipesToACommandAndEndsItsInputAtTheEnd) {
  test::TempDir dir;
  const std::string out = dir / "piped";
  {
    Printer p("|tr a-z A-Z > '" + out + "'");
    std::string error;
    ASSERT_TRUE(p.open(error));
    for (char c : std::string("hello, printer\n")) p.print(uint8_t(c));
  }  // the device flushes, closes the pipe and waits for the command
  EXPECT_EQ(read_file(out), "HELLO, PRINTER\n");
}

TEST(Printer, ACommandThatEndsEarlyTakesThePrinterOffLine) {
  Printer p("|exit 0");
  std::string error;
  ASSERT_TRUE(p.open(error));
  // Once the command has ended, output meets a closed pipe: EPIPE, and no SIGPIPE ends the
  // machine. Until then the pipe takes what it can hold.
  uint8_t status = st::kReady;
  for (int i = 0; i < 5000 && status == st::kReady; ++i) {
    p.print('x');
    status = p.status();
    if (status == st::kReady) usleep(1000);
  }
  EXPECT_EQ(status, st::kIoError);
}

TEST(Printer, TheMachineAnswersInterrupt17hForLpt1Only) {
  test::TempDir dir;
  pc::Options o;
  o.printer = dir / "lpt";
  o.faults.push_back(pc::FaultOption{"LPT1", "offline", 0, 0});
  auto m = test::make_machine(o);
  std::string error;
  ASSERT_TRUE(m->printer().open(error));
  EXPECT_EQ(m->printer_service(pc::printer_function::kStatus, 0), st::kIoError);
  m->printer_ready();
  EXPECT_EQ(m->printer_service(pc::printer_function::kInitialise, 0), st::kReady);
  EXPECT_EQ(m->printer_service(pc::printer_function::kPrint, 'Z'), st::kReady);
  EXPECT_EQ(m->printer_service(pc::printer_function::kStatus, 0, 1),
            st::kOutOfPaper | st::kSelected);
  uint16_t code = 0;
  m->key_waiting(code);  // a look at the keyboard sends nothing
  EXPECT_EQ(read_file(dir / "lpt"), "");
  EXPECT_THROW(m->read_key(), pc::ProgramExit);  // waiting for a key sends what was printed
  EXPECT_EQ(read_file(dir / "lpt"), "Z");
}

}  // namespace

// Print headless with --printer FILE: the listing byte for byte against a listing built here
// from the host's own view of the files, the printer's problems with RETURN and ESC, and the map
// without a map.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

bool has(const RunResult& r, const std::string& text) {
  return join(r.screen).find(text) != std::string::npos;
}

void set_time(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  const time_t when = mktime(&t);
  utimbuf u{when, when};
  utime(path.c_str(), &u);
}

std::string pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string two(int v) {
  return (v < 10 ? " " : "") + std::to_string(v);
}

// A listing line as the host sees the file: name, size or <DIRECTORY>, date and time.
std::string listing_line(const std::string& dos_name, const std::string& host_path) {
  struct stat st;
  stat(host_path.c_str(), &st);
  std::string line = pad(dos_name, 16);
  if (S_ISDIR(st.st_mode)) {
    line += "<DIRECTORY>";
  } else {
    std::string digits = std::to_string(st.st_size), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    line += std::string(11 - grouped.size(), ' ') + grouped;
  }
  line = pad(line, 31);
  std::tm t{};
  localtime_r(&st.st_mtime, &t);
  line += two(t.tm_mon + 1) + "-" + two(t.tm_mday) + "-" +
          std::string(1, char('0' + t.tm_year % 100 / 10)) + char('0' + t.tm_year % 10);
  line = pad(line, 45);
  const int h12 = t.tm_hour == 0 ? 12 : t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
  line += " " + two(h12) + ":" + (t.tm_min < 10 ? "0" : "") + std::to_string(t.tm_min) +
          (t.tm_hour >= 12 ? "p" : "a") + " ";
  return pad(line, 54) + "\r\n";
}

class Print : public testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("c");
    fs::create_directory(c + "/SUB");
    write_file(c + "/A.TXT", "hello\r\n");
    write_file(c + "/BIG.BIN", std::string(1234567 % 5000, 'x'));
    set_time(c + "/A.TXT", 1988, 3, 5, 13, 7);
    set_time(c + "/BIG.BIN", 2001, 12, 24, 0, 5);
    printer = make_temp_dir("lpt") + "/lpt1.out";
  }
  RunResult tvn(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--drive", "C=" + c, "--printer", printer};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  // The list is sorted by name.
  std::string expected_listing() {
    return "Directory listing of C:\\\r\n\r\n" + listing_line("A.TXT", c + "/A.TXT") +
           listing_line("BIG.BIN", c + "/BIG.BIN") + listing_line("SUB", c + "/SUB") + "\f";
  }
  std::string c, printer;
};

TEST_F(Print, TheListingMatchesTheListBuiltFromTheHost) {
  RunResult r = tvn("\"P\" \"D\"");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(read_file(printer), expected_listing());
  // Printing appends; RETURN on "Dir listing" selected by the arrows does the same.
  tvn("\"P\" Left Enter");
  EXPECT_EQ(read_file(printer), expected_listing() + expected_listing());
}

TEST_F(Print, APrinterOffLineIsAskedAboutBeforeTheFirstCharacterAndRetried) {
  RunResult r = tvn("\"P\" \"D\"", {"--fault", "LPT1:offline"});
  EXPECT_TRUE(has(r, "Printer Error")) << join(r.screen);
  EXPECT_TRUE(has(r, "Printer busy or out of paper"));
  EXPECT_TRUE(has(r, "Press RETURN to continue or ESC to quit"));
  EXPECT_EQ(read_file(printer), "");
  // RETURN while it is still off line asks again; once it is on line the listing prints whole.
  r = tvn("\"P\" \"D\" Enter PrinterReady Enter", {"--fault", "LPT1:offline"});
  EXPECT_EQ(read_file(printer), expected_listing());
  EXPECT_FALSE(has(r, "Printer Error")) << join(r.screen);
}

TEST_F(Print, PaperRunningOutRetriesTheSameCharacterOrStopsOnEsc) {
  RunResult r = tvn("\"P\" \"D\"", {"--fault", "LPT1:paper=30"});
  EXPECT_TRUE(has(r, "Printer out of paper")) << join(r.screen);
  EXPECT_EQ(read_file(printer), expected_listing().substr(0, 30));
  tvn("\"P\" \"D\" PrinterReady Enter", {"--fault", "LPT1:paper=30"});
  EXPECT_EQ(read_file(printer), expected_listing().substr(0, 30) + expected_listing());
  // ESC: nothing more is printed, and the list is back.
  fs::remove(printer);
  r = tvn("\"P\" \"D\" Esc", {"--fault", "LPT1:paper=30"});
  EXPECT_EQ(read_file(printer), expected_listing().substr(0, 30));
  EXPECT_FALSE(has(r, "Printer Error"));
  EXPECT_TRUE(has(r, "A       .TXT")) << join(r.screen);
}

TEST_F(Print, NoPrinterAttachedTimesOutAfterTheBusyQuestion) {
  // Without --printer the port has nothing on it: busy first, and a time-out once the status
  // read is passed (the status is read again after each problem, so busy it stays).
  RunResult r =
      run_headless(listing::tvn_without_log_files(), {"--drive", "C=" + c}, "\"P\" \"D\" Enter");
  EXPECT_TRUE(has(r, "Printer busy or out of paper")) << join(r.screen);
}

TEST_F(Print, AnEmptyListingAndAMissingMapSaySo) {
  const std::string empty = make_temp_dir("empty");
  RunResult r = run_headless(listing::tvn_without_log_files(),
                             {"--drive", "C=" + empty, "--printer", printer}, "\"P\" \"D\"");
  EXPECT_TRUE(has(r, "Print Directory Listing")) << join(r.screen);
  EXPECT_TRUE(has(r, "No entries in current directory listing"));
  EXPECT_TRUE(has(r, "Press RETURN or ESC to continue"));
  // Highlighted and Tagged need files: the no-files message.
  r = run_headless(listing::tvn_without_log_files(),
                   {"--drive", "C=" + empty, "--printer", printer}, "\"P\" \"H\"");
  EXPECT_TRUE(has(r, "That command won't work when there are no files")) << join(r.screen);
  r = tvn("\"P\" \"M\"");
  EXPECT_TRUE(has(r, "Print Directory Map")) << join(r.screen);
  EXPECT_TRUE(has(r, "No directory map to print"));
  EXPECT_TRUE(has(r, "Use the Directory command to scan a drive"));
  EXPECT_EQ(read_file(printer), "");
  // The key puts the main screen back as it was.
  const RunResult before = tvn("Right*10");
  EXPECT_TRUE(tvn("\"P\" \"M\" Enter").screen == before.screen);
  EXPECT_TRUE(tvn("\"P\" \"D\"").screen == before.screen);
}

TEST(PrintMap, TheMapInStripsOfFiveLevelsMadePrintable) {
  // TVN with its log files scans the drive at start; the map is then in memory.
  const std::string c = make_temp_dir("map");
  fs::create_directories(c + "/A/B/C/D");
  fs::create_directories(c + "/A/F");
  fs::create_directories(c + "/E");
  const std::string printer = make_temp_dir("lpt") + "/lpt1.out";
  run_headless(TVN_BIN, {"--drive", "C=" + c, "--printer", printer}, "\"P\" \"M\"");
  EXPECT_EQ(read_file(printer),
            "\f\nDirectory map of drive C\n\n\n"
            "  \\(ROOT) -----|-A -----------|-B ------------ C ------------ D\r\n"
            "               |              ` F\r\n"
            "               ` E\r\n"
            "\f");
  // Seven levels below the root: a second strip from level 5, after four new lines.
  const std::string deep = make_temp_dir("deep");
  fs::create_directories(deep + "/L1/L2/L3/L4/L5/L6/L7");
  fs::remove(printer);
  run_headless(TVN_BIN, {"--drive", "C=" + deep, "--printer", printer}, "\"P\" \"M\"");
  EXPECT_EQ(read_file(printer),
            "\f\nDirectory map of drive C\n\n\n"
            "  \\(ROOT) ------ L1 ----------- L2 ----------- L3 ----------- L4 ----------\r\n"
            "\f\r\n\r\n\r\n\r\n"
            "- L5 ----------- L6 ----------- L7\r\n"
            "\f");
}

// Files: the bytes as they are, each file followed by a form feed.
class PrintFiles : public testing::Test {
 protected:
  void SetUp() override {
    c = make_temp_dir("c");
    for (int i = 0; i < 256; ++i) all_bytes.push_back(char(i));
    write_file(c + "/ALL.BIN", all_bytes);
    write_file(c + "/BEE.TXT", "bee\r\nline two\r\n");
    write_file(c + "/EMPTY.TXT", "");
    fs::create_directory(c + "/DIR");
    printer = make_temp_dir("lpt") + "/lpt1.out";
  }
  RunResult tvn(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--drive", "C=" + c, "--printer", printer};
    args.insert(args.end(), more.begin(), more.end());
    return run_headless(listing::tvn_without_log_files(), args, keys);
  }
  // The list by name: ALL.BIN, BEE.TXT, DIR, EMPTY.TXT.
  std::string c, printer, all_bytes;
};

TEST_F(PrintFiles, TheHighlightedFileGoesRawWithAFormFeed) {
  RunResult r = tvn("\"P\" \"H\" Enter");
  EXPECT_EQ(read_file(printer), all_bytes + "\f");
  EXPECT_TRUE(has(r, "ALL     .BIN")) << join(r.screen);  // the main screen is back
  // An empty file prints a form feed only; ESC at the start prints nothing.
  fs::remove(printer);
  tvn("Down*3 \"P\" \"H\" Enter");
  EXPECT_EQ(read_file(printer), "\f");
  fs::remove(printer);
  tvn("\"P\" \"H\" Esc");
  EXPECT_EQ(read_file(printer), "");
}

TEST_F(PrintFiles, TaggedFilesPrintInListOrderAndKeepTheRetagMark) {
  RunResult r = tvn("Space Space Down Space \"P\" \"T\"");
  EXPECT_TRUE(has(r, "Press RETURN to start printing or ESC to stop")) << join(r.screen);
  EXPECT_TRUE(has(r, "Print From: C:\\"));
  // Line 2's "To:" stands with its colon under the colon of line 1's " From: ".
  EXPECT_EQ(r.screen.at(1).find(": "), r.screen.at(0).find(": ")) << join(r.screen);
  EXPECT_TRUE(has(r, "Printing this file  ===>  ALL.BIN"));
  r = tvn("Space Space Down Space \"P\" \"T\" Enter");
  EXPECT_EQ(read_file(printer), all_bytes + "\f" + "bee\r\nline two\r\n\f" + "\f");
  // The printed files carry the retag mark; Tag, Retag tags them again.
  EXPECT_NE(join(r.screen).find("∙ALL"), std::string::npos) << join(r.screen);
  EXPECT_NE(join(r.screen).find("∙EMPTY"), std::string::npos);
  // (Keys typed while files print are read and dropped: the Tag command waits for the end.)
  r = tvn("Space Space Down Space \"P\" \"T\" Enter Wait*300 \"T\" \"R\"");
  EXPECT_NE(join(r.screen).find("►ALL"), std::string::npos) << join(r.screen);
}

TEST_F(PrintFiles, RefusalsForADirectoryAndForNoTaggedFiles) {
  RunResult r = tvn("Down*2 \"P\" \"H\"");
  EXPECT_TRUE(has(r, "Print Files")) << join(r.screen);
  EXPECT_TRUE(has(r, "You can't print a directory"));
  r = tvn("\"P\" \"T\"");
  EXPECT_TRUE(has(r, "There are no tagged files in this directory")) << join(r.screen);
  EXPECT_EQ(read_file(printer), "");
}

TEST_F(PrintFiles, EscWhilePrintingAsksAndStopsOrGoesOn) {
  // ESC after the first byte of the first file: RETURN goes on with everything.
  tvn("Space Space \"P\" \"T\" Enter Esc Enter");
  EXPECT_EQ(read_file(printer), all_bytes + "\f" + "bee\r\nline two\r\n\f");
  // ESC again stops: one byte was printed and both files stay tagged.
  fs::remove(printer);
  RunResult r = tvn("Space Space \"P\" \"T\" Enter Esc");
  EXPECT_TRUE(has(r, "Press RETURN to continue or ESC to Quit")) << join(r.screen);
  r = tvn("Space Space \"P\" \"T\" Enter Esc Esc");
  EXPECT_EQ(read_file(printer), all_bytes.substr(0, 1) + all_bytes.substr(0, 1));
  EXPECT_NE(join(r.screen).find("►ALL"), std::string::npos) << join(r.screen);
  EXPECT_NE(join(r.screen).find("►BEE"), std::string::npos);
}

TEST_F(PrintFiles, AFileShorterThanListedGivesTheReadErrorAndGoesOnWithTheNext) {
  // The file shrinks behind the list's back (a command from F6, back without a new reading).
  const std::string shrink = "F6 \"truncate -s 10 ALL.BIN\" Enter Esc Esc ";
  RunResult r = tvn(shrink + "Space Space \"P\" \"T\" Enter");
  EXPECT_TRUE(has(r, "ALL.BIN - Error reading file. RET to skip or ESC to abort"))
      << join(r.screen);
  fs::remove(printer);
  write_file(c + "/ALL.BIN", all_bytes);
  r = tvn(shrink + "Space Space \"P\" \"T\" Enter Wait*20 Enter");
  EXPECT_EQ(read_file(printer), all_bytes.substr(0, 10) + "bee\r\nline two\r\n\f");
}

TEST_F(PrintFiles, PrinterProblemsOnTheMessageLineRetryTheSameCharacter) {
  RunResult r = tvn("\"P\" \"H\" Enter", {"--fault", "LPT1:offline"});
  EXPECT_NE(r.screen[3].find("Printer busy or out of paper - Press RETURN to continue or ESC to "
                             "quit"),
            std::string::npos)
      << join(r.screen);
  tvn("\"P\" \"H\" Enter PrinterReady Enter", {"--fault", "LPT1:offline"});
  EXPECT_EQ(read_file(printer), all_bytes + "\f");
  fs::remove(printer);
  // The paper runs out after 100 characters; the user puts it in when the question is up.
  r = tvn("\"P\" \"H\" Enter Wait*150 PrinterReady Enter", {"--fault", "LPT1:paper=100"});
  EXPECT_EQ(read_file(printer), all_bytes + "\f");
  fs::remove(printer);
  r = tvn("\"P\" \"H\" Enter", {"--fault", "LPT1:paper=100"});
  EXPECT_NE(r.screen[3].find("Printer out of paper - Press RETURN"), std::string::npos)
      << join(r.screen);
  fs::remove(printer);
  r = tvn("\"P\" \"H\" Enter Wait*150 Esc", {"--fault", "LPT1:paper=100"});
  EXPECT_EQ(read_file(printer), all_bytes.substr(0, 100));
}

// A file larger than the Work segment is read in several blocks; what is printed is still the
// file byte for byte, also when the user stops it in its second block and opens the help
// (which borrows the Work segment) at the pause question before going on.
TEST_F(PrintFiles, AFileOfSeveralBlocksPrintsWholeThroughAPauseWithHelp) {
  std::string big;
  for (int i = 0; i < 150000; ++i) big.push_back(char(i * 7 % 251));
  write_file(c + "/BIG.BIN", big);
  fs::create_directory(c + "/TARVO");
  fs::copy_file(TVN_HELP_FILE, c + "/TARVO/TVN.HLP");
  const std::string keys = "Down*2 \"P\" \"H\" Enter Wait*70000 Esc";
  RunResult r = tvn(keys + " F1");
  EXPECT_TRUE(has(r, "TARVO II")) << "the help is open\n" << join(r.screen);
  EXPECT_TRUE(has(r, "PgUp - Previous page")) << join(r.screen);
  fs::remove(printer);
  r = tvn(keys + " F1 Esc Enter Wait*80000");
  const std::string printed = read_file(printer);
  EXPECT_EQ(printed.size(), big.size() + 1);
  EXPECT_TRUE(printed == big + "\f") << "the printout differs from the file";
  EXPECT_TRUE(has(r, "BIG     .BIN")) << join(r.screen);
}

}  // namespace

// The short names of long host names, in a running TVN: an alias depends on its host name alone
// (names added beside it change nothing, and a run gives what the run before gave), its first
// letters are the ones mtools takes (blanks and extra dots dropped), and a map saved when the
// aliases were made another way, naming one that is gone, is scanned afresh, not followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_images.h"
#include "support/headless_run.h"
#include "support/tvn_run.h"

namespace {

namespace fs = std::filesystem;
using listing::quote;
using listing::shell;
using testing_support::join;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::write_file;

// The size column of the list row that shows `name` ("LONGN~5M.TXT"), or "(not listed)".
std::string size_of(const RunResult& r, const std::string& name) {
  for (int row = 0; row < listing::kListRows; ++row) {
    const std::string line = listing::screen_row(r, listing::kFirstListRow + row);
    if (listing::columns(line, 33, 32 + int(name.size())) != name) continue;
    std::string size = listing::trimmed(listing::columns(line, 48, 58));
    size.erase(0, size.find_first_not_of(' '));
    return size;
  }
  return "(not listed)";
}

TEST(HostNames, AnAliasStaysWithItsNameWhateverComesBesideIt) {
  const std::string dir = make_temp_dir("names");
  write_file(dir + "/longname_1.txt", "1");
  write_file(dir + "/longname_2.txt", "22");
  RunResult r = testing_support::tvn_on(dir, "");
  EXPECT_EQ(size_of(r, "LONGN~5M.TXT"), "1") << join(r.screen);
  EXPECT_EQ(size_of(r, "LONGN~J7.TXT"), "2") << join(r.screen);
  write_file(dir + "/longname_0.txt", "333");
  r = testing_support::tvn_on(dir, "");
  EXPECT_EQ(size_of(r, "LONGN~5M.TXT"), "1") << join(r.screen);
  EXPECT_EQ(size_of(r, "LONGN~J7.TXT"), "2") << join(r.screen);
  EXPECT_EQ(size_of(r, "LONGN~89.TXT"), "3") << join(r.screen);
}

TEST(HostNames, AnAliasBeginsWithTheLettersMtoolsTakes) {
  const std::string dir = make_temp_dir("names");
  write_file(dir + "/A long file name.txt", "four");
  write_file(dir + "/my.long.name.txt", "seven..");
  const RunResult r = testing_support::tvn_on(dir, "");
  EXPECT_EQ(size_of(r, "ALONG~IT.TXT"), "4") << join(r.screen);
  EXPECT_EQ(size_of(r, "MYLON~DK.TXT"), "7") << join(r.screen);
  // mcopy's own short names of the same host names begin with the same five letters.
  const std::string image = listing::make_image(make_temp_dir("image"), "-F 12", 1440);
  ASSERT_TRUE(
      listing::mcopy(image, {dir + "/A long file name.txt", dir + "/my.long.name.txt"}, "/"));
  const std::string out = make_temp_dir("mdir") + "/out";
  ASSERT_EQ(std::system((listing::mtools(image, "mdir", "-a ::/") + " > " + quote(out)).c_str()),
            0);
  const std::string listed = read_file(out);
  EXPECT_NE(listed.find("ALONGF~1 TXT"), std::string::npos) << listed;
  EXPECT_NE(listed.find("MYLONG~1 TXT"), std::string::npos) << listed;
}

// A map saved when "Sub Directory" was SUB_DI~1 (as earlier runs named it): that alias is gone,
// so the map is scanned afresh and saved again, and RETURN on the directory lists it.
TEST(HostNames, AMapNamingAnAliasThatIsGoneIsScannedAfresh) {
  const std::string dir = make_temp_dir("names");
  fs::create_directories(dir + "/Sub Directory/NEWDIR");
  write_file(dir + "/Sub Directory/NEWDIR/inside.txt", "in");
  const std::string exe = listing::tvn_configured(listing::kDefaultSearchSet, config::kSortName, 1);
  const std::vector<std::string> args = {"--map-files", "root", "--drive", "C=" + dir};
  run_headless(exe, args, "");
  std::string log = read_file(dir + "/tnet.log");
  ASSERT_EQ(log.size(), 10457u);
  const size_t at = log.find("SUBDI~C6");
  ASSERT_NE(at, std::string::npos);
  log.replace(at, 8, "SUB_DI~1");
  write_file(dir + "/tnet.log", log);
  const RunResult r = run_headless(exe, args, "D Right Right Enter");
  EXPECT_TRUE(listing::screen_has(r, "SUBDI~C6")) << join(r.screen);
  EXPECT_FALSE(listing::screen_has(r, "SUB_DI~1")) << join(r.screen);
  EXPECT_TRUE(listing::screen_has(r, "C:\\SUBDI~C6\\NEWDIR")) << join(r.screen);
  EXPECT_TRUE(listing::screen_has(r, "INSIDE  .TXT")) << join(r.screen);
  EXPECT_EQ(read_file(dir + "/tnet.log").find("SUB_DI~1"), std::string::npos) << "saved again";
}

}  // namespace

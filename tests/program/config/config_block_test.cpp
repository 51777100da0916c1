// The Configuration block inside the built executable: found exactly once, and at the very bytes
// the running program takes its settings from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "support/elf_file.h"
#include "support/headless_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::join;
using testing_support::load_address;
using testing_support::read_file;
using testing_support::run_headless;
using testing_support::RunResult;
using testing_support::symbol_address;

std::vector<size_t> find_all(const std::string& hay, const uint8_t* needle, size_t n) {
  std::vector<size_t> at;
  for (size_t i = hay.find(char(needle[0])); i != std::string::npos && i + n <= hay.size();
       i = hay.find(char(needle[0]), i + 1)) {
    if (std::memcmp(hay.data() + i, needle, n) == 0) at.push_back(i);
  }
  return at;
}

TEST(ConfigurationBlock, LiesOnceInTheExecutableWhereTheProgramReadsIt) {
  const std::string exe = read_file(TVN_BIN);
  ASSERT_GT(exe.size(), sizeof(Elf64_Ehdr));
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const std::vector<size_t> at = find_all(exe, sig, sizeof sig);
  ASSERT_EQ(at.size(), 1u);

  // The defaults stand in the field area.
  const char* block = exe.data() + at[0];
  EXPECT_EQ(uint8_t(block[10]), 0x90);
  EXPECT_STREQ(block + 11, "*.*");
  EXPECT_EQ(block[24], 0);
  EXPECT_EQ(block[25], 0);
  EXPECT_EQ(block[26], 1);
  EXPECT_EQ(block[27], 'C');
  EXPECT_STREQ(block + 28, "C:\\TARVO\\TVE.EXE");
  EXPECT_STREQ(block + 89, "C:\\TARVO\\TVN.HLP");

  // Those bytes are loaded as the program's own settings object, writable data.
  const uint64_t settings = symbol_address(exe, "tvn_configuration");
  ASSERT_NE(settings, 0u);
  EXPECT_EQ(load_address(exe, at[0]), settings);
}

// A block edited by hand or damaged can hold text fields with no NUL: every reader stops at the
// field's end. F1 opens the help file by its path, F9 and Alt-F9 start the editor by its path,
// and the list and the directory copy compile the search specification; under the sanitizers a
// read past the field would end the run.
TEST(ConfigurationBlock, TextFieldsThatFillTheirRoomAreReadOnlyToTheFieldsEnd) {
  const std::string dir = testing_support::make_temp_dir("unterminated");
  const std::string exe = dir + "/TVN.EXE";
  std::filesystem::copy_file(TVN_BIN, exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  {
    auto m = test::make_machine({}, {{'C', pc::make_host_drive(dir)}});
    config::FieldArea area;
    config::BlockLocation where;
    ASSERT_EQ(config::read_configuration(m->dos(), "TVN.EXE", area, where),
              config::FileError::kNone);
    const auto fill = [&](size_t at, size_t size, const std::string& start, char with) {
      std::memset(area + at, with, size);
      std::memcpy(area + at, start.data(), start.size());
    };
    fill(config::field::kSearchSpec, config::kSearchSpecSize, "*.TXT", ' ');
    fill(config::field::kEditorPath, config::kPathSize, "C:\\", 'E');
    fill(config::field::kHelpPath, config::kPathSize, "C:\\", 'H');
    area[config::field::kLogFiles] = 0;
    ASSERT_EQ(config::write_configuration(m->dos(), "TVN.EXE", area), config::FileError::kNone);
  }
  const std::string c = testing_support::make_temp_dir("c");
  testing_support::write_file(c + "/A.TXT", "a");
  struct Case {
    const char* what;
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {
      {"the list", "", "A       .TXT"},
      {"F1", "F1", "Can't find TVN.HLP -- press letter of drive"},
      {"F9", "F9", "Path (or file) not available"},
      {"Alt-F9", "Alt-F9", "Path (or file) not available"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RunResult r = run_headless(exe, {"--drive", "C=" + c}, k.keys);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(join(r.screen).find(k.shown), std::string::npos) << join(r.screen);
  }
}

TEST(ConfigurationBlock, DistributionHoldsTheExecutableUnderItsDosName) {
  // The distribution's copy has no symbols, but its block is the program's, once.
  const std::string dist = read_file(std::string(DIST_DIR) + "/TVN.EXE");
  ASSERT_FALSE(dist.empty());
  EXPECT_LE(dist.size(), read_file(TVN_BIN).size());
  uint8_t sig[config::kSignatureSize];
  config::make_signature(sig);
  const std::vector<size_t> at = find_all(dist, sig, sizeof sig);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_STREQ(dist.data() + at[0] + 28, "C:\\TARVO\\TVE.EXE");
}

}  // namespace

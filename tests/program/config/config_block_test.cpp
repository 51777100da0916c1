// The Configuration block inside the built executable: found exactly once, and at the very bytes
// the running program takes its settings from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "support/elf_file.h"
#include "support/headless_run.h"

namespace {

using testing_support::load_address;
using testing_support::read_file;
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

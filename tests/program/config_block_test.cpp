// The Configuration block inside the built executable: found exactly once, and at the very bytes
// the running program takes its settings from.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "program/run_program.h"

namespace {

using testing_support::read_file;

std::vector<size_t> find_all(const std::string& hay, const uint8_t* needle, size_t n) {
  std::vector<size_t> at;
  for (size_t i = hay.find(char(needle[0])); i != std::string::npos && i + n <= hay.size();
       i = hay.find(char(needle[0]), i + 1)) {
    if (std::memcmp(hay.data() + i, needle, n) == 0) at.push_back(i);
  }
  return at;
}

// The address of a symbol of the ELF file, from its symbol table; 0 when it has none.
uint64_t symbol_address(const std::string& elf, const char* name) {
  auto* eh = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
  auto* sh = reinterpret_cast<const Elf64_Shdr*>(elf.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_SYMTAB) continue;
    const char* strtab = elf.data() + sh[sh[i].sh_link].sh_offset;
    auto* sym = reinterpret_cast<const Elf64_Sym*>(elf.data() + sh[i].sh_offset);
    for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k)
      if (std::strcmp(strtab + sym[k].st_name, name) == 0) return sym[k].st_value;
  }
  return 0;
}

// The address at which a file offset is loaded; 0 when no loaded segment holds it.
uint64_t load_address(const std::string& elf, uint64_t offset) {
  auto* eh = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
  auto* ph = reinterpret_cast<const Elf64_Phdr*>(elf.data() + eh->e_phoff);
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD && offset >= ph[i].p_offset &&
        offset < ph[i].p_offset + ph[i].p_filesz)
      return ph[i].p_vaddr + (offset - ph[i].p_offset);
  }
  return 0;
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
  const std::filesystem::path bin = TVN_BIN;
  const std::filesystem::path dist = bin.parent_path().parent_path() / "dist" / "TVN.EXE";
  ASSERT_TRUE(std::filesystem::exists(dist)) << dist;
  EXPECT_TRUE(read_file(dist.string()) == read_file(bin.string()));
}

}  // namespace

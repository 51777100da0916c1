// Looking into a built executable: where its symbols are and where its file bytes are loaded.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

// Whether the ELF file has a symbol table (a stripped one has none).
inline bool has_symbol_table(const std::string& elf) {
  if (elf.size() < sizeof(Elf64_Ehdr)) return false;
  auto* eh = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
  if (eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > elf.size()) return false;
  auto* sh = reinterpret_cast<const Elf64_Shdr*>(elf.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i)
    if (sh[i].sh_type == SHT_SYMTAB) return true;
  return false;
}

// The address of a symbol of the ELF file, from its symbol table; 0 when it has none.
inline uint64_t symbol_address(const std::string& elf, const char* name) {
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
inline uint64_t load_address(const std::string& elf, uint64_t offset) {
  auto* eh = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
  auto* ph = reinterpret_cast<const Elf64_Phdr*>(elf.data() + eh->e_phoff);
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD && offset >= ph[i].p_offset &&
        offset < ph[i].p_offset + ph[i].p_filesz)
      return ph[i].p_vaddr + (offset - ph[i].p_offset);
  }
  return 0;
}

}  // namespace testing_support

#include "pc/bios/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

Memory::Memory(int shared_fd) {
  fd_ = shared_fd;
  if (fd_ < 0) {
    fd_ = memfd_create("pc-memory", 0);
    if (fd_ < 0 || ftruncate(fd_, kAddressSpace) != 0) throw std::bad_alloc();
  }
  void* p = mmap(nullptr, kAddressSpace, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
}

Memory::~Memory() {
  if (base_) munmap(base_, kAddressSpace);
  if (fd_ >= 0) close(fd_);
}

uint16_t Memory::read16(uint32_t linear) const {
  return uint16_t(read8(linear) | (read8(linear + 1) << 8));
}
uint32_t Memory::read32(uint32_t linear) const {
  return uint32_t(read16(linear)) | (uint32_t(read16(linear + 2)) << 16);
}
void Memory::write16(uint32_t linear, uint16_t v) {
  write8(linear, uint8_t(v));
  write8(linear + 1, uint8_t(v >> 8));
}
void Memory::write32(uint32_t linear, uint32_t v) {
  write16(linear, uint16_t(v));
  write16(linear + 2, uint16_t(v >> 16));
}

FarPtr Memory::vector(uint8_t n) const {
  return FarPtr{read16(n * 4u + 2), read16(n * 4u)};
}
void Memory::set_vector(uint8_t n, FarPtr p) {
  write16(n * 4u, p.off);
  write16(n * 4u + 2, p.seg);
}

}  // namespace pc

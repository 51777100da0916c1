// The PC's real-mode address space: one 1 MiB block addressed as segment:offset.
//
// The block is a shared memory file (memfd) so that programs started by EXEC can map the same
// PC. It holds what real addresses stand for on a PC: the interrupt vector table, the BIOS data
// area, DOS's own data, conventional memory and text video memory.
//
// A long read of a host file into conventional memory may be a deferred read (a deferred fill):
// the memory records where the bytes lie on the host and takes every page the range touches
// away from the process (PROT_NONE). The first access to any of them, by the program or by
// anything else in the process, meets a fault that the memory's signal handler answers by
// reading every deferred fill of that memory in (the bytes of a fill past the file's end, or
// after a read error, are zeros) and giving the pages back; the access then goes on. A write of
// bytes that are still deferred can go from the host file to a host file or into a disk image
// without passing through memory (pc/dos/files.cpp). What hands a range to the kernel (a system
// call gets EFAULT, not a fault, from a page taken away) or to another process that maps the block
// reads the fills in first: materialize().
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/base/bytes.h"
#include "pc/base/host_bytes.h"

namespace pc {

constexpr uint32_t kAddressSpace = 0x100000;    // 1 MiB
constexpr uint32_t kConventionalEnd = 0xA0000;  // where video and ROM space begin

// A real-mode far address.
struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  constexpr uint32_t linear() const { return ((uint32_t(seg) << 4) + off) & (kAddressSpace - 1); }
  friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.linear() == b.linear(); }
};

// Fixed places of the PC and of our DOS.
namespace addr {
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kEquipmentWord = 0x10;   // 0040:0010
constexpr uint16_t kMemorySizeKb = 0x13;    // 0040:0013
constexpr uint16_t kShiftFlags = 0x17;      // 0040:0017
constexpr uint16_t kKeyBufferHead = 0x1A;   // 0040:001A, offset into segment 0040h
constexpr uint16_t kKeyBufferTail = 0x1C;   // 0040:001C
constexpr uint16_t kKeyBufferStart = 0x1E;  // 16 words up to 003Eh
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint16_t kVideoMode = 0x49;           // byte
constexpr uint16_t kVideoColumns = 0x4A;        // word
constexpr uint16_t kVideoPageSize = 0x4C;       // word
constexpr uint16_t kVideoPageStart = 0x4E;      // word
constexpr uint16_t kCursorPositions = 0x50;     // 8 words, column low, row high
constexpr uint16_t kCursorType = 0x60;          // word, end line low, start line high
constexpr uint16_t kActivePage = 0x62;          // byte
constexpr uint16_t kCrtBasePort = 0x63;         // word, 3B4h or 3D4h
constexpr uint16_t kModeRegister = 0x65;        // byte, last value written to the mode-control port
constexpr uint16_t kPaletteRegister = 0x66;     // byte
constexpr uint16_t kTimerTicks = 0x6C;          // dword, 18.2 Hz
constexpr uint16_t kMidnightFlag = 0x70;        // byte
constexpr uint16_t kRows = 0x84;                // byte, rows - 1
constexpr uint32_t kSingleFloppyDrive = 0x504;  // 0050:0004, 0 = A, 1 = B
constexpr uint16_t kMonoVideoSeg = 0xB000;
constexpr uint16_t kColourVideoSeg = 0xB800;
constexpr uint16_t kBiosRomSeg = 0xF000;  // built-in handlers live here
}  // namespace addr

class Memory {
 public:
  // Creates a fresh, zeroed block; or maps an existing shared block given by its descriptor.
  explicit Memory(int shared_fd = -1);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t* data() { return base_; }
  const uint8_t* data() const { return base_; }
  int fd() const { return fd_; }

  uint8_t* at(uint32_t linear) { return base_ + (linear & (kAddressSpace - 1)); }
  uint8_t* at(uint16_t seg, uint16_t off) { return at(FarPtr{seg, off}.linear()); }
  uint8_t* at(FarPtr p) { return at(p.linear()); }

  uint8_t read8(uint32_t linear) const { return base_[linear & (kAddressSpace - 1)]; }
  // Inline everywhere: the keyboard and the vectors are read at every look at the keyboard.
  [[gnu::always_inline]] uint16_t read16(uint32_t linear) const {
    return uint16_t(read8(linear) | (read8(linear + 1) << 8));
  }
  uint32_t read32(uint32_t linear) const;
  void write8(uint32_t linear, uint8_t v) { base_[linear & (kAddressSpace - 1)] = v; }
  void write16(uint32_t linear, uint16_t v);
  void write32(uint32_t linear, uint32_t v);

  uint8_t read8(uint16_t seg, uint16_t off) const { return read8(FarPtr{seg, off}.linear()); }
  uint16_t read16(uint16_t seg, uint16_t off) const { return read16(FarPtr{seg, off}.linear()); }
  void write8(uint16_t seg, uint16_t off, uint8_t v) { write8(FarPtr{seg, off}.linear(), v); }
  void write16(uint16_t seg, uint16_t off, uint16_t v) { write16(FarPtr{seg, off}.linear(), v); }

  [[gnu::always_inline]] FarPtr vector(uint8_t n) const {
    return FarPtr{read16(n * 4u + 2), read16(n * 4u)};
  }
  void set_vector(uint8_t n, FarPtr p);

  // Is the linear range [linear, linear + size) inside the address space?
  static bool in_range(uint32_t linear, size_t size) {
    return linear <= kAddressSpace && size <= kAddressSpace - linear;
  }
  // The linear address of n bytes at p, when they all lie in this memory.
  bool linear_of(const void* p, size_t n, uint32_t& linear) const;

  // Deferred fills. defer_fill leaves `size` bytes at `linear` (in conventional memory) to be
  // read later from `from` (the memory keeps a duplicate of its descriptor, or the one of the
  // fill that this one replaces when both come from the same key). A fill that the new range
  // covers whole is dropped; any other that it overlaps is read in first. False when the fill
  // cannot be deferred: the caller reads the bytes itself.
  bool defer_fill(uint32_t linear, uint32_t size, const HostBytes& from);
  // Whether [linear, linear + size) lies whole inside one deferred fill: then `from` tells
  // where its bytes lie (the descriptor is the memory's, valid until the fill is read in).
  bool deferred(uint32_t linear, uint32_t size, HostBytes& from) const;
  bool has_fills() const { return fill_count_ > 0; }
  bool overlaps_fill(uint32_t linear, size_t size) const;
  // Whether a deferred fill came with this key.
  bool fills_with_key(uint64_t key) const;
  // Whether a deferred fill reads from the file with this device and inode.
  bool fills_from(uint64_t device, uint64_t inode) const;
  // Reads every deferred fill in.
  void materialize();
  // For a signal handler that meets a fault at `address`: when it lies in a page of a deferred
  // fill of some memory of this process, that memory's fills are read in and true returned
  // (the access can go on). Only calls that a signal handler may make.
  static bool take_fault(const void* address);

 private:
  struct Fill {
    uint32_t start = 0, size = 0;
    uint32_t page_start = 0, page_end = 0;  // the pages taken away
    HostBytes from;                         // from.fd is the memory's own descriptor
  };
  static constexpr int kMaxFills = 4;
  bool read_fills_in();  // materialize(), as a signal handler may run it; false when it cannot
  bool in_fill_pages(uint32_t linear) const;

  uint8_t* base_ = nullptr;
  int fd_ = -1;
  Fill fills_[kMaxFills];
  volatile int fill_count_ = 0;
  bool registered_ = false;  // in the table the signal handler looks through
};

}  // namespace pc

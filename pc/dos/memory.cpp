// DOS memory blocks (48h, 49h, 4Ah) over a chain of memory control blocks in conventional
// memory, as DOS keeps them: each block is preceded by a one-paragraph header with 'M' (more
// follow) or 'Z' (the last), the owner's PSP (0 when free) and the size in paragraphs.
#include "pc/dos/dos.h"
#include "pc/dos/dos_machine.h"

namespace pc {

namespace {
constexpr uint8_t kMore = 'M';
constexpr uint8_t kLast = 'Z';
constexpr uint16_t kOwnerOffset = 1;
constexpr uint16_t kSizeOffset = 3;
constexpr uint16_t kDosOwner = 0x0008;  // blocks DOS allocates before a program has a PSP
constexpr int kMaxBlocks = 0x10000;     // a chain longer than this is damaged

struct Mcb {
  Mcb(Memory& m, uint16_t s) : mem_ptr(&m), seg(s) {}
  Memory* mem_ptr;
  uint16_t seg;
  Memory& mem_() const { return *mem_ptr; }
  uint8_t kind() const { return mem_().read8(seg, 0); }
  uint16_t owner() const { return mem_().read16(seg, kOwnerOffset); }
  uint16_t size() const { return mem_().read16(seg, kSizeOffset); }
  void set(uint8_t kind, uint16_t owner, uint16_t size) {
    mem_().write8(seg, 0, kind);
    mem_().write16(seg, kOwnerOffset, owner);
    mem_().write16(seg, kSizeOffset, size);
  }
  uint16_t next() const { return uint16_t(seg + size() + 1); }
};

bool valid(const Mcb& b) {
  return b.kind() == kMore || b.kind() == kLast;
}

// Joins each free block with the free blocks that follow it. False when the chain is damaged.
bool coalesce(Memory& mem, uint16_t first) {
  Mcb b{mem, first};
  for (int n = 0; n < kMaxBlocks; ++n) {
    if (!valid(b)) return false;
    if (b.kind() == kLast) return true;
    Mcb nx{mem, b.next()};
    if (!valid(nx)) return false;
    if (b.owner() == 0 && nx.owner() == 0) {
      b.set(nx.kind(), 0, uint16_t(b.size() + nx.size() + 1));
      continue;
    }
    b = nx;
  }
  return false;
}

// Cuts block b to `paras`, making the rest a free block after it.
void split(Memory& mem, Mcb& b, uint16_t paras) {
  if (b.size() <= paras) return;
  const uint16_t rest = uint16_t(b.size() - paras - 1);
  Mcb tail{mem, uint16_t(b.seg + paras + 1)};
  tail.set(b.kind(), 0, rest);
  b.set(kMore, b.owner(), paras);
}
}  // namespace

void Dos::init_arena(uint16_t first_segment, uint16_t end_segment) {
  arena_first_ = first_segment;
  Mcb b{m_.memory(), first_segment};
  b.set(kLast, 0, uint16_t(end_segment - first_segment - 1));
}

std::vector<std::pair<uint16_t, uint16_t>> Dos::blocks_in_use() const {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  Mcb b{m_.memory(), arena_first_};
  for (int n = 0; n < kMaxBlocks && valid(b); ++n) {
    if (b.owner() != 0) out.emplace_back(uint16_t(b.seg + 1), b.owner());
    if (b.kind() == kLast) break;
    b = Mcb{m_.memory(), b.next()};
  }
  return out;
}

uint16_t Dos::allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  Memory& mem = m_.memory();
  largest = 0;
  if (!coalesce(mem, arena_first_)) return err::kArenaTrashed;
  const uint16_t owner = m_.psp_segment() ? m_.psp_segment() : kDosOwner;
  Mcb b{mem, arena_first_};
  for (int n = 0; n < kMaxBlocks; ++n) {
    if (b.owner() == 0) {
      if (b.size() >= paragraphs) {
        split(mem, b, paragraphs);
        b.set(b.kind(), owner, b.size());
        segment = uint16_t(b.seg + 1);
        return err::kNone;
      }
      if (b.size() > largest) largest = b.size();
    }
    if (b.kind() == kLast) break;
    b = Mcb{mem, b.next()};
  }
  return err::kNotEnoughMemory;
}

namespace {
// The header of the block at `segment`, if it is one of the chain's.
bool find_block(Memory& mem, uint16_t first, uint16_t segment, Mcb& out) {
  Mcb b{mem, first};
  for (int n = 0; n < kMaxBlocks && valid(b); ++n) {
    if (uint16_t(b.seg + 1) == segment) {
      out = b;
      return true;
    }
    if (b.kind() == kLast) break;
    b = Mcb{mem, b.next()};
  }
  return false;
}
}  // namespace

uint16_t Dos::free(uint16_t segment) {
  Memory& mem = m_.memory();
  Mcb b{mem, 0};
  if (!find_block(mem, arena_first_, segment, b)) return err::kInvalidBlock;
  b.set(b.kind(), 0, b.size());
  return err::kNone;
}

uint16_t Dos::resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  Memory& mem = m_.memory();
  largest = 0;
  Mcb b{mem, 0};
  if (!find_block(mem, arena_first_, segment, b)) return err::kInvalidBlock;
  // Take in the free blocks that follow, then give back what is not wanted (on failure the
  // block keeps its old size).
  const uint16_t old_size = b.size();
  while (b.kind() == kMore) {
    Mcb nx{mem, b.next()};
    if (!valid(nx)) return err::kArenaTrashed;
    if (nx.owner() != 0) break;
    b.set(nx.kind(), b.owner(), uint16_t(b.size() + nx.size() + 1));
  }
  if (b.size() < paragraphs) {
    largest = b.size();
    split(mem, b, old_size);
    return err::kNotEnoughMemory;
  }
  split(mem, b, paragraphs);
  return err::kNone;
}

}  // namespace pc

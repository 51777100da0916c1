/*
 * Maps the machine's address space as shared memory and lets a range be filled from a host file
 * only when it is touched. defer_fill records the range and closes its pages; the first access
 * raises SIGSEGV, and on_fault passes the address to take_fault, which has read_fills_in open the
 * pages and read every recorded fill. The access then repeats and succeeds. The fill list is
 * shared with the signal handler, so the order in which it is changed matters.
 */
#include "pc/bios/memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

namespace {

// The memories of this process that may have deferred fills, for the signal handler.
constexpr int kMaxMemories = 16;
std::atomic<Memory*> g_memories[kMaxMemories];
struct sigaction g_previous_fault_action;
uint32_t g_page_size = 4096;

bool register_memory(Memory* m) {
  for (std::atomic<Memory*>& slot : g_memories) {
    Memory* empty = nullptr;
    // A failed exchange overwrites its expected value, which is why it is set to null afresh for
    // each slot. With all 16 slots taken the result is false and defer_fill refuses.
    if (slot.compare_exchange_strong(empty, m)) return true;
  }
  return false;
}

void unregister_memory(Memory* m) {
  for (std::atomic<Memory*>& slot : g_memories) {
    Memory* mine = m;
    slot.compare_exchange_strong(mine, nullptr);
  }
}

// A fault that no deferred fill explains goes to the handler that was there before (the
// sanitizers' report); with none, the default action ends the process as the access repeats.
void on_fault(int sig, siginfo_t* info, void* context) {
  // Returning after a taken fault runs the same access again, now on open pages.
  if (info && Memory::take_fault(info->si_addr)) return;
  const int saved = errno;
  const struct sigaction& before = g_previous_fault_action;
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  } else {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    if (!info || info->si_code <= 0) raise(sig);  // sent, not a fault: send it again
  }
  errno = saved;
}

// Once for the process, when the first memory is made: before a front end puts its own
// handler in front of it (that one asks take_fault first).
void install_fault_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = uint32_t(page);
  struct sigaction sa {};
  sa.sa_sigaction = on_fault;
  // SA_ONSTACK runs the handler on the thread's alternate signal stack where one is set, so it can
  // still run when the normal stack is exhausted.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, &g_previous_fault_action);
}

uint32_t page_below(uint32_t linear) {
  return linear / g_page_size * g_page_size;
}
// An address already on a boundary stays: with 4096-byte pages 5000 gives 8192, and 8192 gives
// 8192.
uint32_t page_above(uint32_t linear) {
  return (linear + g_page_size - 1) / g_page_size * g_page_size;
}

}  // namespace

Memory::Memory(int shared_fd) {
  install_fault_handler();
  fd_ = shared_fd;
  if (fd_ < 0) {
    // Without the close-on-exec flag the descriptor stays open across exec, and a process holding
    // it can map the same block. A descriptor passed in becomes this object's own, since the
    // destructor closes it.
    fd_ = memfd_create("pc-memory", 0);
    if (fd_ < 0 || ftruncate(fd_, kAddressSpace) != 0) throw std::bad_alloc();
  }
  void* p = mmap(nullptr, kAddressSpace, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
}

Memory::~Memory() {
  // A program that shares the block (a parent of this process) sees what was read.
  materialize();
  if (registered_) unregister_memory(this);
  if (base_) munmap(base_, kAddressSpace);
  if (fd_ >= 0) close(fd_);
}

bool Memory::linear_of(const void* p, size_t n, uint32_t& linear) const {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(base_);
  // Comparing n with the room left avoids an overflowing sum. An empty range just past the last
  // byte is accepted.
  if (at < base || at - base > kAddressSpace || n > kAddressSpace - (at - base)) return false;
  linear = uint32_t(at - base);
  return true;
}

bool Memory::defer_fill(uint32_t linear, uint32_t size, const HostBytes& from) {
  if (size == 0 || from.fd < 0 || linear >= kConventionalEnd || size > kConventionalEnd - linear) {
    return false;
  }
  if (!registered_ && !(registered_ = register_memory(this))) return false;
  const uint32_t end = linear + size;
  // True when the new range holds the whole of an older fill, whose bytes would then be
  // overwritten anyway.
  const auto covered = [&](const Fill& f) { return f.start >= linear && f.start + f.size <= end; };
  // A fill that the new one overlaps in part, or no room for another: every fill is read in.
  bool in_part = false;
  int others = 0;
  for (int i = 0; i < fill_count_; ++i) {
    const Fill& f = fills_[i];
    if (covered(f)) continue;
    in_part = in_part || (f.start < end && linear < f.start + f.size);
    ++others;
  }
  // Covered fills are not counted, as they give up their places to the new one. Reading in first
  // keeps the older bytes outside a partial overlap, which the new fill does not supply.
  if (in_part || others >= kMaxFills) materialize();
  Fill fill;
  fill.start = linear;
  fill.size = size;
  fill.page_start = page_below(linear);
  fill.page_end = page_above(end);
  fill.from = from;
  fill.from.fd = -1;
  bool protected_already = false;
  for (int i = 0; i < fill_count_; ++i) {
    const Fill& f = fills_[i];
    if (!covered(f)) continue;
    // A replaced fill with the same key hands over its descriptor, which saves a duplicate. The -1
    // above marks that none has been found yet.
    if (fill.from.fd < 0 && f.from.key == from.key) fill.from.fd = f.from.fd;
    if (f.page_start == fill.page_start && f.page_end == fill.page_end) protected_already = true;
  }
  const bool own_descriptor = fill.from.fd < 0;
  // The duplicate keeps the file readable after the caller closes its own descriptor.
  if (own_descriptor && (fill.from.fd = fcntl(from.fd, F_DUPFD_CLOEXEC, 0)) < 0) return false;
  // PROT_NONE closes whole pages but keeps their contents, so bytes beside the fill reappear
  // unchanged when the pages open.
  if (!protected_already &&
      mprotect(base_ + fill.page_start, fill.page_end - fill.page_start, PROT_NONE) != 0) {
    if (own_descriptor) close(fill.from.fd);
    return false;
  }
  // The fills the new one replaces go (their pages lie inside its pages).
  int n = 0;
  for (int i = 0; i < fill_count_; ++i) {
    const Fill& f = fills_[i];
    if (!covered(f)) {
      fills_[n++] = f;
    } else if (f.from.fd != fill.from.fd) {
      close(f.from.fd);
    }
  }
  fill_count_ = n;
  // The count drops before the slot is written and rises after it, and the fences keep the
  // compiler from reordering this. A handler interrupting this thread thus never sees a
  // half-written new entry.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fills_[n] = fill;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fill_count_ = n + 1;
  return true;
}

bool Memory::deferred(uint32_t linear, uint32_t size, HostBytes& from) const {
  for (int i = 0; i < fill_count_; ++i) {
    const Fill& f = fills_[i];
    // The range must lie within a single fill. For a fill at 0x20000 of 0x1000 bytes from file
    // offset 0x400, asking for 0x80 bytes at 0x20100 gives offset 0x500. The descriptor handed out
    // still belongs to this object and is closed when the fills are read in.
    if (linear >= f.start && size <= f.size && linear - f.start <= f.size - size) {
      from = f.from;
      from.offset += linear - f.start;
      return true;
    }
  }
  return false;
}

bool Memory::overlaps_fill(uint32_t linear, size_t size) const {
  for (int i = 0; i < fill_count_; ++i) {
    const Fill& f = fills_[i];
    // Page bounds are compared, because bytes beside a fill on the same page are closed too.
    if (size > 0 && f.page_start < linear + size && linear < f.page_end) return true;
  }
  return false;
}

bool Memory::fills_with_key(uint64_t key) const {
  for (int i = 0; i < fill_count_; ++i) {
    if (fills_[i].from.key == key) return true;
  }
  return false;
}

bool Memory::fills_from(uint64_t device, uint64_t inode) const {
  for (int i = 0; i < fill_count_; ++i) {
    if (fills_[i].from.device == device && fills_[i].from.inode == inode) return true;
  }
  return false;
}

void Memory::materialize() {
  if (fill_count_ > 0) read_fills_in();
}

bool Memory::in_fill_pages(uint32_t linear) const {
  for (int i = 0; i < fill_count_; ++i) {
    if (linear >= fills_[i].page_start && linear < fills_[i].page_end) return true;
  }
  return false;
}

bool Memory::read_fills_in() {
  const int n = fill_count_;
  // All pages open before any reading starts, since neighbouring fills may share a page. On
  // failure the fills stay recorded.
  for (int i = 0; i < n; ++i) {
    const Fill& f = fills_[i];
    if (mprotect(base_ + f.page_start, f.page_end - f.page_start, PROT_READ | PROT_WRITE) != 0) {
      return false;
    }
  }
  for (int i = 0; i < n; ++i) {
    const Fill& f = fills_[i];
    uint8_t* to = base_ + f.start;
    uint32_t done = 0;
    while (done < f.size) {
      // pread takes its own offset, so the file position that the duplicate shares with the
      // caller's descriptor does not move. A short read continues from done.
      const ssize_t r = pread(f.from.fd, to + done, f.size - done, off_t(f.from.offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += uint32_t(r);
    }
    // Past the end of a file cut meanwhile, or after a read error: zeros.
    for (volatile uint8_t* p = to + done; p < to + f.size; ++p) *p = 0;
    bool shared = false;
    // A descriptor that a later fill also uses is left open for it, so it is closed once, after
    // its last use.
    for (int j = i + 1; j < n; ++j) shared = shared || fills_[j].from.fd == f.from.fd;
    if (!shared) close(f.from.fd);
  }
  fill_count_ = 0;
  return true;
}

bool Memory::take_fault(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (const std::atomic<Memory*>& slot : g_memories) {
    Memory* m = slot.load(std::memory_order_relaxed);
    if (!m || m->fill_count_ == 0) continue;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m->base_);
    if (at < base || at - base >= kAddressSpace) continue;
    const int saved = errno;
    // An address in the block but outside the closed pages is an ordinary fault and gives false.
    // errno is kept because the interrupted code may be about to read it.
    const bool taken = m->in_fill_pages(uint32_t(at - base)) && m->read_fills_in();
    errno = saved;
    return taken;
  }
  return false;
}

uint32_t Memory::read32(uint32_t linear) const {
  return uint32_t(read16(linear)) | (uint32_t(read16(linear + 2)) << 16);
}
// The low byte goes first, as on the PC, and bytewise writing allows odd addresses.
void Memory::write16(uint32_t linear, uint16_t v) {
  write8(linear, uint8_t(v));
  write8(linear + 1, uint8_t(v >> 8));
}
void Memory::write32(uint32_t linear, uint32_t v) {
  write16(linear, uint16_t(v));
  write16(linear + 2, uint16_t(v >> 16));
}

// Each vector takes four bytes from address 0, offset before segment: vector 0x21 has its offset
// at 0x84 and its segment at 0x86.
void Memory::set_vector(uint8_t n, FarPtr p) {
  write16(n * 4u, p.off);
  write16(n * 4u + 2, p.seg);
}

}  // namespace pc

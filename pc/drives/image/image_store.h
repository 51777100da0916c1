// The bytes of a disk image: a host file, or a block of memory (tests, the fuzz target).
//
// A store never grows: a transfer that reaches past its end fails, so that a truncated image
// file is never extended or padded by a write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// One piece of a gathered write: bytes that follow the piece before them on the medium.
struct WritePiece {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

class ImageStore {
 public:
  virtual ~ImageStore() = default;
  virtual uint64_t size() const = 0;
  // False when the image cannot be written (a read-only image file).
  virtual bool writable() const = 0;
  // False on an I/O error or when the range reaches past the end.
  virtual bool read(uint64_t offset, uint8_t* buf, size_t n) = 0;
  virtual bool write(uint64_t offset, const uint8_t* buf, size_t n) = 0;
  // Writes the pieces one after the other from `offset`, as one transfer where the store can
  // (a host file: one system call). Like a write cut short, a failure may leave any part of the
  // range written.
  virtual bool write_pieces(uint64_t offset, const WritePiece* pieces, size_t count);
  // Whether copy_from_host() copies on the host (a host image file); else it reads the bytes
  // through a buffer.
  virtual bool copies_on_host() const { return false; }
  // Writes n bytes of the host file `fd` from `from` at `offset`: bytes past the file's end are
  // zeros. Like a write cut short, a failure may leave any part of the range written.
  enum class Copy { kDone, kSourceFailed, kWriteFailed };
  virtual Copy copy_from_host(uint64_t offset, int fd, uint64_t from, size_t n);
  // True when the file changed on the host since the last call (its size or modification
  // time) or after the store's own last writes (its size, or a change time later than the
  // end of those writes); the store then takes the new size.
  virtual bool changed_on_host() { return false; }
  // The store's own writes are done for now: the file as it is on the host is the store's own
  // (called at the end of each operation, not after every write).
  virtual void settle() {}
  // The host file's identity (device and inode), to tell two paths of one image apart; nullopt
  // for an image in memory.
  virtual std::optional<std::pair<uint64_t, uint64_t>> identity() const { return std::nullopt; }
};

// `inner`, killing its process (SIGKILL) at its nth write (a write, a gathered write or a copy
// from the host), before the write: the fault of the kill tests.
std::unique_ptr<ImageStore> killed_at_write(std::unique_ptr<ImageStore> inner, uint32_t n);

// Reads n bytes of the host file `fd` from `offset`, zeros past its end; false on a read error.
bool read_host_file(int fd, uint64_t offset, uint8_t* buf, size_t n);

// Opens a host image file for reading and writing, or for reading alone when the file or its
// file system is read-only (the medium is then write-protected). Null with a message when the
// file cannot be opened or is no regular file.
std::unique_ptr<ImageStore> open_host_image(const std::string& path, std::string& error);

// An image held in memory.
class MemoryImage : public ImageStore {
 public:
  explicit MemoryImage(std::vector<uint8_t> bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}
  uint64_t size() const override { return bytes_.size(); }
  bool writable() const override { return writable_; }
  bool read(uint64_t offset, uint8_t* buf, size_t n) override;
  bool write(uint64_t offset, const uint8_t* buf, size_t n) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  bool writable_;
};

}  // namespace pc

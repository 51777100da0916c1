// The bytes of a disk image: a host file, or a block of memory (tests, the fuzz target).
//
// A store never grows: a transfer that reaches past its end fails, so that a truncated image
// file is never extended or padded by a write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class ImageStore {
 public:
  virtual ~ImageStore() = default;
  virtual uint64_t size() const = 0;
  // False when the image cannot be written (a read-only image file).
  virtual bool writable() const = 0;
  // False on an I/O error or when the range reaches past the end.
  virtual bool read(uint64_t offset, uint8_t* buf, size_t n) = 0;
  virtual bool write(uint64_t offset, const uint8_t* buf, size_t n) = 0;
};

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

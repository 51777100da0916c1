// An image in memory that takes only a given number of writes, as if the process died then: the
// kill tests cut an operation after every k-th write and check what the image holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/drives/image/image_store.h"

namespace testing_support {

class KilledStore : public pc::ImageStore {
 public:
  // budget: the writes that still reach the image; a negative budget never runs out.
  KilledStore(std::vector<uint8_t>& bytes, int budget) : bytes_(bytes), budget_(budget) {}
  uint64_t size() const override { return bytes_.size(); }
  bool writable() const override { return true; }
  bool read(uint64_t offset, uint8_t* buf, size_t n) override {
    if (offset + n > bytes_.size()) return false;
    std::memcpy(buf, bytes_.data() + offset, n);
    return true;
  }
  bool write(uint64_t offset, const uint8_t* buf, size_t n) override {
    if (budget_ == 0 || offset + n > bytes_.size()) return false;
    if (budget_ > 0) --budget_;
    ++writes_;
    std::memcpy(bytes_.data() + offset, buf, n);
    return true;
  }
  int writes() const { return writes_; }
  // From now on only `budget` more writes reach the image (negative: all of them).
  void set_budget(int budget) { budget_ = budget; }

 private:
  std::vector<uint8_t>& bytes_;
  int budget_;
  int writes_ = 0;
};

}  // namespace testing_support

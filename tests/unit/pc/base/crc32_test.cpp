// CRC-32 against the check value of its standard and across the joins of its eight-byte steps.
#include "pc/base/crc32.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Crc32, GivesTheStandardCheckValueAndCarriesOnAcrossPieces) {
  const char* check = "123456789";
  EXPECT_EQ(pc::crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(pc::crc32(nullptr, 0), 0u);
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 13);
  const uint32_t whole = pc::crc32(bytes.data(), bytes.size());
  for (size_t cut : {1u, 3u, 8u, 13u, 511u, 999u})
    EXPECT_EQ(pc::crc32(bytes.data() + cut, bytes.size() - cut, pc::crc32(bytes.data(), cut)),
              whole)
        << cut;
}

// CRC-32 (the reflected polynomial EDB88320h of zip and PNG), for records that must tell a whole
// write from a torn one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The checksum of n bytes; `crc` carries on from the checksum of the bytes before them.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0);

}  // namespace pc

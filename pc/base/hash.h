// A small hash of bytes that is the same on every host and in every run (64-bit FNV-1a), for
// names derived from other names: a host name's alias, the key of a drive's root.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

constexpr uint64_t stable_hash(std::string_view bytes, uint64_t h = 0xCBF29CE484222325ull) {
  for (const char c : bytes) {
    h ^= uint8_t(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

}  // namespace pc

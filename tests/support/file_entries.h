// File entries for tests, made from their dotted names.
#pragma once

#include <cstring>
#include <string>

#include "pc/bios/memory.h"
#include "tvn/listing/file_entry.h"

namespace test {

// A File entry from "NAME.EXT", a size, a date-and-time value (date word high) and attributes.
inline tvn::FileEntry make_entry(const std::string& dotted, uint32_t size = 0,
                                 uint32_t date_time = 0, uint8_t attribute = 0x20) {
  tvn::FileEntry e;
  std::memset(e.bytes.data(), ' ', tvn::entry::kNameAndExtensionSize);
  const size_t dot = dotted.find('.');
  const std::string name = dotted.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : dotted.substr(dot + 1);
  std::memcpy(e.bytes.data() + tvn::entry::kName, name.data(), name.size());
  std::memcpy(e.bytes.data() + tvn::entry::kExtension, ext.data(), ext.size());
  e.bytes[tvn::entry::kAttribute] = attribute;
  pc::store32(e.bytes.data() + tvn::entry::kTime, date_time);
  pc::store32(e.bytes.data() + tvn::entry::kSize, size);
  return e;
}

}  // namespace test

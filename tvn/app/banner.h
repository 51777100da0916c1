// The embedded banner and the two colour tables that follow it in TVN.EXE. The colour-setup
// program finds the banner in the file and rewrites the tables directly after its end-of-text
// mark (config/colour_tables.h); start-up reads them (the monochrome table for video mode 7,
// the colour table otherwise).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/colour_tables.h"

namespace tvn {

// CR LF, nine digits, the product line and the maker's lines, each ended by CR LF, then the
// end-of-text mark. The array holds no NUL: the colour tables follow the mark at once.
inline constexpr char kBannerText[] =
    "\r\n"
    "198804121\r\n"
    "TARVO II Network Manager  (C) 1988 Branmor Systems\r\n"
    "Branmor Systems, 1410 Harbor Road, Millbrook, NY 12545\r\n"
    "Orders (800) 555-0148   Support (845) 555-0172\r\n"
    "\x1a";
constexpr size_t kBannerLength = sizeof kBannerText - 1;
static_assert(kBannerLength <= config::kMaxBannerLength);

struct BannerBlock {
  char banner[kBannerLength];
  uint8_t mono_colours[config::kColourTableSize];
  uint8_t colour_colours[config::kColourTableSize];
};
static_assert(offsetof(BannerBlock, mono_colours) == kBannerLength, "no gap after the banner");
static_assert(offsetof(BannerBlock, colour_colours) == kBannerLength + config::kColourTableSize);

}  // namespace tvn

// Defined once, as writable data, so the tables are read from the executable's bytes.
extern "C" tvn::BannerBlock tvn_banner;

// The embedded banner and the two colour tables that follow it in TVN.EXE. The colour-setup
// program finds the tables after the banner's end-of-text mark and rewrites them; start-up
// reads them (monochrome table for video mode 7, colour table otherwise).
#pragma once

#include <cstdint>

namespace tvn {

constexpr int kColourTableSize = 5;
constexpr int kBannerSize = 192;

struct BannerBlock {
  char banner[kBannerSize];  // CR LF, nine digits, product and maker lines, each CR LF, then 1Ah
  uint8_t mono_colours[kColourTableSize];
  uint8_t colour_colours[kColourTableSize];
};

}  // namespace tvn

// Defined once, as writable data, so the tables are read from the executable's bytes.
extern "C" tvn::BannerBlock tvn_banner;

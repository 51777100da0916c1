// TVN's two colour tables inside the file TVN.EXE: 5 bytes for monochrome, then 5 for colour,
// directly after the embedded banner's end-of-text mark. The colour-setup program finds them by
// the banner, as TVSTART finds the Configuration block by its signature, and rewrites only
// those 10 bytes.
//
// The banner is recognised by its head: CR LF, nine decimal digits, CR LF and the product
// name, then printable text and CR LF line ends up to the mark 1Ah, at most kMaxBannerLength
// bytes from its first byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/dos/dos.h"

namespace config {

constexpr int kColourTableSize = 5;
using ColourTable = std::array<uint8_t, kColourTableSize>;
// Black and white, in both tables, until the user chooses colours.
inline constexpr ColourTable kDefaultColours = {0x70, 0x07, 0x07, 0x0F, 0x07};

constexpr size_t kMaxBannerLength = 256;
constexpr uint8_t kEndOfText = 0x1A;
constexpr size_t kBannerDigits = 9;
inline constexpr char kBannerProduct[] = "TARVO II Network Manager";

struct ColourTables {
  ColourTable mono{};
  ColourTable colour{};
};

enum class ColourFileError {
  kNone,
  kCannotOpen,      // missing, or read-only for a write
  kNoBanner,        // not a TVN.EXE
  kSeveralBanners,  // the tables TVN uses cannot be told
  kShort,           // the file ends inside the tables
  kReadFailed,
  kWriteFailed,  // DOS failed or wrote fewer than 10 bytes
};

// Where the tables start in a file's bytes: the one banner found in `bytes` (its count in
// `banners`). Returns false when there is not exactly one, or the file ends inside the tables.
bool find_colour_tables(const uint8_t* bytes, size_t size, size_t& offset, int& banners);

// Reads both tables of the executable at `path` (a DOS path); `tables` is untouched on error.
ColourFileError read_colour_tables(pc::Dos& dos, const char* path, ColourTables& tables);
// Writes both tables into it, found again by the banner; the file is neither created nor
// truncated and nothing else in it changes. Nothing is written unless the banner is found once.
ColourFileError write_colour_tables(pc::Dos& dos, const char* path, const ColourTables& tables);

const char* describe(ColourFileError e);

}  // namespace config

#include "tvn/app/banner.h"

namespace {

constexpr tvn::BannerBlock make_banner_block() {
  tvn::BannerBlock b{};
  for (size_t i = 0; i < tvn::kBannerLength; ++i) b.banner[i] = tvn::kBannerText[i];
  for (int i = 0; i < config::kColourTableSize; ++i) {
    b.mono_colours[i] = config::kDefaultColours[size_t(i)];
    b.colour_colours[i] = config::kDefaultColours[size_t(i)];
  }
  return b;
}

}  // namespace

// Built at compile time: the executable holds the banner once, here, followed by the tables.
constinit tvn::BannerBlock tvn_banner __attribute__((used)) = make_banner_block();

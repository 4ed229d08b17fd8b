// The window's icon: the logo's "K" in chrome letters on a night-blue tile, drawn here so
// that it needs no file at run time.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::internal {

inline constexpr int kIconSize = 32;

// kIconSize x kIconSize pixels as 0xAARRGGBB, top row first.
std::vector<uint32_t> windowIcon();

}  // namespace pc::internal

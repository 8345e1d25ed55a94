#pragma once
// The ground tint under a map point. Until the map's tint colours are read, no ground tints.

#include <cstdint>

namespace zq {

// The tint (0x00RRGGBB) of the ground at (x, y); false when the ground gives none.
bool getGroundTint(int32_t x, int32_t y, uint32_t& tint);

}  // namespace zq

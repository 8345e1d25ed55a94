#pragma once
// The ground texture grid as the shell uses it so far: invalidating the whole grid queues every
// 32-pixel cell it covers at a scroll position onto the map display's changed cells, so that the
// drawing renders them again.

#include <cstdint>

namespace zq {

// The grid's cell size in map pixels.
inline constexpr int32_t kGroundCellSize = 32;

// Queues the cells of a grid of (screen width / 32 + 1) × (screen height / 32 + 1) cells whose
// top-left cell holds the map point (x, y).
void groundTex_invalidateAll(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);

}  // namespace zq

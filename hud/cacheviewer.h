#pragma once
// The developer's view of the engine's texture caches: each cache's texture shrunk into a 68-pixel
// grid cell with a frame whose colour shows how much it was used lately.

#include <cstdint>

namespace zq {

class CGfxEngine;

inline constexpr int32_t kCacheViewerCell = 68;

// The columns of the grid on a screen of the width: at least one.
int32_t CacheViewerColumns(int32_t screenWidth);
// Draws the caches the selector lists (1 pure-gfx, 2 min-tile caches of kinds other than 2 to 4,
// 3 min-tile caches of kinds 2 to 4); the line mouse command of the HUD context scrolls them.
void DrawGfxCacheViewer(CGfxEngine& gfx, int16_t selector);
// The scroll offset kept between frames.
int32_t& CacheViewerScroll();

}  // namespace zq

#pragma once
// The resource bar in the bottom-left corner of the in-game screen: the four stocks of the local
// party's network with their fill icons, the network's capacity and the party's supply.

#include <cstdint>

namespace zq {

class CGfxEngine;

// The fill icon of an amount against a capacity within its group of eight: 0 to 7 (7 also for a
// stock above the capacity); -1 for an amount of 0 or less (no icon).
int32_t ResourceBarIconLevel(float amount, int32_t capacity);

// Draws the bar through the engine for the local party of the HUD context; nothing without a
// resource network.
void DrawResourceBar(CGfxEngine& gfx);
// Forgets the sprite lists resolved so far.
void ResourceBarReset();

}  // namespace zq

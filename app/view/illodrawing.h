#pragma once
// The scripts' illustrations in the in-game frame: each frame every registered illo moves on by
// the frame's game milliseconds and the visible ones are drawn, unscaled, as windows into their
// images on the screen.

#include <cstdint>

namespace zq {

class CGfxEngine;

// Animates every illo of the game's registry by ms and draws the visible ones with their blend
// effect and colour; a tileable illo repeats its image across the window.
void DrawIllos(CGfxEngine& gfx, int32_t ms);

}  // namespace zq

#pragma once
// Sprites drawn at a fixed blend effect in white for game code outside the engine, and the
// game's shadow-drawing callback.

#include <cstdint>

namespace zq {

struct PUREGFX;

// Effect 4, the command's last flag cleared; answers 1.
int32_t drawPureGfxWithFx(PUREGFX* sprite, int32_t x, int32_t y);
// Effect 0, the last flag set; answers what the command answered.
int32_t drawPureGfxWithFxFlag(PUREGFX* sprite, int32_t x, int32_t y);
// Effect 5, and effect 4 or 5 at x rounded down to an even number; the last flag cleared;
// answer 1.
int32_t drawPureGfxWithFx5(PUREGFX* sprite, int32_t x, int32_t y);
int32_t drawPureGfxWithFxEven(PUREGFX* sprite, int32_t x, int32_t y);
int32_t drawPureGfxWithFx5Even(PUREGFX* sprite, int32_t x, int32_t y);

// How the game draws a shadow sprite; null until one is installed.
using ShadowDrawCallback = bool (*)(PUREGFX* sprite, int32_t x, int32_t y);
void setShadowDrawCallback(ShadowDrawCallback callback);
ShadowDrawCallback shadowDrawCallback();
// The engine's shadow sprite command; installShadowCallback makes it the game's callback.
bool drawPureGfxShadowCb(PUREGFX* sprite, int32_t x, int32_t y);
void installShadowCallback();

}  // namespace zq

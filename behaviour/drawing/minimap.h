#pragma once
// The minimap: a 192-pixel square in the bottom-right corner of the screen with the terrain image,
// the squads, buildings on alert, resource fields and building links, a map grid, the rectangle of
// the visible screen area, blinking game-event markers and the frame around it all. The minimap
// object's Draw handler runs it once a frame.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngineBrimel;

// Blend modes of the minimap's layers.
inline constexpr int16_t kMinimapBlendShade = 110;
inline constexpr int16_t kMinimapBlendLight = 111;
inline constexpr int16_t kMinimapBlendDark = 112;
inline constexpr int16_t kMinimapBlendViewFill = 113;
// Resource fields below this share of their energy blink.
inline constexpr float kMinimapLowField = 0.3f;

// Places the minimap object in the corner and draws the minimap into the engine.
void drawMinimap(_OBJECT& minimap, CGfxEngineBrimel& gfx);
// Forgets the looked-up sprite lists (they are looked up again on the next draw).
void forgetMinimapSprites();

}  // namespace zq

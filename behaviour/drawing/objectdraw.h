#pragma once
// The drawing of units and buildings: the parts of the object's part table, each a sprite of one
// of the type's sprite lists placed at its channel's attachment point and turned by its
// direction, drawn in its pass (normal, shadow, colour); a running dme replaces a pass's plain
// drawing by coloured, offset layers. Drawing reads the object and writes only its screen
// rectangle.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngineBrimel;

// One layer of a dme: blend mode, ARGB colour, shadow level (shadow pass), offset.
struct DrawLayer {
    int16_t blend = 0;
    uint32_t colour = 0;
    float shadow = 0.0f;
    int16_t dx = 0;
    int16_t dy = 0;
};
inline constexpr int32_t kMaxDrawLayers = 6;

// The highlight: each normal part once more in grey.
inline constexpr uint32_t kHighlightColour = 0xFF808080u;
inline constexpr int16_t kHighlightBlend = 4;

// Bits of debug variable 551 (the layer-hide mask) that switch the passes off.
inline constexpr int32_t kHideColourParts = 0x01;
inline constexpr int32_t kHideShadowParts = 0x02;
inline constexpr int32_t kHideNormalParts = 0x04;

// The engine the objects draw into (g_gfxEngine unless a test installs its own; null: back to it).
CGfxEngineBrimel& objectDrawEngine();
void setObjectDrawEngine(CGfxEngineBrimel* engine);

// Draws the object's parts (only while the engine records a frame).
void drawObjectParts(_OBJECT* object);
// The layers the object's dme gives the pass (0 normal, 1 shadow, 2 colour), at most six; 0 means
// the pass is drawn plainly. Never changes the dme: its end is the tick's (do_dme_step).
int32_t do_dme_getDrawLayers(DrawLayer* layers, const _OBJECT* object, int32_t pass);
// Sets blend mode and colour, the colour first faded by the object's fade factor (blend modes up
// to 6: the colour's RGB for modes 2 and 5, nothing for 3, its alpha for the others).
void do_draw_applyLayer(uint32_t colour, int16_t blend, const _OBJECT* object);

}  // namespace zq

#pragma once
// The developer variables the in-game frame reads, set from the developer console, and the
// developer drawing it calls.

#include <cstdint>

namespace zq {

// Bits of the developer draw-flag word.
inline constexpr uint16_t kDrawFlagPipeTest = 0x40;     // the pipe test runs instead of the frame
inline constexpr uint16_t kDrawFlagAllToNcvp = 0x400;   // every object processed one tick in 32
inline constexpr uint16_t kDrawFlagVertexCacheText = 0x800;
// Bits of the layer-hide mask.
inline constexpr int32_t kHideObjects = 0x08;
inline constexpr int32_t kHideGround = 0x20;

struct DevVariables {
    uint8_t lineOfFireOverlay = 0;   // 0x201
    uint8_t commandQueueText = 0;    // 0x204
    int16_t textureStats = 0;        // 0x212
    int16_t hideResourceBar = 0;     // 0x21D
    int16_t statisticsOverlay = 0;   // 0x221: 0 off, 1 frame rate, 2 full
    int16_t engineFlagBit31 = 0;     // 0x224
    uint16_t drawFlags = 4;          // 0x226
    int32_t layerHideMask = 0;       // 0x227
};
extern DevVariables g_devVars;

// The developer pipe test that replaces the frame while its bit is set; the developer overlays
// draw nothing yet.
void DrawPipeTest();

}  // namespace zq

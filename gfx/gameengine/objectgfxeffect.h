#pragma once
// ObjectGfxEffect: the sprite-effect state a game object keeps (flashes, fades, glows, tints) as
// a flag word and a block of ten words, its per-object phase, and the once-per-frame stepping of
// its counters. The game's engine draws a sprite with it through its effect callback.

#include <cstdint>

namespace zq {

enum : uint32_t {
    OGFX_HITFLASH = 0x000001,     // light-green tint and a fading glow (word 0 in 11-ms steps)
    OGFX_DAMAGE = 0x000002,       // red back to white (word 6 in 7-ms steps), then cleared
    OGFX_SHIELD = 0x000004,       // an aura from the shield level (word 8)
    OGFX_FADEIN = 0x000020,       // word 2 up to 255 in 7-ms steps
    OGFX_FADEOUT = 0x000040,      // word 2 down to 0 in 7-ms steps
    OGFX_HIGHLIGHT = 0x000080,    // light-green tint for 100 ms, then cleared
    OGFX_DARKCOPY = 0x200000,     // a dark shadow copy
    OGFX_PARTYSTRONG = 0x400000,  // a strong party-coloured copy
    OGFX_PARTYFADE = 0x800000,    // a party-coloured copy fading to grey (word 0), then cleared
};

struct ObjectGfxEffect {
    static constexpr int32_t kWords = 10;

    uint32_t flags = 0;
    uint32_t words[kWords] = {};
    float phase = 0;  // the object's own float that offsets the hit flash
};

// Resets the counters of each bit, then sets the bits.
void resetObjectGfxEffect(ObjectGfxEffect& effect, uint32_t bits);
void clearObjectGfxEffect(ObjectGfxEffect& effect, uint32_t bits);
// Advances the counters of the set bits by a frame of frameMs milliseconds.
void updateObjectGfxEffect(ObjectGfxEffect& effect, uint32_t frameMs);

}  // namespace zq

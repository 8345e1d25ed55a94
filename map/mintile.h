#pragma once
// _MINTILE: the min-tile record as the graphics engine uses it: its cache links, its quad, its
// flags and its 32 x 32 pixels of 16 bits. The tile sets fill the rest of the map's tile data.

#include <cstdint>

#include "zqgapi_lib/zqgapi.h"

namespace zq {

class CGfxCacheMinTile;

// Min-tile flags (the low byte is a signed height).
enum : uint16_t {
    MINTILE_4444 = 0x0100,
    MINTILE_PLACEHOLDER = 0x0200,
    MINTILE_DARKUNDER = 0x0400,
    MINTILE_OPAQUE = 0x0800,
    MINTILE_NEVERDRAWN = 0x1000,
    MINTILE_1555 = 0x4000,
    MINTILE_COVERING = 0x8000,
};

struct _MINTILE {
    static constexpr int32_t kSize = 32;

    // Cache links: the cache's texture (null while not cached), the cache and the slot.
    const TextureRef* pCacheTex = nullptr;
    VCRef vcRef;
    CGfxCacheMinTile* pCache = nullptr;
    int16_t sCacheSlot = 0;
    uint16_t usFlags = 0;
    uint16_t pixels[kSize * kSize] = {};
};

}  // namespace zq

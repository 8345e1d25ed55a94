#pragma once
// _MINTILE: one 32 x 32 min-tile of a tile set's store: its flags, the attribute words of its four
// 16 x 16 quarters, its 16-bit pixels and the links the graphics engine's min-tile cache keeps.

#include <cstdint>

#include "zqgapi_lib/zqgapi.h"

namespace zq {

class CGfxCacheMinTile;

// Min-tile flags; the low byte is the cell's code.
enum : uint16_t {
    MINTILE_4444 = 0x0100,        // pixels are 4-4-4-4
    MINTILE_NOPIXELS = 0x0200,    // keeps no pixels
    MINTILE_KEYCHANGED = 0x0400,  // the alpha-key pass changed pixels
    MINTILE_SPECIALCODE = 0x0800, // the code is a special code
    MINTILE_EMPTY = 0x1000,       // every pixel is 0
    MINTILE_HASATTRIBS = 0x2000,  // a quarter attribute word is non-zero
    MINTILE_1555 = 0x4000,        // alpha-keyed 1-5-5-5 pixels
    MINTILE_OPAQUE = 0x8000,      // no transparent pixel
    MINTILE_CODEMASK = 0x00FF,
    // The same bits as the drawing reads them: a tile without pixels is drawn as a placeholder,
    // one whose alpha key changed pixels is drawn over a dark under-layer in blend mode 0.
    MINTILE_PLACEHOLDER = MINTILE_NOPIXELS,
    MINTILE_DARKUNDER = MINTILE_KEYCHANGED,
};

// The code (special code 15) that marks a cell empty.
inline constexpr uint16_t kMinTileEmptyCode = 0x8F;
// A cell without a min-tile.
inline constexpr uint16_t kNoMinTile = 0xFFFF;

struct _MINTILE {
    static constexpr int32_t kSize = 32;
    static constexpr int32_t kPixels = kSize * kSize;

    uint32_t lReserved = 0;
    uint16_t usFlags = 0;
    uint32_t attribs[2][2] = {};
    int16_t sLast = -1;

    // Cache links: the cache's texture (null while not cached), the cache and the slot.
    const TextureRef* pCacheTex = nullptr;
    VCRef vcRef;
    CGfxCacheMinTile* pCache = nullptr;
    int16_t sCacheSlot = 0;

    // The pixels, row-major; all 0 while the min-tile keeps none (MINTILE_NOPIXELS, MINTILE_EMPTY).
    uint16_t pixels[kPixels] = {};
};

}  // namespace zq

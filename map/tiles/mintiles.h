#pragma once
// CMinTiles: the min-tile store of one tile set: the 32 x 32 blocks cut out of its image tiles,
// numbered in the order they were cut. A map cell's global min-tile number is the store's base
// plus the index in the store; a released min-tile leaves its slot empty and its number unused.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/engine/mintile.h"

namespace zq {

struct _TILE;

class CMinTiles {
public:
    // Drops a min-tile from the graphics engine's cache before it is freed (none headless).
    using CacheForget = void (*)(const _MINTILE*);

    CMinTiles() = default;
    CMinTiles(const CMinTiles&) = delete;
    CMinTiles& operator=(const CMinTiles&) = delete;
    virtual ~CMinTiles() { clear(); }

    // Frees every entry; the base is kept.
    void clear();
    void cutMinTile(_TILE& tile, int32_t index, bool refreshOnly);
    // Cuts every cell of an image tile; other tiles are left alone.
    void cutTile(_TILE& tile);
    void releaseMinTile(_TILE& tile, int32_t index);
    // The first pixel of the cell in the tile's image; null (with an error box when the index is
    // outside the tile) when there is none.
    static uint16_t* getDataPtr(_TILE& tile, int32_t index);
    void convertTo4444();
    void check4444();
    // table[base + i] for every index below count; table grows to fit.
    void computeAverageColours(std::vector<uint32_t>& table) const;

    _MINTILE* entry(int32_t index) const;
    // Makes this store a copy of another: the same base, count and entries (flags, attributes and
    // pixels), none of them cached yet; the old entries are freed first.
    void copyFrom(const CMinTiles& other);
    bool covers(int32_t globalNumber) const { return globalNumber >= base && globalNumber < base + count; }

    int32_t base = 0;
    int32_t count = 0;

    // Settings of the program: the cache hook and the display's 16-bit format (0 = 6-5-5,
    // 1 = 5-6-5, 2 = 1-5-5-5; -1 before the display is set up leaves the pixels as they are).
    static void setCacheForget(CacheForget forget) { s_cacheForget = forget; }
    static void setDisplayFormat(int32_t format) { s_displayFormat = format; }
    static int32_t displayFormat() { return s_displayFormat; }

private:
    void freeEntry(int32_t index);
    static void forget(const _MINTILE* tile);

    std::vector<std::unique_ptr<_MINTILE>> m_entries;

    static CacheForget s_cacheForget;
    static int32_t s_displayFormat;
};

// The average A-R-G-B of one min-tile entry.
uint32_t minTileAverageColour(const _MINTILE* tile);

}  // namespace zq

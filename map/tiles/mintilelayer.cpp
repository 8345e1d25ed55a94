// CMinTileLayer: the cells of one map layer and their count of used cells.
#include "map/tiles/mintilelayer.h"

#include <algorithm>

#include "gfx/engine/mintile.h"

namespace zq {

namespace {

// Both buffers are recreated here, so whatever they held is gone. The fill uses inclusive corners,
// hence w - 1 and h - 1.
void makeEmpty(CMemRectBuffer& tiles, CMemRectBuffer& effects, int32_t w, int32_t h)
{
    tiles.create16(w, h);
    tiles.fillRect(0, 0, w - 1, h - 1, kNoMinTile);
    effects.create8(w, h);
}

}  // namespace

void CMinTileLayer::create(int32_t w, int32_t h)
{
    makeEmpty(tiles, effects, w, h);
    width = w;
    height = h;
    used = 0;
}

void CMinTileLayer::resize(int32_t w, int32_t h)
{
    if (!exists())
        return;
    CMemRectBuffer newTiles, newEffects;
    // The new contents are built in temporaries because emptying the members first would lose the
    // cells to keep. The old width and height must also stay valid until the shared area is worked
    // out: going from 10 x 4 to 6 x 8 keeps 6 x 4 cells.
    makeEmpty(newTiles, newEffects, w, h);
    const int32_t keepW = std::min(w, width), keepH = std::min(h, height);
    for (int32_t y = 0; y < keepH; ++y) {
        for (int32_t x = 0; x < keepW; ++x) {
            newTiles.set(x, y, tiles.get(x, y));
            newEffects.set(x, y, effects.get(x, y));
        }
    }
    makeEmpty(tiles, effects, w, h);
    tiles.copyFrom(newTiles, 0, 0);
    effects.copyFrom(newEffects, 0, 0);
    width = w;
    height = h;
    // Shrinking can cut off used cells, so the old count can't be carried over.
    recount();
}

void CMinTileLayer::clear()
{
    if (tiles.hasCells())
        tiles.fillRect(0, 0, width - 1, height - 1, kNoMinTile);
    if (effects.hasCells())
        effects.fillRect(0, 0, width - 1, height - 1, 0);
    used = 0;
}

void CMinTileLayer::setCell(int32_t x, int32_t y, uint16_t tileNumber, uint8_t effect)
{
    if (!exists() || x < 0 || y < 0 || x >= width || y >= height)
        return;
    // The old number is read before it is overwritten because only a change between empty and
    // non-empty moves the count. Replacing tile 5 with 9 leaves used alone, while replacing 5 with
    // 0xFFFF lowers it by one.
    const uint16_t old = static_cast<uint16_t>(tiles.get(x, y));
    tiles.set(x, y, tileNumber);
    effects.set(x, y, effect);
    if (old == kNoMinTile && tileNumber != kNoMinTile)
        ++used;
    else if (old != kNoMinTile && tileNumber == kNoMinTile)
        --used;
}

void CMinTileLayer::recount()
{
    used = 0;
    if (!exists())
        return;
    const auto* cells = static_cast<const uint16_t*>(tiles.getCells());
    // The product is taken in 64 bits so that large dimensions can't overflow.
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i)
        used += cells[i] != kNoMinTile;
}

uint16_t CMinTileLayer::tileAt(int32_t x, int32_t y)
{
    if (!exists() || !tiles.isInside(x, y))
        return kNoMinTile;
    return static_cast<uint16_t>(tiles.get(x, y));
}

uint8_t CMinTileLayer::effectAt(int32_t x, int32_t y)
{
    if (!effects.hasCells() || !effects.isInside(x, y))
        return 0;
    return static_cast<uint8_t>(effects.get(x, y));
}

}  // namespace zq

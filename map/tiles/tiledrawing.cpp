// Tile drawing: whole tiles and single cells with their marker overlays.
#include "map/tiles/tiledrawing.h"

#include <algorithm>
#include <array>
#include <utility>

#include "gfx/engine/gfxengine.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tile.h"
#include "map/tiles/tiles.h"

namespace zq {

namespace {

// Tile flag bits the drawing reads.
constexpr uint32_t kTileSelected = 0x001;
constexpr uint32_t kTileFrameBit1 = 0x002;
constexpr uint32_t kTileFrameBit3 = 0x008;
constexpr uint32_t kTileRecodeBit5 = 0x020;
constexpr uint32_t kTileHalfBit7 = 0x080;
constexpr uint32_t kTileHiddenBit8 = 0x100;

constexpr int32_t kQuarter = 16;
// The sixteen codes from -128 to -113 are the special ones; getTileSpecialCode maps them to 0 to
// 15.
constexpr int32_t kSpecialLow = -128;
constexpr int32_t kSpecialHigh = -113;
constexpr int32_t kThickLine = 5;

// A copy of the blend code last given to the engine, because drawMinTileBlended takes the code as
// an argument with each cell.
int16_t g_minTileBlend = 0;
TileQuarterDrawer g_quarterDrawer = nullptr;

// The tiles (and cells) a walk went through: it ends after the step limit or on a repeat.
class Walk {
public:
    bool enter(const _TILE* tile, int32_t cell)
    {
        if (!tile || m_count >= kTileDrawMaxSteps)
            return false;
        // Steps are compared as pairs of tile and cell, with cell -1 standing for the whole tile.
        // A tile may therefore be passed again through another of its cells.
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_seen[size_t(i)] == std::pair{tile, cell})
                return false;
        }
        m_seen[size_t(m_count++)] = {tile, cell};
        return true;
    }
    // Takes back the latest successful enter, so the list holds just the current path. Without it,
    // two cells that refer to the same source would look like a repeat, and the second would not
    // be drawn.
    void leave() { --m_count; }

private:
    std::array<std::pair<const _TILE*, int32_t>, kTileDrawMaxSteps> m_seen{};
    int32_t m_count = 0;
};

uint16_t cellAttrib(const _TILE& tile, int32_t cell)
{
    return cell >= 0 && size_t(cell) < tile.minTileAttribs.size() ? tile.minTileAttribs[size_t(cell)] : 0;
}

void opacityMarker(CGfxEngine& engine, int32_t x, int32_t y)
{
    engine.setBlendFx(kTileOverlayBlend);
    engine.setColor(kTileOpaqueMarkColor);
    engine.drawRect(x, y, x + kTileCellSize, y + kTileCellSize);
}

void quarterMarks(CGfxEngine& engine, const _MINTILE& entry, int32_t x, int32_t y)
{
    // An installed drawer replaces the built-in frames entirely and gets the four attribute words
    // in row-major order.
    if (g_quarterDrawer) {
        g_quarterDrawer(engine, &entry.attribs[0][0], x, y);
        return;
    }
    engine.setBlendFx(kTileOverlayBlend);
    engine.setColor(kTileQuarterColor);
    for (int32_t qy = 0; qy < 2; ++qy) {
        for (int32_t qx = 0; qx < 2; ++qx) {
            if (entry.attribs[qy][qx] == 0)
                continue;
            const int32_t left = x + qx * kQuarter, top = y + qy * kQuarter;
            // Frame corners are inclusive: at x 100 the right-hand quarter runs from 116 to 131.
            engine.drawFrame(left, top, left + kQuarter - 1, top + kQuarter - 1, 0);
        }
    }
}

// Draws one cell at screen position x, y, following reference cells until an image cell is
// reached. Cells without a store entry draw nothing, not even markers, except for the opacity
// marker of a reference cell.
void cellImpl(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t cell, int32_t x, int32_t y,
              uint32_t flags, Walk& walk)
{
    if (!target.engine || !tile || cell < 0 || cell >= tile->cells)
        return;
    CGfxEngine& engine = *target.engine;
    const uint16_t attrib = cellAttrib(*tile, cell);
    if (tile->type == TILE_REFERENCE) {
        if (size_t(cell) < tile->refs.size()) {
            const _TILEREF& ref = tile->refs[size_t(cell)];
            // A reference whose tile pointer is still null is refused by enter, so the recursion
            // gets a real tile.
            if (ref.tileNumber != -1 && ref.cell != -1 && walk.enter(ref.tile, ref.cell)) {
                // TILEDRAW_REFCELL keeps the source cell from drawing its own opacity marker; the
                // reference cell decides that from its own attribute word.
                cellImpl(target, tiles, ref.tile, ref.cell, x, y, flags | TILEDRAW_REFCELL, walk);
                walk.leave();
            }
        }
        if ((flags & TILEDRAW_MARKERS) && (attrib & MINTILE_OPAQUE))
            opacityMarker(engine, x, y);
        return;
    }
    if (tile->type != TILE_IMAGE || size_t(cell) >= tile->minTileNumbers.size() || !tiles.store())
        return;
    const uint16_t number = tile->minTileNumbers[size_t(cell)];
    _MINTILE* entry = number == kNoMinTile ? nullptr : tiles.store()->entry(number);
    if (!entry)
        return;
    // Empty entries have nothing to show unless they are marked as placeholders.
    if (!(entry->usFlags & MINTILE_EMPTY) || (entry->usFlags & MINTILE_PLACEHOLDER))
        engine.drawMinTileBlended(entry, x, y, g_minTileBlend, 1.0f, false);
    if (flags & TILEDRAW_QUARTERS)
        quarterMarks(engine, *entry, x, y);
    // The height mark is left out for the whole tile when its first cell holds a special code,
    // since that code is not a height.
    if ((flags & TILEDRAW_MARKERS) && getTileSpecialCode(*tile, tiles) == -1) {
        // The code is signed and counts steps of 4 pixels: code -2 gives h = -8, so the cross is
        // centred 8 pixels above y.
        const int32_t h = 4 * int32_t(int8_t(entry->usFlags & MINTILE_CODEMASK));
        engine.setBlendFx(kTileOverlayBlend);
        engine.setColor(kTileHeightMarkColor);
        engine.drawLine(x + 16, y + h + 4, x + 16, y + h - 3, 0);
        engine.drawLine(x + 6, y + h, x + 27, y + h, 0);
    }
    if ((flags & TILEDRAW_MARKERS) && !(flags & TILEDRAW_REFCELL) && (attrib & MINTILE_OPAQUE))
        opacityMarker(engine, x, y);
}

// The tile a variant or proxy tile draws in its place; null when there is none.
const _TILE* standIn(const _TILE& tile, const CTiles& tiles)
{
    if (tile.type == TILE_VARIANT) {
        // The stored count is capped at the array's size, so a larger one can't lead the index
        // past the end.
        const int32_t count = std::min(tile.variantCount, kTileMaxVariants);
        if (tile.currentVariant < 0 || tile.currentVariant >= count)
            return nullptr;
        return tiles.findByNumber(tile.variants[size_t(tile.currentVariant)]);
    }
    if (tile.type == TILE_PROXY)
        return tiles.findByNumber(tile.standsFor != 0 ? tile.standsFor : tile.standsForCells);
    return nullptr;
}

void frames(CGfxEngine& engine, const _TILE& tile, int32_t x, int32_t y, uint32_t flags)
{
    // Remembers the colour of the latest frame for the closing pass. With the select frame on and
    // frame bit 3 set, a thin frame is drawn, then a thick one in the bit 3 colour, then a thin
    // one in that same colour.
    uint32_t last = kTileFrameColor;
    const auto frame = [&](int32_t width, uint32_t color) {
        engine.setBlendFx(kTileOverlayBlend);
        engine.setLineWidth(width);
        engine.setColor(color);
        engine.drawFrame(x, y, x + tile.width - 1, y + tile.height - 1, 0);
        last = color;
    };
    if (flags & TILEDRAW_SELECTFRAME)
        frame(1, (tile.flags & kTileRecodeBit5) ? kTileFrameRecodeColor : kTileFrameColor);
    if (tile.flags & kTileFrameBit3)
        frame(kThickLine, kTileFrameBit3Color);
    if (tile.flags & kTileFrameBit1)
        frame(kThickLine, kTileFrameBit1Color);
    // The selection of a tile drawn in place of a variant or proxy is not shown.
    if (!(flags & TILEDRAW_FORVARIANT) && (tile.flags & kTileSelected))
        frame(1, kTileFrameSelectedColor);
    if (flags & TILEDRAW_SELECTFRAME)
        frame(1, last);
    // Thick frames change the engine's line width, and lines such as the height mark rely on it
    // being 1.
    engine.setLineWidth(1);
}

void tileImpl(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t mapX, int32_t mapY,
              uint32_t flags, Walk& walk)
{
    if (!target.engine || !tile)
        return;
    CGfxEngine& engine = *target.engine;
    // The pair -1, -1 asks for the tile's own position, rounded down to a multiple of 32: 70
    // becomes 64 and -5 becomes -32.
    if (mapX == -1 && mapY == -1) {
        mapX = tile->x & ~(kTileCellSize - 1);
        mapY = tile->y & ~(kTileCellSize - 1);
    }
    bool reset = false;
    if (!(flags & TILEDRAW_BLENDCHOSEN)) {
        if (tile->flags & kTileHiddenBit8)
            return;
        setMinTileBlend(engine, (tile->flags & kTileHalfBit7) ? kTileBlendHalf : tile->effectCode());
        flags |= TILEDRAW_BLENDCHOSEN;
        reset = true;
    }
    // Overrides the blend chosen above, and also one chosen by the caller.
    if (flags & TILEDRAW_BLEND88) {
        setMinTileBlend(engine, kTileBlendHalf);
        reset = true;
    }
    const int32_t x = mapX - target.viewX, y = mapY - target.viewY;
    if (!(flags & TILEDRAW_FRAMESONLY)) {
        if (tile->type == TILE_IMAGE && !(flags & TILEDRAW_NOBACKING)) {
            engine.setBlendFx(kTileOverlayBlend);
            engine.setColor(kTileBackgroundColor);
            engine.drawRect(x, y, x + tile->width - 1, y + tile->height - 1);
        }
        if (tile->type == TILE_IMAGE || tile->type == TILE_REFERENCE) {
            const int32_t columns = tile->columns();
            // A tile narrower than 32 pixels has no columns; testing that first avoids a division
            // by zero.
            for (int32_t cell = 0; columns > 0 && cell < tile->cells; ++cell)
                cellImpl(target, tiles, tile, cell, x + (cell % columns) * kTileCellSize,
                         y + (cell / columns) * kTileCellSize, flags, walk);
        } else if (const _TILE* other = standIn(*tile, tiles); other && walk.enter(other, -1)) {
            tileImpl(target, tiles, other, mapX, mapY, (flags & ~TILEDRAW_SELECTFRAME) | TILEDRAW_FORVARIANT, walk);
            walk.leave();
        }
    }
    frames(engine, *tile, x, y, flags);
    // Only a call that set the blend puts it back to 0, so the code doesn't carry over into
    // whatever is drawn next.
    if (reset)
        setMinTileBlend(engine, 0);
}

}  // namespace

void setTileQuarterDrawer(TileQuarterDrawer drawer)
{
    g_quarterDrawer = drawer;
}

int16_t minTileBlend()
{
    return g_minTileBlend;
}

void setMinTileBlend(CGfxEngine& engine, int16_t code)
{
    // Both copies have to change together; setting the engine alone would leave cells drawn with
    // the old code.
    g_minTileBlend = code;
    engine.setMinTileBlend(code);
}

void drawMinTileCell(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t cell, int32_t x,
                     int32_t y, uint32_t flags)
{
    Walk walk;
    // The starting cell is entered too, so a reference chain leading back to it stops. A null tile
    // is refused here and nothing is drawn.
    if (walk.enter(tile, cell))
        cellImpl(target, tiles, tile, cell, x, y, flags, walk);
}

void drawTile(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t mapX, int32_t mapY,
              uint32_t flags)
{
    Walk walk;
    if (walk.enter(tile, -1))
        tileImpl(target, tiles, tile, mapX, mapY, flags, walk);
}

int32_t getTileSpecialCode(const _TILE& tile, const CTiles& tiles)
{
    const int32_t code = getMinTileCode(0, &tile, tiles);
    // Code -120 gives 8, while an ordinary code such as 0 gives -1.
    return code >= kSpecialLow && code <= kSpecialHigh ? code - kSpecialLow : -1;
}

int32_t getMinTileCode(int32_t cell, const _TILE* tile, const CTiles& tiles)
{
    int32_t imageCell = -1;
    const _TILE* image = resolveTileCell(const_cast<_TILE*>(tile), cell, tiles, &imageCell);
    if (!image || image->type != TILE_IMAGE)
        return 0;
    // The code is read as a signed byte, so 0x88 comes out as -120. Cells that don't resolve to an
    // image tile have already returned 0.
    return int8_t(cellAttrib(*image, imageCell) & MINTILE_CODEMASK);
}

}  // namespace zq

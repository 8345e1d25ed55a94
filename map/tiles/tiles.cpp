// CTiles: the tile table, freeing tiles, resolving references and the min-tile codes of cells.
#include "map/tiles/tiles.h"

#include <algorithm>

#include "map/tiles/mintiles.h"

namespace zq {

// Goes through freeTile so that image tiles give their min-tiles back. The store they were cut
// into must therefore still be set and alive when this runs.
void CTiles::clear()
{
    for (auto& tile : m_tiles)
        freeTile(tile);
    m_tiles.clear();
    nextNumber = 1;
}

// Hands out the next count but does not write it into the tile; findByNumber goes by the tile's
// own number field.
int32_t CTiles::add(std::unique_ptr<_TILE> tile)
{
    m_tiles.push_back(std::move(tile));
    return nextNumber++;
}

// A linear search, so when two tiles share a number the earlier one in the table wins. Slots
// emptied by freeTile are passed over.
_TILE* CTiles::findByNumber(int32_t number) const
{
    for (const auto& tile : m_tiles) {
        if (tile && tile->number == number)
            return tile.get();
    }
    return nullptr;
}

void CTiles::freeTile(std::unique_ptr<_TILE>& tile)
{
    if (!tile)
        return;
    // The cells are released before the reset because the store needs the tile to find them.
    // Without a store there is nothing to give back.
    if (tile->type == TILE_IMAGE && m_store) {
        for (int32_t i = 0; i < tile->cells; ++i)
            m_store->releaseMinTile(*tile, i);
    }
    tile.reset();
}

int32_t CTiles::removeFlagged(uint32_t bits)
{
    int32_t removed = 0;
    for (auto& tile : m_tiles) {
        if (tile && (tile->flags & bits)) {
            freeTile(tile);
            ++removed;
        }
    }
    // Erasing waits until the loop is done, so the loop never runs over a changing vector. Slots
    // that were already empty go too, but are not counted.
    std::erase_if(m_tiles, [](const std::unique_ptr<_TILE>& tile) { return !tile; });
    return removed;
}

// Has to run after the whole table is read, since a reference may name a tile that comes later in
// the file. A number that is not found leaves a null pointer, which resolveTileCell treats as an
// empty cell.
void CTiles::resolveReferences()
{
    for (const auto& tile : m_tiles) {
        if (!tile || tile->type != TILE_REFERENCE)
            continue;
        for (_TILEREF& ref : tile->refs) {
            if (ref.resolve)
                ref.tile = findByNumber(ref.tileNumber);
        }
    }
}

// For a height of 128 the four rows get 16, 8, 0 and -8. The lower clamp of -112 keeps default
// codes out of the range that setMinTileCode marks as special.
void CTiles::setDefaultMinTileCodes(_TILE& tile)
{
    const int32_t columns = tile.columns();
    for (int32_t cell = 0; cell < tile.cells; ++cell) {
        const int32_t row = cell / std::max(columns, 1);
        setMinTileCode(cell, tile, std::clamp((tile.height / 2 - kTileCellSize * row) / 4, -112, 127));
    }
    tile.flags &= ~TILEF_RECOMPUTECODES;
}

// Writes to the image cell that finally supplies the min-tile, so a code set through a reference
// shows in every tile that uses the same cell. A walk that ends without an image cell changes
// nothing.
void CTiles::setMinTileCode(int32_t cell, _TILE& tile, int32_t code)
{
    int32_t imageCell = cell;
    _TILE* image = tile.type == TILE_IMAGE ? &tile : resolveTileCell(&tile, cell, *this, &imageCell);
    if (!image || image->type != TILE_IMAGE || imageCell < 0 || size_t(imageCell) >= image->minTileAttribs.size())
        return;
    uint16_t& attr = image->minTileAttribs[size_t(imageCell)];
    // The code goes into the low byte as a signed value and the high byte is kept: 16 is stored as
    // 0x10, -120 as 0x88. Codes below -112 also set the special flag, others clear it.
    attr = uint16_t((attr & 0xFF00) | (uint8_t(int8_t(code))));
    attr = code < -112 ? uint16_t(attr | MINTILE_SPECIALCODE) : uint16_t(attr & ~MINTILE_SPECIALCODE);
    if (m_store)
        m_store->cutMinTile(*image, imageCell, true);
}

namespace {

// Walks longer than the table can only be loops.
size_t stepLimit(const CTiles& tiles)
{
    return tiles.tiles().size() + 1;
}

}  // namespace

// Follows variants and proxies only, so a reference tile is returned as it is. Running out of
// steps, a missing number or an empty variant tile gives null.
_TILE* resolveTile(_TILE* tile, const CTiles& tiles)
{
    for (size_t steps = stepLimit(tiles); tile && steps > 0; --steps) {
        if (tile->type == TILE_VARIANT) {
            if (tile->variantCount <= 0)
                return nullptr;
            tile = tiles.findByNumber(tile->variants[size_t(tile->currentVariant)]);
        } else if (tile->type == TILE_PROXY) {
            tile = tiles.findByNumber(tile->standsFor != 0 ? tile->standsFor : tile->standsForCells);
        } else {
            return tile;
        }
    }
    return nullptr;
}

// The cell number changes only at a reference; variants and proxies pass it on unchanged to the
// next tile. outCell is written only when a tile is found.
_TILE* resolveTileCell(_TILE* tile, int32_t cell, const CTiles& tiles, int32_t* outCell)
{
    for (size_t steps = stepLimit(tiles); tile && steps > 0; --steps) {
        if (tile->type == TILE_REFERENCE) {
            if (cell < 0 || size_t(cell) >= tile->refs.size())
                return nullptr;
            const _TILEREF& ref = tile->refs[size_t(cell)];
            if (ref.tileNumber == -1 || ref.cell == -1 || !ref.tile)
                return nullptr;
            tile = ref.tile;
            cell = ref.cell;
        } else if (tile->type == TILE_VARIANT) {
            if (tile->variantCount <= 0)
                return nullptr;
            tile = tiles.findByNumber(tile->variants[size_t(tile->currentVariant)]);
        } else if (tile->type == TILE_PROXY) {
            // Cells follow standsForCells alone, whereas resolveTile prefers standsFor when it is
            // not zero.
            tile = tiles.findByNumber(tile->standsForCells);
        } else {
            if (outCell)
                *outCell = cell;
            return tile;
        }
    }
    return nullptr;
}

uint16_t getMinTileIndex(_TILE* tile, int32_t cell, const CTiles& tiles)
{
    int32_t imageCell = -1;
    _TILE* image = resolveTileCell(tile, cell, tiles, &imageCell);
    // The cell number of a reference comes from the file unchecked, so it is compared with the
    // image's table here before use.
    if (!image || image->type != TILE_IMAGE || imageCell < 0 || size_t(imageCell) >= image->minTileNumbers.size())
        return kNoMinTile;
    return image->minTileNumbers[size_t(imageCell)];
}

// Odd sides round the half up: a width of 33 adds 17, a width of 96 adds 48.
void getTileEntryCentre(const _TILE& tile, int32_t& x, int32_t& y)
{
    x = tile.x + (tile.width + 1) / 2;
    y = tile.y + (tile.height + 1) / 2;
}

}  // namespace zq

// _TILE: making an empty image tile.
#include "map/tiles/tile.h"

#include "gfx/engine/mintile.h"

namespace zq {

_TILE makeImageTile(int32_t number, int16_t width, int16_t height, bool withImage)
{
    _TILE tile;
    tile.type = TILE_IMAGE;
    tile.number = number;
    tile.width = width;
    tile.height = height;
    // Width and height must be set before this, as columns and rows derive from them. A 64 x 96
    // tile has 2 * 3 = 6 cells and 4 * 6 = 24 quarter words.
    tile.cells = tile.columns() * tile.rows();
    tile.attribs.assign(size_t(width / 16) * size_t(height / 16), 0);
    tile.minTileNumbers.assign(size_t(tile.cells), kNoMinTile);
    tile.minTileAttribs.assign(size_t(tile.cells), 0);
    if (withImage)
        tile.image.reset(pureGfx_new(2, width, height));
    return tile;
}

}  // namespace zq

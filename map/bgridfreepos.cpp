// Free positions on the building grid.
#include "map/bgridfreepos.h"

#include "map/buildinggrid.h"
#include "zqgen_lib/geometry.h"

namespace zq {

namespace {

// Looks for a free point near a wanted one on the program's building grid. The wanted point is
// tried first, then points a whole number of cells away in spiral order, until one is inside the
// map's margin and on a free cell.
bool insideMap(CBuildingGrid& grid, int32_t x, int32_t y)
{
    // The grid has one cell more than the map in each direction.
    const int32_t width = (grid.cells().getWidth() - 1) * grid.cellWidth;
    const int32_t height = (grid.cells().getHeight() - 1) * grid.cellHeight;
    return x >= kFreePosMapMargin && y >= kFreePosMapMargin && x < width - kFreePosMapMargin &&
           y < height - kFreePosMapMargin;
}

}  // namespace

bool do_bgrid_isFree(int32_t x, int32_t y)
{
    return buildingGrid().cellAt(x, y) == kBuildGridFree;
}

void do_bgrid_findFreePos(int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    outX = x;
    outY = y;
    // The margin is not applied here: a free wanted point comes back unchanged even at the map's
    // edge.
    if (do_bgrid_isFree(x, y))
        return;
    CBuildingGrid& grid = buildingGrid();
    for (int32_t i = 1; i < kFreePosSpiral; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        const int32_t cx = x + offset[0] * grid.cellWidth;
        const int32_t cy = y + offset[1] * grid.cellHeight;
        // Cells beyond the grid read as free, so without the map test the search could answer with
        // a point off the map.
        if (insideMap(grid, cx, cy) && do_bgrid_isFree(cx, cy)) {
            outX = cx;
            outY = cy;
            return;
        }
    }
    outX = outY = kNoFreePos;
}

}  // namespace zq

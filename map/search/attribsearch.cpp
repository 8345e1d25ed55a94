// Free blocks and line checks on the attribute grid.
#include "map/search/attribsearch.h"

#include "map/level/currentlevel.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/geometry/line.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int32_t kCellSize = 16;
constexpr int32_t kBlockHalf = kFreeBlockCells / 2;
// Block centres keep this many cells between them and the grid's edge.
constexpr int32_t kBlockEdgeCells = 4;

// No cell of the block around (cx, cy) blocks; a block reaching outside the grid is not clear.
bool isBlockClear(CMemRectBuffer& grid, int32_t cx, int32_t cy)
{
    const int32_t x0 = cx - kBlockHalf, y0 = cy - kBlockHalf;
    const int32_t x1 = cx + kBlockHalf, y1 = cy + kBlockHalf;
    if (!grid.isInside(x0, y0) || !grid.isInside(x1, y1))
        return false;
    return grid.checkRectTopBit(x0, y0, x1, y1);
}

bool isBetween(int32_t value, int32_t a, int32_t b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

MapPoint cellOrigin(int32_t cx, int32_t cy)
{
    return {cx * kCellSize, cy * kCellSize};
}

}  // namespace

MapPoint do_map_findFreeBlock(int32_t x, int32_t y)
{
    const int32_t cx = x / kCellSize, cy = y / kCellSize;
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || !grid->hasCells() || isBlockClear(*grid, cx, cy))
        return cellOrigin(cx, cy);
    const int32_t mx = grid->getWidth() - kBlockEdgeCells, my = grid->getHeight() - kBlockEdgeCells;
    for (int32_t i = 0; i < kSpiralEntries; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        const int32_t sx = cx + kFreeBlockCells * offset[0], sy = cy + kFreeBlockCells * offset[1];
        if (!isBetween(sx, kBlockEdgeCells, mx) || !isBetween(sy, kBlockEdgeCells, my))
            continue;
        if (isBlockClear(*grid, sx, sy))
            return cellOrigin(sx, sy);
    }
    return cellOrigin(cx, cy);
}

MapPoint do_map_checkLine(uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MapPoint found;
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || mask == 0)
        return found;
    const CLine line(float(x1 / kCellSize), float(y1 / kCellSize), float(x2 / kCellSize), float(y2 / kCellSize));
    line.traverse(
        [&](int32_t cx, int32_t cy) {
            if (found.isNone() && (grid->get(cx, cy) & mask))
                found = {cx * kCellSize + kCellSize / 2, cy * kCellSize + kCellSize / 2};
            return true;
        },
        false);
    return found;
}

}  // namespace zq

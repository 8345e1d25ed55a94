// Footprint tests and the free-spot search on the attribute grid.
#include "objects/buildings/footprints.h"

#include "map/level/currentlevel.h"
#include "objects/world/mainpool.h"

#include <algorithm>

namespace zq {

namespace {

// Tests rectangles of cells on the attribute grid and searches outward for a free one. The search
// asks the footprint test about each spot of its spiral and then compares region codes. Both work
// on the current level's grid, and neither changes it.
constexpr int32_t kCellSize = 16;

// The region code of the spot's cell, the row kept above the grid's bottom.
uint32_t regionAt(CMemRectBuffer& grid, int32_t column, int32_t row)
{
    return grid.get(column, std::min(row, grid.getHeight() - 1)) & kFootprintRegionMask;
}

bool isFreeSpot(CMemRectBuffer& grid, uint32_t region, int32_t column, int32_t row, int32_t width, int32_t height)
{
    // A hit without blocking bits also rejects the spot, so a cell carrying an object number is
    // never free. For a non-empty footprint the test also turns away spots beyond the edge before
    // the region is read.
    return !testFootprint(nullptr, kFootprintBlockingMask, column, row, width, height) &&
           regionAt(grid, column, row) == region;
}

}  // namespace

std::optional<FootprintHit> testFootprint(const _OBJECT* object, uint32_t mask, int32_t column, int32_t row,
                                          int32_t width, int32_t height)
{
    if (object && column == -1) {
        column = int32_t(objectMapX(*object)) / kCellSize;
        row = int32_t(objectMapY(*object)) / kCellSize;
        width = object->sFootprintW;
        height = object->sFootprintH;
    }
    CMemRectBuffer* grid = currentAttributeGrid();
    if (width <= 0 || height <= 0 || !grid || !grid->hasCells())
        return std::nullopt;
    // Width 3 at column 10 covers 9 to 11; width 4 covers 8 to 11, the extra cell falling on the
    // low side.
    const int32_t x0 = column - width / 2, y0 = row - height / 2;
    // The sums are widened to 64 bits so that a large column or row cannot overflow past the
    // check.
    if (x0 < 0 || y0 < 0 || int64_t(x0) + width > grid->getWidth() || int64_t(y0) + height > grid->getHeight())
        return FootprintHit{nullptr, kFootprintBlockingMask, -1, -1};
    FootprintHit hit;
    uint32_t lastSeen = 0;
    for (int32_t y = y0; y < y0 + height; ++y) {
        for (int32_t x = x0; x < x0 + width; ++x) {
            const uint32_t cell = grid->get(x, y);
            // Object numbers are noted whatever the mask is, and the last one in row order wins.
            if (cell & kFootprintObjectMask)
                lastSeen = cell & kFootprintObjectMask;
            if (!(cell & mask))
                continue;
            hit.bits |= cell & mask;
            hit.column = x;
            hit.row = y;
        }
    }
    if (lastSeen == 0 && hit.bits == 0)
        return std::nullopt;
    // Undoes the + 1 of the stamp, which keeps 0 free to mean no object.
    hit.object = lastSeen ? getMainPoolObject(int32_t(lastSeen) - 1) : nullptr;
    return hit;
}

int32_t findFreeFootprintSpot(const _OBJECT* object, int32_t& column, int32_t& row, int32_t width, int32_t height)
{
    if (object) {
        width = object->sFootprintW;
        height = object->sFootprintH;
    }
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || !grid->hasCells())
        return -1;
    // Must be read before the loop, which moves column and row themselves.
    const uint32_t region = regionAt(*grid, column, row);
    // Runs of j, j, j + 1 and j + 1 steps (down, left, up, right) for j = 1, 3, 5, ...
    const int32_t dx[4] = {0, -1, 0, 1};
    const int32_t dy[4] = {1, 0, -1, 0};
    for (int32_t ring = 0; ring < kFootprintSearchRings; ++ring) {
        // From (10, 10) ring 0 goes down 1, left 1, up 2 and right 2, ending at (11, 9), where
        // ring 1 continues with runs of 3, 3, 4 and 4.
        const int32_t j = 2 * ring + 1;
        for (int32_t run = 0; run < 4; ++run) {
            const int32_t steps = run < 2 ? j : j + 1;
            for (int32_t step = 0; step < steps; ++step) {
                // Testing before moving makes the start cell the first candidate and leaves column
                // and row on the spot found.
                if (isFreeSpot(*grid, region, column, row, width, height))
                    return 0;
                column += dx[run];
                row += dy[run];
            }
        }
    }
    return -1;
}

}  // namespace zq

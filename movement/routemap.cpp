// The cost map's preparation operations and the creation of both route grids.
#include "movement/routemap.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

// Builds the two route grids and edits the cost grid in place. The terrain passes pair cost and
// attribute cells by coordinates, and change nothing when the attributes are not 4 bytes a cell or
// the map has no cells. Rebuilding from terrain overwrites the costs it covers, so terrain-class
// blocks, growth, recent-point bands and blocked rectangles must come after it to survive.
const uint32_t* attributeCells(const CMemRectBuffer& attributes)
{
    if (attributes.getCellSize() != 4)
        return nullptr;
    return static_cast<const uint32_t*>(attributes.getCells());
}

// Calls op(cost cell, attribute) for every clip cell that the attribute grid also covers.
template <typename Op>
void forClipWithAttributes(CAddMap& map, const CMemRectBuffer& attributes, Op op)
{
    const uint32_t* attrib = attributeCells(attributes);
    if (!attrib || !map.hasCells())
        return;
    const _rect& c = map.getClip();
    // The clip's far edges are inclusive, the grid sizes are not: a clip of 0..99 over an
    // attribute grid 80 wide stops at x 79.
    for (int32_t y = std::max(c.y0, 0); y <= c.y1 && y < map.getHeight() && y < attributes.getHeight(); ++y) {
        for (int32_t x = std::max(c.x0, 0); x <= c.x1 && x < map.getWidth() && x < attributes.getWidth(); ++x)
            op(map.data()[y * map.getWidth() + x], attrib[y * attributes.getWidth() + x]);
    }
}

}  // namespace

void CAddMap::createMap(int32_t w, int32_t h)
{
    create16(w, h);
    resetClip();
    fillBorder(kRouteBorder, kCostBlocked);
}

void CAddMap::rebuildFromTerrain(const CMemRectBuffer& attributes)
{
    forClipWithAttributes(*this, attributes,
                          [](uint16_t& cell, uint32_t a) { cell = (a & kAttribWall) ? kCostBlocked : kCostFree; });
}

void CAddMap::blockTerrainClass(const CMemRectBuffer& attributes)
{
    forClipWithAttributes(*this, attributes, [](uint16_t& cell, uint32_t a) {
        if (a & kAttribTerrainClass)
            cell = kCostBlocked;
    });
}

void CAddMap::clearCells()
{
    if (hasCells())
        fillRect(-1, 0, 0, 0, kCostFree);
}

void CAddMap::grow(uint16_t value)
{
    if (!hasCells())
        return;
    const _rect c = getClip();
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t x0 = std::max(c.x0, 0);
    const int32_t x1 = std::min(c.x1, w - 1);
    const int32_t y0 = std::max(c.y0, 0);
    const int32_t y1 = std::min(c.y1, h - 1);
    if (x0 > x1 || y0 > y1)
        return;
    uint16_t* cells = data();
    const int32_t n = x1 - x0 + 1;
    // near[x - x0] of a row: an obstacle (non-zero, not the mark) among the cells x - 1 .. x + 1 of
    // that row. The rows are taken before any cell of theirs changes, so that this pass's own
    // cells count as marks (no obstacle) as the mark-then-set order of the operation has it.
    thread_local std::vector<uint8_t> rows;
    rows.resize(size_t(3 * n));
    uint8_t* near[3] = {rows.data(), rows.data() + n, rows.data() + 2 * n};
    const auto obstacle = [](uint16_t v) { return v != 0 && v != kCostGrowMark; };
    // Slides a left, here, right window along the row. Neighbours outside the clip but on the grid
    // still count; anything off the grid is no obstacle.
    const auto take = [&](int32_t y, uint8_t* out) {
        if (y < 0 || y >= h) {
            std::fill(out, out + n, uint8_t(0));
            return;
        }
        const uint16_t* row = cells + y * w;
        bool left = x0 > 0 && obstacle(row[x0 - 1]);
        bool here = obstacle(row[x0]);
        for (int32_t x = x0; x <= x1; ++x) {
            const bool right = x + 1 < w && obstacle(row[x + 1]);
            out[x - x0] = uint8_t(left || here || right);
            left = here;
            here = right;
        }
    };
    take(y0 - 1, near[0]);
    take(y0, near[1]);
    for (int32_t y = y0; y <= y1; ++y) {
        take(y + 1, near[2]);
        uint16_t* row = cells + y * w;
        for (int32_t x = x0; x <= x1; ++x) {
            uint16_t& cell = row[x];
            const int32_t i = x - x0;
            // Cells holding a band or a block keep their cost. With value 500, a lone blocked cell
            // B in 0 0 B 0 0 gives 0 500 B 500 0; testing the live cells instead would let the new
            // 500 spread to the next cell.
            if ((cell == 0 && (near[0][i] | near[1][i] | near[2][i])) || cell == kCostGrowMark)
                cell = value;
        }
        // Rows y and y + 1 become the next row's upper and middle ones; the oldest buffer moves
        // last for the next take to overwrite.
        std::rotate(near, near + 1, near + 3);
    }
}

void CAddMap::markRecentPoints(const _curvepoint* points, int32_t n, bool large)
{
    if (!hasCells())
        return;
    // kCostBlocked already has bit 0 set, so blocked cells stay unchanged; free becomes 1, 500
    // becomes 501, and repeated points add nothing.
    forEachRecentCell(points, n, large, [this](int32_t index) { data()[index] |= kCostBand; });
}

void CAddMap::blockRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!hasCells())
        return;
    const int32_t ax = std::max(std::min(x0, x1), 0);
    const int32_t bx = std::min(std::max(x0, x1), getWidth() - 1);
    const int32_t ay = std::max(std::min(y0, y1), 0);
    const int32_t by = std::min(std::max(y0, y1), getHeight() - 1);
    for (int32_t y = ay; y <= by; ++y)
        std::fill(data() + y * getWidth() + ax, data() + y * getWidth() + bx + 1, kCostBlocked);
}

void CRouteMap::createMap(int32_t w, int32_t h)
{
    create16(w, h);
    resetClip();
    // The goal search tests no bounds on neighbours: it skips distances above kDistUnreached, and
    // 0x4FFF is above 0x4000, so this border keeps it on the grid.
    fillBorder(kRouteBorder, kDistQueued);
    pointCount = 0;
}

}  // namespace zq

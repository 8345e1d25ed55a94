// Free blocks and line checks on the attribute grid.
#include "map/search/attribsearch.h"

#include "map/level/currentlevel.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/geometry/line.h"

#include <algorithm>
#include <cstdlib>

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

namespace {

// The cells of the 8-connected Bresenham walk CLine::traverse takes from one cell to another,
// each reachable directly: after j steps along the longer axis, the shorter axis has taken
// floor((2 minor j + major) / (2 major)) steps.
class CellWalk {
public:
    CellWalk(int32_t ax, int32_t ay, int32_t bx, int32_t by)
        : m_x(ax), m_y(ay), m_sx(bx >= ax ? 1 : -1), m_sy(by >= ay ? 1 : -1)
    {
        const int64_t adx = std::abs(int64_t(bx) - ax);
        const int64_t ady = std::abs(int64_t(by) - ay);
        m_xMajor = adx >= ady;
        m_major = m_xMajor ? adx : ady;
        m_minor = m_xMajor ? ady : adx;
    }
    int64_t steps() const { return m_major; }
    int32_t x(int64_t j) const { return int32_t(m_x + m_sx * (m_xMajor ? j : minorSteps(j))); }
    int32_t y(int64_t j) const { return int32_t(m_y + m_sy * (m_xMajor ? minorSteps(j) : j)); }
    bool xRises() const { return m_sx > 0; }
    bool yRises() const { return m_sy > 0; }

private:
    int64_t minorSteps(int64_t j) const { return m_major ? (2 * m_minor * j + m_major) / (2 * m_major) : 0; }

    int64_t m_x, m_y, m_sx, m_sy;
    bool m_xMajor = true;
    int64_t m_major = 0, m_minor = 0;
};

// The first step 0..n where a predicate that stays true once true holds; n + 1 when none.
template <typename Pred>
int64_t firstTrue(int64_t n, Pred pred)
{
    int64_t lo = 0, hi = n + 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

MapPoint do_map_checkLine(uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MapPoint found;
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || mask == 0)
        return found;
    const CellWalk walk(x1 / kCellSize, y1 / kCellSize, x2 / kCellSize, y2 / kCellSize);
    const int64_t n = walk.steps();
    const int32_t w = grid->getWidth();
    const int32_t h = grid->getHeight();
    const auto centre = [&](int64_t j) {
        return MapPoint{walk.x(j) * kCellSize + kCellSize / 2, walk.y(j) * kCellSize + kCellSize / 2};
    };
    // Both coordinates move one way only, so the walk is inside the grid on one run of steps
    // [first, last] (possibly empty); outside it every cell reads the grid's outside value.
    const auto xIn = [&](int64_t j, bool low) { return low ? walk.x(j) >= 0 : walk.x(j) < w; };
    const auto yIn = [&](int64_t j, bool low) { return low ? walk.y(j) >= 0 : walk.y(j) < h; };
    // The bound a rising coordinate reaches is its low one; it then leaves by the high one.
    const bool xEnterLow = walk.xRises(), yEnterLow = walk.yRises();
    const int64_t first = std::max(firstTrue(n, [&](int64_t j) { return xIn(j, xEnterLow); }),
                                   firstTrue(n, [&](int64_t j) { return yIn(j, yEnterLow); }));
    const int64_t last = std::min(firstTrue(n, [&](int64_t j) { return !xIn(j, !xEnterLow); }),
                                  firstTrue(n, [&](int64_t j) { return !yIn(j, !yEnterLow); })) - 1;
    const bool outsideHits = (grid->getOutsideValue() & mask) != 0;
    if (first > last) {
        // The walk never enters the grid.
        if (outsideHits)
            found = centre(0);
        return found;
    }
    if (outsideHits && first > 0)
        return centre(0);
    for (int64_t j = first; j <= last; ++j) {
        if (grid->get(walk.x(j), walk.y(j)) & mask)
            return centre(j);
    }
    if (outsideHits && last < n)
        found = centre(last + 1);
    return found;
}

}  // namespace zq

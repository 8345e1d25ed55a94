#pragma once
// The route map: the cost map (what entering a cell adds to a path, or blocked) and the distance
// map (path distance from the start of the current search, and the found path's points), both
// one 16-bit cell per 16 x 16 map units, as large as the level's cell attribute grid.

#include "movement/curvepoint.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>

namespace zq {

// Cost-map values.
inline constexpr uint16_t kCostFree = 0;
inline constexpr uint16_t kCostBand = 1;
inline constexpr uint16_t kCostReserved = 500;
inline constexpr uint16_t kCostBlocked = 0x800F;
inline constexpr uint16_t kCostGrowMark = 0x888F;
// Distance-map values.
inline constexpr uint16_t kDistStart = 1;
inline constexpr uint16_t kDistLimit = 0x3FFF;
inline constexpr uint16_t kDistUnreached = 0x4000;
inline constexpr uint16_t kDistQueued = 0x4FFF;
// Width of the border both maps keep around the level.
inline constexpr int32_t kRouteBorder = 2;
// Narrowest level that holds the border and a free cell.
inline constexpr int32_t kRouteMinCells = 5;
// Level cell attribute bits the cost map reads.
inline constexpr uint32_t kAttribWall = 0x80000000u;
inline constexpr uint32_t kAttribTerrainClass = 0x20000u;

class CAddMap : public CMemRectBuffer {
public:
    // Zeroed 2-byte cells, clip = the whole grid, the border blocked.
    void createMap(int32_t w, int32_t h);
    uint16_t* data() { return static_cast<uint16_t*>(getCells()); }
    const uint16_t* data() const { return static_cast<const uint16_t*>(getCells()); }

    // Inside the clip rectangle; attributes is the level's 32-bit cell attribute grid.
    void rebuildFromTerrain(const CMemRectBuffer& attributes);
    void blockTerrainClass(const CMemRectBuffer& attributes);
    void clearCells();
    // (a) free cells next to a non-zero cell that is not the grow mark become the mark; (b) marks
    // become value.
    void grow(uint16_t value);
    // ORs 1 into the cell of each point ((x, y) / 16), or the 3 x 3 cells around it for a large
    // unit; stops at an x of -1. Points outside the grid mark nothing.
    void markRecentPoints(const _curvepoint* points, int32_t n, bool large);
    // Calls visit(index) for the cell index of each cell markRecentPoints marks, in the same order.
    template <typename Visit>
    void forEachRecentCell(const _curvepoint* points, int32_t n, bool large, Visit&& visit) const
    {
        const int32_t reach = large ? 1 : 0;
        for (int32_t i = 0; i < n; ++i) {
            const _curvepoint& p = points[i];
            if (p.x == -1.0f)
                return;
            if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < 1.0e7f && p.y < 1.0e7f))
                continue;  // unset entries (all bits set) and other invalid coordinates
            const int32_t cx = int32_t(p.x) / 16;
            const int32_t cy = int32_t(p.y) / 16;
            for (int32_t y = cy - reach; y <= cy + reach; ++y) {
                for (int32_t x = cx - reach; x <= cx + reach; ++x) {
                    if (isInside(x, y))
                        visit(y * getWidth() + x);
                }
            }
        }
    }
    // Both corners included, limited to the grid.
    void blockRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
};

class CRouteMap : public CMemRectBuffer {
public:
    static constexpr int32_t kPointCapacity = 1024;

    // Zeroed 2-byte cells, clip = the whole grid, the border queued (0x4FFF), no points.
    void createMap(int32_t w, int32_t h);
    uint16_t* data() { return static_cast<uint16_t*>(getCells()); }
    const uint16_t* data() const { return static_cast<const uint16_t*>(getCells()); }

    _curvepoint points[kPointCapacity];
    int16_t pointCount = 0;
    int16_t directions = 8;
};

}  // namespace zq

// The cost map's preparation operations and the creation of both route grids.
#include "movement/routemap.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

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
    uint16_t* cells = data();
    auto marks = [&](int32_t x, int32_t y) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const int32_t nx = x + dx;
                const int32_t ny = y + dy;
                if (!isInside(nx, ny))
                    continue;
                const uint16_t n = cells[ny * w + nx];
                if (n != 0 && n != kCostGrowMark)
                    return true;
            }
        }
        return false;
    };
    for (int32_t y = std::max(c.y0, 0); y <= c.y1 && y < getHeight(); ++y) {
        for (int32_t x = std::max(c.x0, 0); x <= c.x1 && x < w; ++x) {
            if (cells[y * w + x] == 0 && marks(x, y))
                cells[y * w + x] = kCostGrowMark;
        }
    }
    for (int32_t y = std::max(c.y0, 0); y <= c.y1 && y < getHeight(); ++y) {
        for (int32_t x = std::max(c.x0, 0); x <= c.x1 && x < w; ++x) {
            if (cells[y * w + x] == kCostGrowMark)
                cells[y * w + x] = value;
        }
    }
}

void CAddMap::markRecentPoints(const _curvepoint* points, int32_t n, bool large)
{
    if (!hasCells())
        return;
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
                    data()[y * getWidth() + x] |= kCostBand;
            }
        }
    }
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
    fillBorder(kRouteBorder, kDistQueued);
    pointCount = 0;
}

}  // namespace zq

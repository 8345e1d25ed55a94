// CLevelMap: min-tile lookup by global number and the average colour table.
#include "map/levelmap.h"

namespace zq {

_MINTILE* CLevelMap::getTileByNumber(int32_t number) const
{
    for (const CMinTiles& s : m_stores) {
        if (s.count == 0)
            return nullptr;
        if (s.covers(number))
            return s.entry(number - s.base);
    }
    return nullptr;
}

void CLevelMap::computeAverageColours()
{
    m_averageColours.clear();
    for (const CMinTiles& s : m_stores)
        s.computeAverageColours(m_averageColours);
}

}  // namespace zq

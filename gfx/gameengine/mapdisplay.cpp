// CMapDisplay: the changed cells and the fog display buffer of the map drawing.
#include "gfx/gameengine/mapdisplay.h"

#include <algorithm>
#include <utility>

namespace zq {

namespace {

CMapDisplay* g_installed = nullptr;

}  // namespace

void CMapDisplay::addChangedCell(int16_t x, int16_t y)
{
    const MapDisplayCell cell{x, y};
    if (std::find(m_changed.begin(), m_changed.end(), cell) == m_changed.end())
        m_changed.push_back(cell);
}

std::vector<MapDisplayCell> CMapDisplay::takeChangedCells()
{
    return std::exchange(m_changed, {});
}

CMapDisplay& mapDisplay()
{
    static CMapDisplay program;
    return g_installed ? *g_installed : program;
}

void setMapDisplay(CMapDisplay* display)
{
    g_installed = display;
}

}  // namespace zq

// Prepathing: the route maps and both path-sector grids of a level.
#include "movement/pathworld.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

namespace {

// Builds and frees everything path finding needs for one level. prepath clears the old state,
// checks the grid's size, makes the route maps, then runs this helper once per unit class. The
// helper's order matters: clear sizes the grid from the level set just before it, and the nodes
// can only come from built sectors.
void buildSectors(CPathSectors& sectors, CMemRectBuffer& attributes, int16_t unitClass)
{
    sectors.setLevel(&attributes);
    sectors.clear(unitClass);
    sectors.buildAll();
    sectors.buildNodes();
}

}  // namespace

CPathWorld::CPathWorld()
    : m_clock([] { return getTimeMsInto(nullptr); })
{
}

bool CPathWorld::prepath(CMemRectBuffer& attributes, const char* levelName)
{
    // Clearing comes before the size check, so a refused level leaves the world empty and not
    // ready.
    clear();
    const int32_t w = attributes.getWidth();
    const int32_t h = attributes.getHeight();
    if (w < kRouteMinCells || h < kRouteMinCells || attributes.getCellSize() != 4) {
        dbgLog("level \"%s\" is too small for path finding (%d x %d cells); no routes on it\n",
               levelName ? levelName : "", int(w), int(h));
        return false;
    }
    const int32_t start = m_clock();
    createRouteMaps(w, h);
    buildSectors(smallUnits, attributes, CPathSectors::kSmallUnits);
    buildSectors(largeUnits, attributes, CPathSectors::kLargeUnits);
    dbgLog("    ok. (%d ms)\n", int(m_clock() - start));
    // Set only once both grids have their nodes; createRouteMaps on its own never sets it.
    m_ready = true;
    return true;
}

bool CPathWorld::createRouteMaps(int32_t w, int32_t h)
{
    search.reset();
    routeMap.reset();
    routeMap.pointCount = 0;
    costMap.reset();
    if (w < kRouteMinCells || h < kRouteMinCells)
        return false;
    routeMap.createMap(w, h);
    costMap.createMap(w, h);
    return true;
}

void CPathWorld::clear()
{
    m_ready = false;
    search.reset();
    // With the level taken away first, the grid no longer refers to attributes that belong to the
    // caller.
    smallUnits.setLevel(nullptr);
    smallUnits.clear(CPathSectors::kSmallUnits);
    largeUnits.setLevel(nullptr);
    largeUnits.clear(CPathSectors::kLargeUnits);
    routeMap.reset();
    routeMap.pointCount = 0;
    costMap.reset();
}

CPathWorld& pathWorld()
{
    static CPathWorld world;
    return world;
}

}  // namespace zq

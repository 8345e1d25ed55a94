#pragma once
// The level's path-finding grids: the path sectors of small and large units, the route map's cost
// and distance maps and the search state, built at level start ("prepathing") and cleared at exit.

#include "movement/pathsectors.h"
#include "movement/routemap.h"
#include "movement/routesearch.h"

#include <cstdint>
#include <functional>

namespace zq {

class CPathWorld {
public:
    // Milliseconds of a clock for the progress line.
    using Clock = std::function<int32_t()>;

    CPathWorld();
    CPathWorld(const CPathWorld&) = delete;
    CPathWorld& operator=(const CPathWorld&) = delete;

    // Clears, then builds the route maps and both sector grids with their nodes from the level's
    // 32-bit cell attribute grid (kept, not owned) and logs "    ok. (%d ms)". A level narrower or
    // lower than 5 cells cannot hold the maps' border: nothing is built, a line names the level,
    // and the answer is false.
    bool prepath(CMemRectBuffer& attributes, const char* levelName);
    // The route map and the cost map anew: w x h zeroed cells with their borders (the route map's
    // queued, the cost map's blocked); a level narrower or lower than 5 cells gets none (false).
    bool createRouteMaps(int32_t w, int32_t h);
    // Frees the grids (level exit).
    void clear();
    bool isReady() const { return m_ready; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    CPathSectors smallUnits;
    CPathSectors largeUnits;
    CRouteMap routeMap;
    CAddMap costMap;
    CRouteSearch search;

private:
    Clock m_clock;
    bool m_ready = false;
};

// The program's grids.
CPathWorld& pathWorld();

}  // namespace zq

// The quick path check over the path-sector regions.
#include "movement/pathfastcheck.h"

#include "movement/pathnode.h"
#include "movement/pathsectors.h"
#include "movement/pathworld.h"
#include "objects/records/typeprops.h"

namespace zq {

namespace {

// Decides reachability by finding the nearest region to each point and flooding the node graph
// from the first node that holds the start's region until a node holds the target's.
constexpr int32_t kCell = 16;

// Division truncates toward zero: 37 becomes 32, and -5 becomes 0, which still passes the region
// look-up's test for negatives.
int32_t toCell(int32_t v)
{
    return v / kCell * kCell;
}

}  // namespace

int32_t do_path_fastCheck(int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CPathWorld& paths = pathWorld();
    CPathSectors& sectors = getTypeCol11Value0(type) > 1 ? paths.largeUnits : paths.smallUnits;
    const _regionref from = sectors.findNearestRegion(toCell(x1), toCell(y1));
    const _regionref to = sectors.findNearestRegion(toCell(x2), toCell(y2));
    if (!from.isSet() || !to.isSet())
        return 0;
    _pathnode* start = findPathNodeAt(sectors.nodes(), from);
    return findPathNodeFrom(sectors.nodes(), start, to) ? 1 : 0;
}

}  // namespace zq

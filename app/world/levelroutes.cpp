// Prepathing at a level start and the route server's level.
#include "app/world/levelroutes.h"

#include "map/level/currentlevel.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

// Connects the path grids to the route server at the start and end of a level. The server is given
// a level only once prepathing has succeeded, and it loses that level before the grids it points
// to are cleared.
void StartLevelRoutes(const char* levelName)
{
    routeServer().clear();
    CMemRectBuffer* attributes = currentAttributeGrid();
    if (!attributes || !pathWorld().prepath(*attributes, levelName)) {
        routeServer().setLevel(nullptr, nullptr);
        return;
    }
    routeServer().setLevel(&pathWorld(), attributes);
}

void CreateLevelRouteMaps(int32_t columns, int32_t rows)
{
    // A failure is only logged; the caller is not told.
    if (!pathWorld().createRouteMaps(columns, rows))
        dbgLog("[W] the level's %d x %d cells hold no route map\n", int(columns), int(rows));
}

void ReleaseLevelRoutes()
{
    routeServer().clear();
    routeServer().setLevel(nullptr, nullptr);
    pathWorld().clear();
}

}  // namespace zq

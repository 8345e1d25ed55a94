// Prepathing at a level start and the route server's level.
#include "app/levelroutes.h"

#include "map/currentlevel.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"

namespace zq {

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

void ReleaseLevelRoutes()
{
    routeServer().clear();
    routeServer().setLevel(nullptr, nullptr);
    pathWorld().clear();
}

}  // namespace zq

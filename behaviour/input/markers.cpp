// Release of the marker objects to the marker pool's free list.
#include "behaviour/input/markers.h"

#include "hud/screenfader.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

void freeMarkersOfType(CObjectWorld& world, int16_t type)
{
    for (_OBJECT* object : objectPtrsMembers(&world.markerUsed)) {
        if (object->sGroup != type)
            continue;
        removeFromObjectPtrs(&world.markerUsed, object);
        addToObjectPtrs(object, &world.markerFree);
    }
}

}  // namespace

void freeMarkerObjects()
{
    CObjectWorld& world = objectWorld();
    freeMarkersOfType(world, kMarkerMenuItemType);
    freeMarkersOfType(world, kMarkerMenuType);
    g_interfaceRefresh |= kMouseRefreshBit;
}

}  // namespace zq

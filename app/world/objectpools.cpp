// Setting up and clearing the object pools, and the temporary objects of the game interface.
#include "app/world/objectpools.h"

#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

namespace zq {

// Empties the object world at set-up and at teardown. Both paths drop the temporary objects first,
// while their numbers still refer to records of the current pools. Were the pools rebuilt first,
// those numbers would name records that are already free or belong to another object.
int32_t g_tempPool2ObjNr = -1;
int32_t g_tempMainObjNr = -1;
int32_t g_tempPickObjNr = -1;

void DeleteTemporaryObjects()
{
    CObjectWorld& world = objectWorld();
    if (g_tempPool2ObjNr != -1)
        deleteObject(world, int16_t(g_tempPool2ObjNr), &world.pool2Used, &world.pool2Free);
    if (g_tempMainObjNr != -1)
        deleteObject(world, int16_t(g_tempMainObjNr), &world.mainUsed, &world.mainFree);
    g_tempPool2ObjNr = -1;
    g_tempMainObjNr = -1;
    // The picked object itself is not deleted here; only its number is forgotten.
    g_tempPickObjNr = -1;
}

void InitObjectPools()
{
    DeleteTemporaryObjects();
    objectWorld().setUpPools();
}

void ResetObjectLists()
{
    DeleteTemporaryObjects();
    CObjectWorld& world = objectWorld();
    world.deleteAllObjects();
    for (_OBJECTPTRS* list : {&world.drawList, &world.partyList, &world.cvpList, &world.ncvpList, &world.lockList,
                              &world.stateList}) {
        releaseObjectPtrs(list);
        LockAndClearObjectPtrs(list);
        releaseObjectPtrs(list);
    }
}

}  // namespace zq

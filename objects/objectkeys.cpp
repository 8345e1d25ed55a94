// Object keys: the group key setter and new run-time keys.
#include "objects/objectkeys.h"

#include "objects/objectworld.h"

namespace zq {

namespace {

bool filedInOpsIdGrid(const _OBJECT& object)
{
    return object.lObjAttribs3 & kAttr3InOpsIdGrid;
}

bool showsInOpsIdGrid(const _OBJECT& object)
{
    return filedInOpsIdGrid(object) && !(object.lObjAttribs3 & kAttr3Inactive);
}

}  // namespace

void setOpsIdAndFacing(_OBJECT* object, int32_t opsId, int32_t lockThread, int16_t heading)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    // The grid entry comes out while the object still carries its old key and goes back once the
    // new one is set, so the key must not change between these two steps in any other order.
    if (filedInOpsIdGrid(*object))
        opsIdSectorsRemoveObject(world.osectors, object);
    world.opsIds.erase(object->sOpsId, object);
    object->sOpsId = opsId;
    object->lLockedForThreadId = lockThread;
    object->sHeading = heading;
    world.opsIds.insert(opsId, object);
    // An inactive object is taken out above but not put back.
    if (showsInOpsIdGrid(*object))
        opsIdSectorsInsertObject(world.osectors, object);
}

// The old key's map and grid entries are not touched here, so the caller removes them first, as
// releaseFromCmdGroup does.
void takeNewRunTimeKey(_OBJECT* object)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    // With the counter at 500 the object takes 500 and the next one 501.
    object->sOpsId = world.keyCounter++;
    if (!object->bDestroyed)
        world.opsIds.insert(object->sOpsId, object);
    if (showsInOpsIdGrid(*object))
        opsIdSectorsInsertObject(world.osectors, object);
}

}  // namespace zq

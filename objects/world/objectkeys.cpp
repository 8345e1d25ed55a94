// Object keys: the group key setter and new run-time keys.
#include "objects/world/objectkeys.h"

#include "objects/records/objext.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// Changes an object's key while the key index and the key grids stay in step with it.
// setOpsIdAndFacing takes the object out under the old key, writes the new one and files it again;
// takeNewRunTimeKey only files it. Inactive objects stay out of the key grid.
bool filedInOpsIdGrid(const _OBJECT& object)
{
    return object.lObjAttribs3 & kAttr3InOpsIdGrid;
}

bool showsInOpsIdGrid(const _OBJECT& object)
{
    return filedInOpsIdGrid(object) && !(object.lObjAttribs3 & kAttr3Inactive);
}

}  // namespace

// Negative angles count back from 360: -90 gives 270 and -360 gives 360, while 450 gives 90.
int16_t facingDegrees(int32_t facing)
{
    if (facing >= 0)
        return int16_t(facing % 360);
    return int16_t(360 - (-facing) % 360);
}

void setOpsIdAndFacing(_OBJECT* object, int32_t opsId, int32_t value, int32_t facing)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    _OBJEXT* ext = filedInOpsIdGrid(*object) ? objExtOf(object) : nullptr;
    if (showsInOpsIdGrid(*object))
        opsIdSectorsRemoveObject(world.osectors, object);
    if (ext)
        opsIdLastPosRemove(world.osectorsLastPos, object, ext->lLastPosX, ext->lLastPosY);
    world.opsIds.erase(object->sOpsId, object);
    object->sOpsId = opsId;
    // A key of -1 means no key and is never indexed.
    if (opsId != -1 && !object->bDestroyed)
        world.opsIds.insert(opsId, object);
    object->lLockedForThreadId = value;
    object->sHeading = facingDegrees(facing);
    if (!filedInOpsIdGrid(*object))
        return;
    if (showsInOpsIdGrid(*object))
        opsIdSectorsInsertObject(world.osectors, object);
    if (ext)
        opsIdLastPosInsert(world.osectorsLastPos, object, ext->lLastPosX, ext->lLastPosY);
}

void takeNewRunTimeKey(_OBJECT* object)
{
    if (!object)
        return;
    CObjectWorld& world = objectWorld();
    // Nothing is removed under the old key here, so that must have happened before the call.
    object->sOpsId = world.keyCounter++;
    if (!object->bDestroyed)
        world.opsIds.insert(object->sOpsId, object);
    if (showsInOpsIdGrid(*object))
        opsIdSectorsInsertObject(world.osectors, object);
}

}  // namespace zq

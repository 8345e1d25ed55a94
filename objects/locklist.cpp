// The lock list of selected objects.
#include "objects/locklist.h"

#include "objects/groupmessages.h"
#include "objects/objectworld.h"

namespace zq {

int32_t countLockedObjects()
{
    return objectWorld().lockList.lObjectCnt;
}

void lockObject(_OBJECT* object)
{
    if (!object)
        return;
    object->bSelected = 1;
    addToObjectPtrs(object, &objectWorld().lockList);
}

void unlockObject(_OBJECT* object)
{
    if (!object)
        return;
    object->bSelected = 0;
    removeFromObjectPtrs(&objectWorld().lockList, object);
}

void unlockAllObjects()
{
    _OBJECTPTRS& locked = objectWorld().lockList;
    forEachObjectPtr(&locked, [](_OBJECT* object) {
        object->bSelected = 0;
        writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{object->sObjNr, object->lUniqueId});
        object->sLockParty = -1;
        object->lDisplayFlags &= ~1u;
        return 0;
    });
    clearObjectPtrs(&locked);
}

}  // namespace zq

// The lock list of selected objects.
#include "objects/locklist.h"

#include "commands/localparty.h"
#include "commands/selectioncalls.h"
#include "objects/groupmessages.h"
#include "objects/objext.h"
#include "objects/objectworld.h"

namespace zq {

// Keeps the world's lock list and each object's bSelected mark in step: locking and unlocking
// change both together. Lock parties are a separate word, set for a whole squad at once and reset
// to -1 when everything is unlocked.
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
    // The list is emptied in one go after the walk, not entry by entry while it is being walked.
    clearObjectPtrs(&locked);
}

void setObjectLockParty(_OBJECT* object, int16_t slot)
{
    // A selected object the local party holds is deselected before its lock party changes hands.
    if (!object)
        return;
    // The local player's slot is its party until the session's player table names it.
    if (objectsOnHostPath() && object->sLockParty == getLocalParty() && object->bSelected)
        cui_deselectAll();
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        writeHostObjectMessage(*member, NetMsg<NETMSG_LOCKOBJECT>{slot});
        member->sLockParty = slot;
    }
}

}  // namespace zq

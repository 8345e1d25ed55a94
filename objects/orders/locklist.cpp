// The lock list of selected objects.
#include "objects/orders/locklist.h"

#include "commands/session/localparty.h"
#include "commands/input/selectioncalls.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

constexpr uint32_t kDisplayPulse = 1u << 0;
constexpr int32_t kPulsePeriod = 3000;

}  // namespace

int32_t countLockedObjects()
{
    return objectWorld().lockList.lObjectCnt;
}

// Starts at 0, which differs from kSelectionPulseOn (2), so lockObject starts no pulse until this
// is set.
int16_t g_selectionPulseSetting = 0;

void lockObject(_OBJECT* object)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        addToObjectPtrs(member, &objectWorld().lockList);
        member->bSelected = 1;
        if (g_selectionPulseSetting == kSelectionPulseOn) {
            member->cPulsePhase = 0;
            member->lDisplayFlags |= kDisplayPulse;
            // The offset into the pulse comes from the vertical position, so objects at different
            // heights pulse out of step: an fSubY of 1200 gives 3600 % 3000 = 600.
            member->lPulseOffset = int32_t(3.0f * member->fSubY) % kPulsePeriod;
        }
    }
    // An object the local player locks already stays his: nothing changes hands, so nothing is
    // told and his selection stays as it is. A dedicated server has no player who locks.
    const int16_t local = getLocalParty();
    if (local != kNoLocalParty && objectsOnHostPath() && object->sLockParty != local)
        setObjectLockParty(object, local);
}

void unlockObject(_OBJECT* object)
{
    if (!object)
        return;
    // Acts on this object alone, not on its squad. The lock party and the pulse bit stay as they
    // are; unlockAllObjects resets those.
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
        object->lDisplayFlags &= ~kDisplayPulse;
        return 0;
    });
    // Emptied only after the walk, which still needs the entries.
    clearObjectPtrs(&locked);
}

void setObjectLockParty(_OBJECT* object, int16_t slot)
{
    if (!object)
        return;
    // Tested before the loop overwrites sLockParty, because the previous owner decides it.
    // lockObject has already set bSelected when it calls here, so its own check for an unchanged
    // owner is what keeps a repeated lock from clearing the fresh selection.
    if (objectsOnHostPath() && isLocalParty(object->sLockParty) && object->bSelected)
        cui_deselectAll();
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        writeHostObjectMessage(*member, NetMsg<NETMSG_LOCKOBJECT>{slot});
        member->sLockParty = slot;
    }
}

}  // namespace zq

// Order targets and target links between objects.
#include "objects/orders/targetlinks.h"

#include "commands/session/localparty.h"
#include "objects/world/objectworld.h"

namespace zq {

void setTargetObject(_OBJECT* object, const _OBJECT* target)
{
    if (object)
        setRefFromObject(object->orderTarget, target);
}

void setTargetObjNr(_OBJECT* object, int32_t slot)
{
    setTargetObject(object, objectWorld().mainObject(slot));
}

_OBJECT* getTargetObject(const _OBJECT* object)
{
    return object ? getRefObjectLive(object->orderTarget) : nullptr;
}

// Gives the stored number without resolving it, so it can still name a slot when getTargetObject
// returns null.
int16_t getTargetObjNr(const _OBJECT* object)
{
    return object ? object->orderTarget.sObjNr : int16_t(-1);
}

bool isTargetObjectLive(const _OBJECT* object)
{
    const _OBJECT* target = getTargetObject(object);
    return target && !target->bDeleted;
}

void setLinkedObject(_OBJECT* object, _OBJECT* target)
{
    if (!object)
        return;
    // Compares the resolved link, so a reference that no longer resolves does not count as the
    // same target. Returning here keeps sLocalLinkCount from rising twice for one link.
    if (target && getLinkedObject(object) == target)
        return;
    // The old link has to go before the reference is overwritten, since dropLinkedObject finds the
    // object to count down through it.
    dropLinkedObject(object);
    setRefFromObject(object->targetObject, target);
    if (!target)
        return;
    object->sTargetType = target->sGroup;
    if (isLocalParty(target->sParty))
        object->lObjAttribs3 |= kAttr3LinkedToLocal;
    if (isLocalParty(object->sParty))
        ++target->sLocalLinkCount;
}

void setLinkedObjNr(_OBJECT* object, int32_t slot)
{
    setLinkedObject(object, objectWorld().mainObject(slot));
}

void dropLinkedObject(_OBJECT* object)
{
    if (!object || object->targetObject.sObjNr == -1)
        return;
    object->lObjAttribs3 &= ~kAttr3LinkedToLocal;
    // Mirrors the increment in setLinkedObject, so the count balances as long as sParty is the
    // same at linking and at dropping. A link that no longer resolves has no count to lower.
    if (isLocalParty(object->sParty)) {
        if (_OBJECT* linked = getLinkedObject(object))
            --linked->sLocalLinkCount;
    }
    // The number alone marks the link as empty; hasLinkedObject and the early return above test
    // just that.
    object->targetObject.sObjNr = -1;
}

_OBJECT* getLinkedObject(const _OBJECT* object)
{
    return object ? getRefObjectLive(object->targetObject) : nullptr;
}

bool isLinkedObjectLive(const _OBJECT* object)
{
    const _OBJECT* linked = getLinkedObject(object);
    return linked && !linked->bDeleted;
}

// Also true for a link whose object no longer resolves; use isLinkedObjectLive when the object
// itself is needed.
bool hasLinkedObject(const _OBJECT* object)
{
    return object && object->targetObject.sObjNr != -1;
}

}  // namespace zq

// Resolving object references through the main pool.
#include "behaviour/refobj.h"

#include "objects/mainpool.h"

namespace zq {

namespace {

// Turns stored references into object pointers and back. Lookups start from the pool slot, and the
// variants differ in what they then check: the unique id, the deletion flag or the hidden flag.
_OBJECT* slotOf(const _REFOBJ& ref)
{
    return ref.sObjNr == -1 ? nullptr : getMainPoolObject(ref.sObjNr);
}

}  // namespace

_OBJECT* getRefObject(const _REFOBJ& ref)
{
    _OBJECT* object = slotOf(ref);
    // A slot reused by a new object carries another id, so an old reference yields null.
    return object && object->lUniqueId == ref.lUniqueId ? object : nullptr;
}

_OBJECT* getRefObjectLive(const _REFOBJ& ref)
{
    _OBJECT* object = getRefObject(ref);
    return object && object->lDeleted == 0 ? object : nullptr;
}

bool _REFOBJ::isLiveActive() const
{
    const _OBJECT* object = getRefObject(*this);
    return object && object->lDeleted == 0 && object->lHidden == 0;
}

_OBJECT* isRefObjectGoing(const _REFOBJ& ref)
{
    _OBJECT* object = slotOf(ref);
    // Without the id check, a flagged newcomer in the slot is returned too.
    return object && (object->lDeleted != 0 || object->lHidden != 0) ? object : nullptr;
}

void setRefFromObject(const _OBJECT* object, _REFOBJ& ref)
{
    if (!object) {
        ref.sObjNr = -1;
        return;
    }
    ref.sObjNr = object->sObjNr;
    ref.lUniqueId = object->lUniqueId;
}

void setRefFromObjNr(int16_t objnr, _REFOBJ& ref)
{
    setRefFromObject(getMainPoolObject(objnr), ref);
}

void _REFOBJ::fillUniqueId()
{
    // An id of 0 counts as not yet filled in; one already present is kept, so a stale reference is
    // not rebound to the slot's new object.
    if (sObjNr == -1 || lUniqueId != 0)
        return;
    if (const _OBJECT* object = getMainPoolObject(sObjNr))
        lUniqueId = object->lUniqueId;
}

}  // namespace zq

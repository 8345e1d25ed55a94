// Reference operations of behaviour code: going-away test and references from objects and numbers.
#include "behaviour/refobj.h"

#include "objects/mainpool.h"

namespace zq {

_OBJECT* isRefObjectGoing(const _REFOBJ& ref)
{
    _OBJECT* object = ref.sObjNr == -1 ? nullptr : getMainPoolObject(ref.sObjNr);
    return object && (object->bDestroyed || object->bDeleted) ? object : nullptr;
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

}  // namespace zq

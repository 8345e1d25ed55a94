// Object handles of scripts: records to handles and back.
#include "scriptif/support/objecthandles.h"

#include "objects/world/objectworld.h"

namespace zq {

// Only the low 16 bits of the unique id fit into the handle: unique id 5 and object number 3 give
// 0x2000A003. Records with a negative unique id get 0.
int32_t objectToHandle(const _OBJECT* object)
{
    if (!object || object->lUniqueId < 0 || !objectWorld().isMainRecord(object))
        return 0;
    const uint32_t unique = static_cast<uint32_t>(object->lUniqueId) & 0xFFFFu;
    const uint32_t number = static_cast<uint32_t>(object->sObjNr) & kObjectHandleNumberMask;
    return static_cast<int32_t>(kObjectHandleBase | unique << kObjectHandleUniqueShift | number);
}

bool isObjectHandle(uint32_t value)
{
    return (value & kObjectHandleKindMask) == kObjectHandleBase;
}

bool objectHandleToRef(uint32_t value, ObjectHandleRef& ref)
{
    if (!isObjectHandle(value))
        return false;
    ref.objNr = static_cast<int16_t>(value & kObjectHandleNumberMask);
    const uint32_t unique = (value >> kObjectHandleUniqueShift) & 0xFFFFu;
    const _OBJECT* record = objectWorld().mainObject(ref.objNr);
    // Compares only the 16 bits the handle carries; the full id is then taken from the record, so
    // later checks use all of it.
    const bool matches = record && record->lUniqueId >= 0 && (static_cast<uint32_t>(record->lUniqueId) & 0xFFFFu) == unique;
    ref.uniqueId = matches ? record->lUniqueId : kStaleUniqueId;
    return true;
}

_OBJECT* liveObject(int16_t objNr, int32_t uniqueId)
{
    // Turns away the -1 of an empty reference and kStaleUniqueId, which is how a stale handle ends
    // as null in objectFromHandle.
    if (objNr < 0 || uniqueId < 0)
        return nullptr;
    _OBJECT* record = objectWorld().mainObject(objNr);
    if (!record || record->lUniqueId != uniqueId || record->bDeleted)
        return nullptr;
    return record;
}

_OBJECT* objectFromHandle(uint32_t value)
{
    ObjectHandleRef ref;
    return objectHandleToRef(value, ref) ? liveObject(ref.objNr, ref.uniqueId) : nullptr;
}

}  // namespace zq

#pragma once
// `_REFOBJ`: a reference to a game object by its number in the main pool and its unique id,
// resolved on every use so that a deleted object, or a new object in the same slot, is never taken
// for the old one.

#include "objects/object.h"

#include <cstdint>

namespace zq {

struct _REFOBJ {
    int16_t sObjNr = -1;  // -1: no object
    int32_t lUniqueId = 0;

    // Resolves, and the object is neither flagged for deletion nor hidden.
    bool isLiveActive() const;
    // Completes a reference made from a bare object number with the slot's current unique id.
    void fillUniqueId();
    void clear() { sObjNr = -1; }
    bool isSet() const { return sObjNr != -1; }
    bool operator==(const _REFOBJ&) const = default;
};

// The object, or null when there is none or its unique id differs; deletion is not tested.
_OBJECT* getRefObject(const _REFOBJ& ref);
// As getRefObject, and null when the object is flagged for deletion.
_OBJECT* getRefObjectLive(const _REFOBJ& ref);
// The record in the slot when it is flagged for deletion or hidden (unique id not compared).
_OBJECT* isRefObjectGoing(const _REFOBJ& ref);
// ref := the object's number and unique id; null sets no object and keeps the unique id.
void setRefFromObject(const _OBJECT* object, _REFOBJ& ref);
// ref := the slot's number and its current unique id (no object when the slot does not exist).
void setRefFromObjNr(int16_t objnr, _REFOBJ& ref);

}  // namespace zq

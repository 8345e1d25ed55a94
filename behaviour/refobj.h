#pragma once
// The reference operations behaviour code uses beside the object world's resolvers: the slot of an
// object going away, references from objects and bare object numbers.
//
// A reference stops counting as live when its object is destroyed (record word 1632) or flagged for
// removal (1628, set for example when a shot or effect has finished): `getRefObjectLive` tests the
// first, `_REFOBJ::isLiveActive` and `isRefObjectGoing` both.

#include "objects/object.h"
#include "objects/objectworld.h"

#include <cstdint>

namespace zq {

// The record in the slot when it is destroyed or flagged for removal (unique id not compared).
_OBJECT* isRefObjectGoing(const _REFOBJ& ref);
// ref := the object's number and unique id; null sets no object and keeps the unique id.
void setRefFromObject(const _OBJECT* object, _REFOBJ& ref);
// ref := the slot's number and its current unique id (no object when the slot does not exist).
void setRefFromObjNr(int16_t objnr, _REFOBJ& ref);

}  // namespace zq

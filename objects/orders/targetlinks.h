#pragma once
// The two references the object store manages itself: the order target (what an order or work
// command aims at next) and the target link `targetObject`, which counts on the linked object how
// many of the local player's objects are linked to it.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// lObjAttribs3 bit 14: the object's targetObject belongs to the local player's party.
inline constexpr uint32_t kAttr3LinkedToLocal = 1u << 14;

// Order target := the target (number -1 for null).
void setTargetObject(_OBJECT* object, const _OBJECT* target);
// Order target := the record in the main-pool slot.
void setTargetObjNr(_OBJECT* object, int32_t slot);
// The order target when it resolves (set, not destroyed, same unique id); else null.
_OBJECT* getTargetObject(const _OBJECT* object);
int16_t getTargetObjNr(const _OBJECT* object);
// The order target resolves and is not flagged for removal.
bool isTargetObjectLive(const _OBJECT* object);

// Links targetObject to the target (null clears it); linking the same object again changes nothing.
void setLinkedObject(_OBJECT* object, _OBJECT* target);
void setLinkedObjNr(_OBJECT* object, int32_t slot);
// Releases targetObject, lowering the linked object's count when this object is the local party's.
void dropLinkedObject(_OBJECT* object);
// The linked object when it resolves; else null.
_OBJECT* getLinkedObject(const _OBJECT* object);
// The link resolves and the linked object is not flagged for removal.
bool isLinkedObjectLive(const _OBJECT* object);
bool hasLinkedObject(const _OBJECT* object);

}  // namespace zq

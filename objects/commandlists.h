#pragma once
// Command groups, command lists, build lists and extension records of objects. Until they land
// an object has none of them; the operations deletion needs do nothing.

#include "objects/object.h"

namespace zq {

struct _OBJECTPTRS;

// The member list of the object's squad; null without one.
const _OBJECTPTRS* squadMemberList(const _OBJECT* object);
// Whether the object's group list holds members other than the object.
bool groupHasOtherMembers(const _OBJECT* object);
// Frees the object's command list.
void freeCommandList(_OBJECT* object);
// Refunds the price of every queued build entry to the party and frees the build list.
void refundAndFreeBuildList(_OBJECT* object);
// Clears bit 0 of the flag word of the object's extension record.
void clearExtensionFlag(_OBJECT* object);
// Deletes the second reference set (offset 1796).
void deleteSecondRefSet(_OBJECT* object);

}  // namespace zq

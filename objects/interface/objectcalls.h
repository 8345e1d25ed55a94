#pragma once
// What the shell's key commands, view helpers and hover tracking ask of the object store: the
// facts of one object, picking, squads, node groups and the game events. The facts come from the
// object record and its type's item-database row; a marker object's hover calls its pointer
// handlers.

#include "objects/records/object.h"
#include "objects/records/objext.h"
#include "objects/queries/objectpicking.h"

#include <cstdint>
#include <vector>

namespace zq {

// An object's screen anchor: its position plus its 16-bit draw offsets; its height.
struct ObjectAnchor {
    int32_t x = 0;
    int32_t y = 0;
    float height = 0.0f;
};

int32_t objectUid(const _OBJECT* object);
int16_t objectParty(const _OBJECT* object);
int32_t objectType(const _OBJECT* object);
uint32_t objectTypeFlags(const _OBJECT* object);
// Item-database column 98: 1 to 5.
int32_t objectClass(const _OBJECT* object);
float objectEnergy(const _OBJECT* object);
float objectMaxEnergy(const _OBJECT* object);
ObjectAnchor objectAnchor(const _OBJECT* object);
// The live object with that unique id; null when none.
_OBJECT* objectByUid(int32_t uid);
// The first character of item-database column 224; 0 when none.
char objectHotkeyLetter(const _OBJECT* object);
// An object's integer item-database value (column, value index).
int32_t objectTypeValue(const _OBJECT* object, int32_t column, int32_t index);

// The squad members of an object that leads a squad (empty otherwise).
std::vector<_OBJECT*> squadMembers(const _OBJECT* object);
void setOperatingMode(_OBJECT* object, int32_t mode);

// The hover callbacks of a marker object; false when it has none.
bool callObjectHoverEnter(_OBJECT* object);
bool callObjectHoverLeave(_OBJECT* object);

// The game events the view can jump to (the local party's, oldest first): their number and
// positions; false when there is no such event or its object is gone.
int32_t gameEventCount();
bool gameEventPosition(int32_t index, ObjectAnchor& at);

}  // namespace zq

#pragma once
// Squad upkeep that joining a group asks for: the members' start phases and the bonus kind that
// the group's special member gives its extension record.

#include "objects/object.h"

namespace zq {

// Member i of the object's squad (of n) gets start phase i x (500 / n) ms.
void do_squad_spreadTimes(_OBJECT* object);
// Bits 17..19 of the group's extension flags from its special member: a type-351 member's special
// counter 0 gives the kind (1: 0x40000, 2: 0x80000, 3: 0x20000, other: none).
void do_squad_setBonusKind(_OBJECT* object);

}  // namespace zq

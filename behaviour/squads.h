#pragma once
// Squad upkeep that joining a group asks for (the members' start phases and the bonus kind that
// the group's special member gives its extension record), and the fighting test.

#include "objects/object.h"

namespace zq {

// The members' lanes in the squad's formation. Until formations land, members keep their slots.
void do_squad_assignLanes(_OBJECT* object);
// One formation step without path ends. Until formations land, nothing moves.
void do_squad_formationStep(_OBJECT* object);
// Member i of the object's squad (of n) gets start phase i x (500 / n) ms.
void do_squad_spreadTimes(_OBJECT* object);
// Bits 17..19 of the group's extension flags from its special member: a type-351 member's special
// counter 0 gives the kind (1: 0x40000, 2: 0x80000, 3: 0x20000, other: none).
void do_squad_setBonusKind(_OBJECT* object);
// The target link resolves to a live record; else, for a type with column 108, the last shot is
// less than 8000 ms ago.
bool do_obj_isFighting(const _OBJECT* object);
// The squad's upkeep step of the unit update (nothing until squad upkeep lands).
void do_obj_upkeepStep(_OBJECT* object);
// The squad's centre: the mean map point of its members (the object's own point without squad).
void do_squad_getCenter(_OBJECT* object, float& x, float& y);

}  // namespace zq

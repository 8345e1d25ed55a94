#pragma once
// Collision avoidance of moving units and the battle estimate of two squads. Until they land no
// unit avoids another and no estimated battle is won.

#include "objects/records/object.h"

namespace zq {

// One avoidance step of the unit update.
void do_obj_avoidCollisions(_OBJECT* object);
// Whether the object's squad would win a battle against the other's squad.
bool do_squad_estimateBattleWon(_OBJECT* object, _OBJECT* other);

}  // namespace zq

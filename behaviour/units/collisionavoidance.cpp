// Collision avoidance and the battle estimate (first form: no avoidance, no battle won).
#include "behaviour/units/collisionavoidance.h"

namespace zq {

void do_obj_avoidCollisions(_OBJECT*) {}

bool do_squad_estimateBattleWon(_OBJECT*, _OBJECT*)
{
    return false;
}

}  // namespace zq

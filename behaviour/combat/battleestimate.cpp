// The battle estimate of two squads (first form: no battle won).
#include "behaviour/combat/battleestimate.h"

namespace zq {

bool do_squad_estimateBattle(_OBJECT*, _OBJECT*)
{
    return false;
}

}  // namespace zq

// The aim step toward the target point (turning toward the wanted aim direction for now).
#include "objects/motion/aiming.h"

#include "objects/motion/objectsteering.h"

namespace zq {

void turnAimToTarget(_OBJECT& object, int32_t elapsed)
{
    turnAimDirection(object, elapsed);
}

}  // namespace zq

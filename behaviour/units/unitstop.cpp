// The units' stop routine.
#include "behaviour/units/unitstop.h"

namespace zq {

void do_obj_halt(_OBJECT* object, int32_t, int32_t, int32_t)
{
    if (!object)
        return;
    object->fWantedSpeed = 0.0f;
    object->fSpeed = 0.0f;
}

}  // namespace zq

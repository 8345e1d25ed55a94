// Control sequences of building tile groups (first form: none run).
#include "behaviour/buildings/controlsequences.h"

namespace zq {

int32_t do_obj_getControlPoint(const char*, _OBJECT*, int16_t, int16_t)
{
    return 0;
}

}  // namespace zq

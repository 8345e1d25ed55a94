// Control sequences of building tile groups (first form: none run).
#include "behaviour/buildings/controlsequences.h"

namespace zq {

int32_t do_obj_getControlPoint(const char*, _OBJECT*, int16_t, int16_t)
{
    return 0;
}

int32_t do_obj_placeControls(_OBJECT*, const char*)
{
    return 0;
}

void do_tg_animateRemoval(_OBJECT* object, int16_t, int16_t)
{
    if (object)
        object->sState = 2;
}

void do_tg_applyCommandTile(const char*, _OBJECT*, int32_t) {}

void do_tg_placeChannelFrames(_OBJECT*) {}

}  // namespace zq

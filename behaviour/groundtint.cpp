// The ground tint under a map point (none yet) and the object's tint state.
#include "behaviour/groundtint.h"

#include "behaviour/events.h"

namespace zq {

bool getGroundTint(int32_t, int32_t, uint32_t&)
{
    return false;
}

// A null object answers false before its map point is read, and tint is then left as the caller
// set it.
bool do_obj_getGroundTint(const _OBJECT* object, uint32_t& tint)
{
    return object && getGroundTint(int32_t(objectMapX(*object)), int32_t(objectMapY(*object)), tint);
}

void do_obj_updateGroundTint(_OBJECT* object)
{
    uint32_t tint = 0;
    if (!do_obj_getGroundTint(object, tint)) {
        if (!object || !(object->lObjAttribs4 & kAttr4GroundTint))
            return;
        // The bit changes before the event fires, so event lines already see the new state. As the
        // bit is tested first, repeated calls without a tint fire the event once.
        object->lObjAttribs4 &= ~kAttr4GroundTint;
        do_event_fire(object, kEventGroundTintOff, false);
        return;
    }
    if (!(object->lObjAttribs4 & kAttr4GroundTint)) {
        object->lObjAttribs4 |= kAttr4GroundTint;
        do_event_fire(object, kEventGroundTintOn, false);
    }
    object->lTint[0] = tint;
}

}  // namespace zq

// Event firing (first form: recorded, no event lists yet).
#include "behaviour/events.h"

namespace zq {

std::vector<std::pair<int32_t, int32_t>>& firedEvents()
{
    static std::vector<std::pair<int32_t, int32_t>> events;
    return events;
}

void do_event_fire(_OBJECT* object, int32_t event, bool)
{
    if (object)
        firedEvents().emplace_back(object->sObjNr, event);
}

void do_obj_clearAttribs3Bit24(_OBJECT* object)
{
    if (!object || !(object->lObjAttribs3 & (1u << 24)))
        return;
    object->lObjAttribs3 &= ~(1u << 24);
    do_event_fire(object, kEventAttribs3Bit24Off, false);
}

}  // namespace zq

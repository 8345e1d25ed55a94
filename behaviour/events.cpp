// Event firing: recorded for tests, then run by the event service.
#include "behaviour/events.h"

#include "behaviour/eventservice.h"

namespace zq {

std::vector<std::pair<int32_t, int32_t>>& firedEvents()
{
    static std::vector<std::pair<int32_t, int32_t>> events;
    return events;
}

bool do_event_fire(_OBJECT* object, int32_t event, bool skipNative)
{
    if (!object)
        return false;
    firedEvents().emplace_back(object->sObjNr, event);
    return eventService().fire(object, int16_t(event), skipNative);
}

}  // namespace zq

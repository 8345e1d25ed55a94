// Event firing: the latest events recorded for tests, then run by the event service.
#include "behaviour/events/events.h"

#include "behaviour/events/eventservice.h"

namespace zq {

std::vector<std::pair<int32_t, int32_t>>& firedEvents()
{
    static std::vector<std::pair<int32_t, int32_t>> events;
    return events;
}

namespace {

// Appends the event; a full record first drops its older half.
void recordFiredEvent(int32_t objNr, int32_t event)
{
    std::vector<std::pair<int32_t, int32_t>>& events = firedEvents();
    if (events.size() >= 2 * kFiredEventsKept)
        events.erase(events.begin(), events.end() - std::ptrdiff_t(kFiredEventsKept));
    events.emplace_back(objNr, event);
}

}  // namespace

bool do_event_fire(_OBJECT* object, int32_t event, bool skipNative)
{
    if (!object)
        return false;
    recordFiredEvent(object->sObjNr, event);
    return eventService().fire(object, int16_t(event), skipNative);
}

}  // namespace zq

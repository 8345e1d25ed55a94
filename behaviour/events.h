#pragma once
// Firing an object's events (its type's native handler, then its event list). Until the event
// lists land, firing only counts the events so that callers can be observed.

#include "objects/object.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kEventGroundTintOn = 503;
inline constexpr int32_t kEventGroundTintOff = 504;
inline constexpr int32_t kEventAttribs3Bit24Off = 394;

// Fires event n on the object.
void do_event_fire(_OBJECT* object, int32_t event, bool flag);

// Clears bit 24 of the object's third attribute word, firing event 394 when it was set.
void do_obj_clearAttribs3Bit24(_OBJECT* object);

// The events fired so far, as (object number, event); for tests.
std::vector<std::pair<int32_t, int32_t>>& firedEvents();

}  // namespace zq

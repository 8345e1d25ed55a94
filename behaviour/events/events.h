#pragma once
// Firing an object's events (its type's native handler, then its event list), through the
// installed event service. The latest calls are also recorded so that callers can be observed in
// tests.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kEventGroundTintOn = 503;
inline constexpr int32_t kEventGroundTintOff = 504;

// Fires the event on the object; a set skipNative skips the native handler. True when a line run
// at once set an animation state.
bool do_event_fire(_OBJECT* object, int32_t event, bool skipNative);

// At least this many of the latest fired events stay recorded; the record never holds twice as
// many, so a running game's record stays small.
inline constexpr size_t kFiredEventsKept = 4096;

// The latest events fired, oldest first, as (object number, event); for tests, which clear it
// before they observe.
std::vector<std::pair<int32_t, int32_t>>& firedEvents();

}  // namespace zq

#pragma once
// The speed review of the movement step: the wanted speed re-evaluated by the path speed limit,
// with the host's trace of the debug object and its report of a changed wanted speed.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Re-evaluates the wanted speed at the given time (ms of game time). On a host, a change of the
// debug object is traced ("]]]"), and a change during the live movement run (never during a
// prediction) is reported in the immediate buffer (460: the speed's low byte and the time).
void setSpeedWanted(_OBJECT& object, int32_t time);

// On a host: tells the clients the object's wanted speed from the given time on (460), for a
// change made outside the movement run (a unit yielding to another after its movement of the
// tick), which a client's copy cannot make itself.
void mirrorWantedSpeed(const _OBJECT& object, int32_t time);

}  // namespace zq

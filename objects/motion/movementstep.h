#pragma once
// The per-tick movement step of an object: the tick's periodic movement commands, the run of the
// shared command queue with its start and stop events, and the movement segment of the tick that
// the collision code reads. The live-run switch tells the wanted-speed setter that the run is real.

#include "movement/movcmdqueue.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kEventStartsMoving = 305;
inline constexpr int32_t kEventStopsMoving = 300;

// Queues the tick's periodic commands into the queue: a speed review (code 7) at every multiple of
// 100 ms of the game clock within the tick, and a drive-direction step (code 6) at every multiple
// of the drive-turn period when that is above 0. gameTime is the clock at the tick's start.
void queuePeriodicMovCmds(const _OBJECT& object, MovCmdQueue queue, int32_t gameTime, int32_t elapsed);

// One movement step over the queue for elapsed ms: records the segment's start, applies the
// commands and the speed, fires 305 / 300 on the host path when the speed leaves / reaches 0,
// records the segment's end, and drops a path whose points are all passed (unless lObjAttribs4
// bit 22 keeps it).
void applyMovementStep(_OBJECT& object, MovCmdQueue queue, int32_t elapsed, int32_t gameTime);

// Set only while applyMovementStep runs the commands for real (never during predictions).
bool movementStepLive();

// Whether the object has stored path points.
bool hasPathPoints(const _OBJECT& object);
// The number of path points still to reach (0: no path followed); movement counts it down.
inline int16_t pathPointIndex(const _OBJECT& object) { return object.sPathIndex; }

}  // namespace zq

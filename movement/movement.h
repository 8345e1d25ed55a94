#pragma once
// Applying movement commands: the object's motion is integrated over a span of a tick between the
// times of its queued commands, each command taking effect at its time; the same application on
// record copies predicts where an object comes to rest or where it is after a time. Host and
// clients run the same arithmetic on the same commands.

#include "movement/movcmdqueue.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The type's motion values: acceleration (column 16, value 1) and deceleration (column 14,
// value 0), map units per s^2.
struct MotionParams {
    float acceleration = 0.0f;
    float deceleration = 0.0f;
};
MotionParams motionParamsOf(const _OBJECT& object);

// Integrates the object over span ms with the queued commands (the queue is empty afterwards);
// gameTime is the absolute time at the span's start. With simulate nothing is sent and the speed
// setter's side effects are suppressed.
void applyMovCmds(_OBJECT& object, MovCmdQueue queue, int32_t span, bool simulate, int32_t gameTime,
                  const MotionParams& params);
void applyMovCmds(_OBJECT& object, MovCmdQueue queue, int32_t span, bool simulate, int32_t gameTime);
// applyMovCmds on a record copy (simulate) of a queue that holds only the speed-control marks
// every kSpeedControlPeriod and the turn marks every sDriveTurnPeriod of absolute game time over
// the span, as insertPeriodicMovCmds files them: the same segments and commands in the same order,
// without building the queue (the collision prediction's step).
void simulateMarkedSpan(_OBJECT& object, int32_t span, int32_t gameTime, const MotionParams& params);

// One tick of an object's movement: speed-control marks every 100 ms (the control runs on the host
// and in single play; clients cut their segments there alike), turning every sDriveTurnPeriod, a
// client's due own commands, then the application.
void updateObjectMovement(_OBJECT& object, int32_t gameTime, int32_t tick, const MotionParams& params);

struct MovementPrediction {
    int32_t x = 0;
    int32_t y = 0;
    int32_t direction = 0;
    int32_t pathIndex = 0;  // the path points still to reach
};
// Where the object comes to rest (on a copy of its record): its path end while it still wants to
// move, otherwise where it stops after 1000 ms steps.
MovementPrediction simulateMovement(const _OBJECT& object, int32_t gameTime, const MotionParams& params);
// Where the object is after span ms (on a copy of its record).
MovementPrediction simulateMovementSteps(const _OBJECT& object, int32_t span, int32_t gameTime,
                                         const MotionParams& params);

// Small corrections (10 units or less) held by the position commands; answers them and clears.
void fetchPendingCorrection(_OBJECT& object, float& dx, float& dy);

// The movement trace: off by default; it follows the object chosen for debugging.
void setMovementTrace(bool on);
void setMovementDebugObject(int16_t objNr);

}  // namespace zq

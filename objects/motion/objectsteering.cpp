// The client's position corrections, the aim-turning step and the height step.
#include "objects/motion/objectsteering.h"

#include "behaviour/events/events.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/gamefuncs.h"
#include "zqgen_lib/geometry/direction32.h"

#include <cmath>

namespace zq {

namespace {

// Small per-tick steps that bring a position, an aim direction and a height closer to their wanted
// values. Turning and climbing collect elapsed time in an accumulator on the object, spend whole
// periods of it and keep the rest, so the pace does not depend on the tick length. Height events
// are raised on the host path alone, after the height has moved.
constexpr float kCorrectionAtOnce = 2.0f;
constexpr float kCorrectionStep = 0.3f;
constexpr int16_t kColTurnLock = 154;
constexpr int32_t kTurnLockBit = 0x800;
constexpr int16_t kColClimbPeriod = 23;
constexpr int16_t kColClimbEventHeight = 370;
constexpr int16_t kColDescentEventHeight = 371;
constexpr int16_t kColHeightOffset = 436;
constexpr int16_t kLandedBelow = 2;

void foldCorrection(float& position, float& correction)
{
    if (std::fabs(correction) > kCorrectionAtOnce) {
        position += correction;
        correction = 0.0f;
        return;
    }
    // The position moves first because its target is built from the correction still outstanding.
    // A correction of 1.0 moves the position by 0.3 and leaves 0.7 for later calls.
    approachValue(position, position + correction, kCorrectionStep);
    approachValue(correction, 0.0f, kCorrectionStep);
}

// Movement classes 0, 0x14 and 0x18 in the alternate display state may not turn a locked aim.
bool aimLocked(const _OBJECT& object)
{
    const uint32_t movementClass = object.lObjAttribs3 & (7u << 2);
    if (movementClass != 0 && movementClass != 0x14 && movementClass != 0x18)
        return false;
    return object.sOperatingMode == 1 && (typeLong(object.sGroup, kColTurnLock) & kTurnLockBit) != 0;
}

void fireHeightEvents(_OBJECT& object, int32_t old)
{
    // stepObjectHeight returns early once the wanted height is reached, so this fires on the step
    // that arrives and not again while the unit rests there.
    if (object.sHeight == object.sHeightWanted && object.sHeight < kLandedBelow)
        do_event_fire(&object, kEventLanded, false);
    if (object.sHeight == old)
        return;
    if (object.sHeightWanted > old) {
        const int32_t threshold = typeLong(object.sGroup, kColClimbEventHeight);
        // The range leaves out the old height and includes the new one. A climb from 4 to 7 covers
        // thresholds 5, 6 and 7, so a step of several units skips none, and the next step does not
        // repeat 7.
        if (threshold >= old + 1 && threshold <= object.sHeight)
            do_event_fire(&object, kEventClimbThreshold, false);
        return;
    }
    const int32_t threshold = typeLong(object.sGroup, kColDescentEventHeight);
    if (threshold >= object.sHeight + 1 && threshold <= old)
        do_event_fire(&object, kEventDescentThreshold, false);
}

}  // namespace

void applyPositionCorrection(_OBJECT& object)
{
    if (!objectsOnClient())
        return;
    foldCorrection(object.fSubX, object.fCorrectionX);
    foldCorrection(object.fSubY, object.fCorrectionY);
}

void turnAimDirection(_OBJECT& object, int32_t elapsed)
{
    if (aimLocked(object))
        return;
    int32_t period = object.sAimTurnPeriod;
    if (period == -1 || period == 0)
        period = object.sDriveTurnPeriod;
    if (period <= 0)
        return;
    object.lTurnAccumulator += elapsed;
    if (object.lTurnAccumulator < period)
        return;
    const int32_t steps = object.lTurnAccumulator / period;
    // With a period of 40 ms and 100 ms elapsed, two steps are taken and 20 ms carry over to the
    // next tick.
    object.lTurnAccumulator %= period;
    if (steps == 0)
        return;
    object.sAimDirection = CDirection32::turnTowards(steps, object.sAimDirection, object.sAimDirectionWanted, true);
}

void stepObjectHeight(_OBJECT& object, int32_t elapsed)
{
    const int32_t old = object.sHeight;
    if (old == object.sHeightWanted)
        return;
    object.sDrawBias = int16_t(old < settingsLong(kColHeightOffset, 0) ? 0 : settingsLong(kColHeightOffset, 1));
    const int32_t rate = typeLong(object.sGroup, kColClimbPeriod);
    if (rate >= 1) {
        object.lAltitudeAccumulator += elapsed;
        if (object.lAltitudeAccumulator >= rate) {
            const int32_t n = object.lAltitudeAccumulator / rate;
            object.lAltitudeAccumulator %= rate;
            const int32_t wanted = object.sHeightWanted;
            // The move is cut at the wanted height, so a long tick cannot overshoot and swing
            // back. At a rate of 30 ms, 100 ms give 3 units and leave 10 ms.
            const int32_t moved = wanted > old ? std::min(old + n, wanted) : std::max(old - n, wanted);
            object.sHeight = int16_t(moved);
        }
        object.fHeight = float(object.sHeight);
    }
    if (objectsOnHostPath())
        fireHeightEvents(object, old);
}

}  // namespace zq

// The accelerated step: the acceleration phase up to its end, the waypoint or the time, then the
// constant-speed phase.
#include "movement/acceleratedmovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zq {

namespace {

constexpr float kTimeEpsilon = 0.001f;
constexpr float kDistanceEpsilon = 0.001f;
constexpr float kNever = std::numeric_limits<float>::infinity();

// The smallest non-negative root t of d = v t + acc t^2 / 2; infinity when there is none.
float timeToCover(float d, float v, float acc)
{
    if (acc == 0.0f)
        return v > 0.0f ? d / v : kNever;
    const float disc = v * v + 2.0f * acc * d;
    // When slowing down, this means the speed reaches zero before the distance is covered.
    if (disc < 0.0f)
        return kNever;
    const float root = std::sqrt(disc);
    const float t1 = (-v - root) / acc;
    const float t2 = (-v + root) / acc;
    float best = kNever;
    if (t1 >= 0.0f)
        best = t1;
    if (t2 >= 0.0f && t2 < best)
        best = t2;
    return best;
}

}  // namespace

// Adds to dx and dy instead of setting them, so it can follow an acceleration phase. The result is
// the time not used: at speed 4 with 6 remaining and time 2, it moves 6 and returns 0.5.
float CAcceleratedMovement::constantPhase(AccelStep& s, float time, float ux, float uy)
{
    const float travel = time * s.speed;
    if (travel > s.remaining) {
        const float used = s.speed > 0.0f ? s.remaining / s.speed : time;
        s.dx += s.remaining * ux;
        s.dy += s.remaining * uy;
        s.remaining = 0.0f;
        return std::max(time - used, 0.0f);
    }
    s.dx += travel * ux;
    s.dy += travel * uy;
    s.remaining -= travel;
    return 0.0f;
}

// Expects (ux, uy) to be a unit vector and returns the time left over. From speed 2 to 6 at rate 2
// over time 3, it speeds up for 2, covering 8, then moves 6 more at full speed.
float CAcceleratedMovement::step(AccelStep& s, float wanted, float a, float b, float time, float ux, float uy)
{
    s.dx = 0.0f;
    s.dy = 0.0f;
    if (ux == 0.0f && uy == 0.0f)
        return time;
    if (s.speed == wanted)
        return constantPhase(s, time, ux, uy);
    const bool accelerating = s.speed < wanted;
    const float rate = accelerating ? a : b;
    // Without a usable rate the speed changes at once, which also avoids dividing by zero below.
    if (rate <= 0.0f) {
        s.speed = wanted;
        return constantPhase(s, time, ux, uy);
    }
    const float acc = accelerating ? rate : -rate;
    const float phase = accelerating ? (wanted - s.speed) / rate : (s.speed - wanted) / rate;
    const float t1 = std::min(time, phase);
    // The phase ends at whichever comes first: the time, the wanted speed or the waypoint. An
    // infinite arrival time never wins.
    const float tp = std::min(t1, timeToCover(s.remaining, s.speed, acc));
    const float old = s.speed;
    s.speed = std::max(old + acc * tp, 0.0f);
    // Mean of the old and new speed times the duration, which is exact for a constant
    // acceleration.
    const float moved = tp * (old + s.speed) / 2.0f;
    s.dx += moved * ux;
    s.dy += moved * uy;
    s.remaining = std::max(s.remaining - moved, 0.0f);
    const float left = time - tp;
    if (left <= kTimeEpsilon)
        return 0.0f;
    // The waypoint was reached while the speed was still changing, so the speed stays as it is and
    // the rest of the time goes back to the caller.
    if (s.remaining <= kDistanceEpsilon)
        return left;
    // Only a finished acceleration phase gets here. Setting the exact value removes rounding, so
    // the equality test at the start of the next step holds.
    s.speed = wanted;
    return constantPhase(s, left, ux, uy);  // adds to the displacement already made
}

}  // namespace zq

// _transition: starting a transition and advancing it by the frame time.

#include "zqgen_lib/time/transition.h"

#include <algorithm>

#include "zqgen_lib/time/transfunc.h"

namespace zq {

_transition::_transition(int32_t delay, int32_t durationMs, int16_t curveType, float fromValue, float toValue)
{
    start(delay, durationMs, curveType, fromValue, toValue);
}

void _transition::start(int32_t delay, int32_t durationMs, int16_t curveType, float fromValue, float toValue)
{
    elapsed = -delay;
    duration = durationMs;
    curve = curveType;
    value = fromValue;
    from = fromValue;
    to = toValue;
    state = kRunning;
}

float _transition::advance(int32_t ms)
{
    const int32_t before = elapsed;
    const int32_t now = before + ms;
    if (now <= 0) {
        elapsed = now;
        return 0.0f;
    }
    // A transition without duration jumps to its end on its first step.
    // Both progress values stay within 0 … 1, so a step after the end reports no change.
    float f = 1.0f;
    float g = before <= 0 ? 0.0f : 1.0f;
    if (duration > 0) {
        f = std::min(static_cast<float>(now) / static_cast<float>(duration), 1.0f);
        g = std::clamp(static_cast<float>(before) / static_cast<float>(duration), 0.0f, 1.0f);
    }
    elapsed = now;
    value = transitionCurve(curve, from, to, f);
    // The step that reaches the end leaves kEndReached, the next one finishes; a finished
    // transition stays finished.
    if (now >= duration && state != kFinished)
        state = state == kEndReached ? kFinished : kEndReached;
    return transitionCurveDelta(curve, from, to, g, f);
}

}  // namespace zq

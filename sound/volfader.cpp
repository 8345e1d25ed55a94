// Volume faders of the sound engine.
#include "sound/volfader.h"

#include <limits>

namespace zq {

// Moves a volume in steps clamped at the target, using the target and rate set by fadeTo: a fade
// of 200 ms gives a rate of 0.005, so a 20 ms step moves 0.1.
bool volFader::step(float& v, int32_t ms)
{
    if (rate <= 0.0f)
        return false;
    const float before = v;
    const float delta = rate * static_cast<float>(ms);
    if (v < target)
        v = v + delta >= target ? target : v + delta;
    else if (v > target)
        v = v - delta <= target ? target : v - delta;
    if (v == target)
        rate = 0.0f;
    return v != before;
}

void volFader::fadeTo(float to, int32_t ms)
{
    target = to;
    rate = ms > 0 ? 1.0f / static_cast<float>(ms) : std::numeric_limits<float>::max();
}

}  // namespace zq

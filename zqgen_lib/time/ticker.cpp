// _ticker: starting and advancing the interval counter, and its progress.

#include "zqgen_lib/time/ticker.h"

namespace zq {

void _ticker::reset()
{
    elapsed = -1;
    period = 0;
    repeat = false;
    paused = false;
}

void _ticker::start(int32_t periodMs, bool repeating)
{
    period = periodMs;
    repeat = repeating;
    elapsed = 0;
}

float _ticker::getProgress() const
{
    if (!isRunning())
        return 0.0f;
    if (hasExpired())
        return 1.0f;
    return static_cast<float>(elapsed) / static_cast<float>(period);
}

int16_t _ticker::advance(int32_t ms)
{
    ticks = 0;
    if (!isRunning() || paused || hasExpired())
        return 0;
    // Widened so that a huge frame time cannot overflow the counter.
    const int64_t total = static_cast<int64_t>(elapsed) + ms;
    if (total < period) {
        elapsed = static_cast<int32_t>(total);
        return 0;
    }
    if (repeat) {
        const int64_t periods = total / period;
        elapsed = static_cast<int32_t>(total % period);
        ticks = static_cast<int16_t>(periods);
        return ticks;
    }
    elapsed = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
    ticks = 1;
    return 1;
}

}  // namespace zq

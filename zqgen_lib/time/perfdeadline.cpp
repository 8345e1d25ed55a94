// CPerfDeadline: the deadline in time-stamp counter ticks and the step budget between looks.
#include "zqgen_lib/time/perfdeadline.h"

#include <algorithm>
#include <cmath>

namespace zq {

// Converts the deadline once into time-stamp ticks, then lets most questions merely count down
// steps until look reads the counter. Without a usable rate, fast stays false and each question
// reads the exact clock.
CPerfDeadline::CPerfDeadline(uint64_t ticks) : deadline(ticks)
{
    const double rate = platform::fastCounterRate();
    if (rate <= 0.0)
        return;
    const uint64_t nowFast = platform::fastCounter();
    const uint64_t now = perfCounterElapsed();
    // Already past: the first question must say so, as the exact reading would.
    if (now > deadline) {
        fastDeadline = 0;
    } else {
        const double ahead = std::floor(double(deadline - now) * rate);
        fastDeadline = nowFast + uint64_t(ahead);
    }
    gapTicks = LOOK_GAP_NS * 1e-9 * double(platform::perfFrequency()) * rate;
    lastLook = nowFast;
    fast = true;
}

bool CPerfDeadline::look()
{
    const uint64_t now = platform::fastCounter();
    if (now > fastDeadline)
        return true;
    if (--untilExact <= 0) {
        untilExact = EXACT_EVERY;
        if (perfCounterElapsed() > deadline)
            return true;
    }
    startBudget(now);
    return false;
}

void CPerfDeadline::startBudget(uint64_t now)
{
    // nextBudget measures the finished stretch from the old budget and lastLook, so both may
    // change only afterwards.
    budget = nextBudget(now);
    stepsLeft = budget;
    lastLook = now;
}

int64_t CPerfDeadline::nextBudget(uint64_t now) const
{
    const int64_t grown = std::min(budget * 2, MAX_BUDGET);
    if (now <= lastLook)
        return grown;
    const double ticksPerStep = double(now - lastLook) / double(budget);
    // renew can come here after the deadline, where the unsigned difference would wrap to a huge
    // window.
    const double window = now < fastDeadline ? std::min(gapTicks, double(fastDeadline - now)) : gapTicks;
    const double steps = std::floor(window / ticksPerStep);
    // If 100 steps took 1000 ticks, a window of 500 gives 50 steps and one of 5000 is held to 200.
    // The minimum of 1 keeps the division by budget valid.
    return std::clamp(int64_t(steps), int64_t(1), grown);
}

}  // namespace zq

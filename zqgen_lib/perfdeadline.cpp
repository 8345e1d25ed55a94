#include "zqgen_lib/perfdeadline.h"

#include <cmath>

namespace zq {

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
    fast = true;
}

}  // namespace zq

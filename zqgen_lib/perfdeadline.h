#pragma once
// CPerfDeadline: whether perfCounterElapsed() has passed a deadline, cheap enough to ask before
// every step of a tight loop. With the system clock on a CPU with an invariant time-stamp counter
// the deadline is converted once into that counter's ticks and each question reads only that
// counter (with an exact look at the clock every few hundred questions as a safety net); with a
// replaced counter source (tests) or without such a counter every question reads
// perfCounterElapsed().

#include <cstdint>

#include "platform/clock.h"
#include "zqgen_lib/perfcounter.h"

namespace zq {

class CPerfDeadline {
public:
    // deadline: in ticks of perfCounterElapsed().
    explicit CPerfDeadline(uint64_t deadline);

    // True when perfCounterElapsed() is past the deadline.
    bool passed()
    {
        if (!fast)
            return perfCounterElapsed() > deadline;
        if (platform::fastCounter() > fastDeadline)
            return true;
        if (--untilExact > 0)
            return false;
        untilExact = EXACT_EVERY;
        return perfCounterElapsed() > deadline;
    }

private:
    static constexpr int32_t EXACT_EVERY = 256;

    uint64_t deadline;
    uint64_t fastDeadline = 0;
    int32_t untilExact = EXACT_EVERY;
    bool fast = false;
};

}  // namespace zq

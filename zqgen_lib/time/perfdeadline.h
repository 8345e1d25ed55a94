#pragma once
// CPerfDeadline: whether perfCounterElapsed() has passed a deadline, cheap enough to ask before
// every step of a tight loop. With the system clock on a CPU with an invariant time-stamp counter
// the deadline is converted once into that counter's ticks, and most questions only count down a
// step budget: the counter is read when the budget runs out, and the next budget is set from the
// steps per tick measured so far so that a look comes at least every LOOK_GAP_NS (and at the
// deadline itself), with an exact look at the clock every few hundred looks as a safety net. With
// a replaced counter source (tests) or without such a counter every question reads
// perfCounterElapsed().

#include <cstdint>

#include "platform/threads/clock.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

class CPerfDeadline {
public:
    // Longest planned time between two looks at the counter: a steady loop notices the deadline
    // at most this late.
    static constexpr double LOOK_GAP_NS = 25000.0;
    // Largest step budget, and the most it grows from one look to the next.
    static constexpr int64_t MAX_BUDGET = 1 << 20;

    // deadline: in ticks of perfCounterElapsed().
    explicit CPerfDeadline(uint64_t deadline);

    // True when perfCounterElapsed() is past the deadline.
    bool passed()
    {
        if (!fast)
            return perfCounterElapsed() > deadline;
        if (--stepsLeft > 0)
            return false;
        return look();
    }
    // How many of the next questions are sure to be answered false without reading a counter:
    // a loop may let that many steps pass and ask only after them. 0 with a replaced counter
    // source, where every question reads perfCounterElapsed().
    int64_t quietSteps() const { return fast ? stepsLeft - 1 : 0; }
    // Steps (at most quietSteps()) that passed without asking, as if each had asked.
    void skipQuiet(int64_t steps) { stepsLeft -= steps; }
    // For a stretch of steps that do not ask (at most quietSteps() more were let pass): when the
    // budget is spent, the next one starts from the time-stamp counter without answering. Reads
    // nothing with a replaced counter source.
    void renew()
    {
        if (fast && stepsLeft <= 1)
            startBudget(platform::fastCounter());
    }

private:
    static constexpr int32_t EXACT_EVERY = 256;

    bool look();
    void startBudget(uint64_t now);
    // The steps until the next look, from the rate of the last stretch.
    int64_t nextBudget(uint64_t now) const;

    uint64_t deadline;
    uint64_t fastDeadline = 0;
    // The counter at the last look, and the steps budgeted since.
    uint64_t lastLook = 0;
    int64_t budget = 1;
    int64_t stepsLeft = 1;
    // Counter ticks in LOOK_GAP_NS.
    double gapTicks = 0.0;
    int32_t untilExact = EXACT_EVERY;
    bool fast = false;
};

}  // namespace zq

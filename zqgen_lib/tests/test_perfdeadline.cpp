#include "zqgen_lib/time/perfdeadline.h"

#include "platform/threads/clock.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

int64_t g_counter = 1;
int64_t fakeCounter()
{
    return g_counter;
}

}  // namespace

// With a replaced counter source every question reads the counter exactly, so tests that step
// time by hand see the deadline pass at the very tick.
TEST(PerfDeadlineTest, ReplacedSourceIsReadExactly)
{
    g_counter = 1000;
    platform::setCounterSource(fakeCounter);
    perfCounterInit();
    EXPECT_EQ(platform::fastCounterRate(), 0.0);

    CPerfDeadline deadline(50);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(deadline.quietSteps(), 0) << "no question may go unasked";
        EXPECT_FALSE(deadline.passed());
    }
    g_counter += 50;
    EXPECT_FALSE(deadline.passed());
    g_counter += 1;
    EXPECT_TRUE(deadline.passed());
    g_counter -= 1;
    EXPECT_FALSE(deadline.passed());

    platform::setCounterSource(nullptr);
    perfCounterInit();
}

// On the system clock the answers follow the real clock: a deadline in the past has passed at
// once, one a few milliseconds ahead passes after that time and not long before it.
TEST(PerfDeadlineTest, SystemClockDeadlines)
{
    perfCounterInit();
    const uint64_t now = perfCounterElapsed();
    CPerfDeadline past(now > 0 ? now - 1 : 0);
    EXPECT_TRUE(past.passed() || now == 0);

    const uint64_t ahead = 3000000;  // 3 ms
    const uint64_t start = perfCounterElapsed();
    CPerfDeadline deadline(start + ahead);
    uint64_t reading = start;
    while (!deadline.passed())
        reading = perfCounterElapsed();
    EXPECT_GE(perfCounterElapsed() - start, ahead - ahead / 10);
    EXPECT_LT(reading - start, ahead + 100000000);
}

// A loop that lets the quiet steps pass and asks only after them (renewing the budget in
// stretches where it does not ask) sees the deadline as one that asks every time.
TEST(PerfDeadlineTest, QuietStepsLetPassAndAskAfter)
{
    perfCounterInit();
    const uint64_t ahead = 3000000;  // 3 ms
    const uint64_t start = perfCounterElapsed();
    CPerfDeadline deadline(start + ahead);
    uint64_t reading = start;
    int64_t steps = 0;
    for (;;) {
        const int64_t quiet = deadline.quietSteps();
        ASSERT_GE(quiet, 0);
        steps += quiet + 1;
        deadline.skipQuiet(quiet);
        // Every third stretch does not ask.
        if (steps % 3 == 0) {
            deadline.renew();
            continue;
        }
        if (deadline.passed())
            break;
        reading = perfCounterElapsed();
    }
    EXPECT_GE(perfCounterElapsed() - start, ahead - ahead / 10);
    EXPECT_LT(reading - start, ahead + 100000000);
}

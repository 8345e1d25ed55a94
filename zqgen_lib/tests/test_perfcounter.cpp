/*
 * Checks the millisecond clock against a counter the tests move by hand, so elapsed times are
 * exact. Times count from the reading taken by perfCounterInit, and one last test uses the real
 * clock.
 */
#include "zqgen_lib/time/perfcounter.h"

#include "platform/threads/clock.h"
#include "platform/threads/thread.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

int64_t g_counter = 1;
int64_t fakeCounter()
{
    return g_counter;
}

constexpr int64_t kTicksPerMs = 1000000;  // nanosecond counter

class PerfCounterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source must be in place before the init, which takes its starting point from it.
        g_counter = 5000 * kTicksPerMs;
        platform::setCounterSource(fakeCounter);
        perfCounterInit();
    }
    void TearDown() override
    {
        platform::setCounterSource(nullptr);
        // Starts again from the real counter, or later times would be measured from the fake
        // reading.
        perfCounterInit();
    }
};

}  // namespace

TEST_F(PerfCounterTest, MillisecondsSinceInit)
{
    EXPECT_EQ(perfCounterElapsed(), 0u);
    EXPECT_EQ(GetTimeMs(), 0);

    g_counter += 1234 * kTicksPerMs + kTicksPerMs / 2;
    EXPECT_EQ(perfCounterElapsed(), uint64_t(1234 * kTicksPerMs + kTicksPerMs / 2));
    EXPECT_DOUBLE_EQ(getTimeMsFloat(), 1234.5);
    EXPECT_EQ(GetTimeMs(), 1234);
}

TEST_F(PerfCounterTest, StopwatchOf250Ms)
{
    g_counter += 17 * kTicksPerMs;
    int32_t start = 0;
    EXPECT_EQ(getTimeMsInto(&start), 17);
    EXPECT_EQ(start, 17);
    g_counter += 250 * kTicksPerMs + kTicksPerMs / 3;
    // The clock stands at 267.33 ms, cut to 267, and 267 - 17 = 250.
    EXPECT_EQ(getMsSince(&start), 250);
}

TEST_F(PerfCounterTest, CounterBelowStartGivesZero)
{
    g_counter -= 10 * kTicksPerMs;
    EXPECT_EQ(perfCounterElapsed(), 0u);
    EXPECT_EQ(GetTimeMs(), 0);
}

TEST_F(PerfCounterTest, ThirtyTwoBitsWrapLikeTheOriginal)
{
    int32_t start = 0;
    g_counter += (int64_t(0xFFFFFFFFu) - 9) * kTicksPerMs;
    getTimeMsInto(&start);
    // 4294967286 ms does not fit in 32 signed bits and reads as -10. Twenty ms later the clock
    // shows 10, and 10 - (-10) is still 20.
    EXPECT_EQ(start, -10);
    g_counter += 20 * kTicksPerMs;
    EXPECT_EQ(GetTimeMs(), 10);
    EXPECT_EQ(getMsSince(&start), 20);
}

TEST(PerfCounter, RealClockAdvances)
{
    perfCounterInit();
    const double a = getTimeMsFloat();
    platform::sleepMs(5);
    EXPECT_GE(getTimeMsFloat() - a, 4.0);
}

#include "platform/threads/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zq::platform;

TEST(Clock, CounterIsMonotonicAndMatchesFrequency)
{
    const int64_t a = perfCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t b = perfCounter();
    ASSERT_GT(b, a);
    const double seconds = double(b - a) / double(perfFrequency());
    EXPECT_GE(seconds, 0.019);
    EXPECT_LT(seconds, 2.0);
}

namespace {

int64_t g_fakeCounter = 0;
int64_t fakeCounter()
{
    return g_fakeCounter;
}

LocalTime fakeLocalTime()
{
    return {2009, 3, 5, 7};
}

}  // namespace

TEST(Clock, SourcesCanBeReplacedAndRestored)
{
    setCounterSource(fakeCounter);
    g_fakeCounter = 250 * 1000000LL;
    EXPECT_EQ(perfCounter(), g_fakeCounter);
    EXPECT_EQ(monotonicMs(), 250u);
    setCounterSource(nullptr);
    EXPECT_NE(perfCounter(), g_fakeCounter);

    setLocalTimeSource(fakeLocalTime);
    EXPECT_EQ(localTimeNow().year, 2009);
    EXPECT_EQ(localTimeNow().month, 3);
    setLocalTimeSource(nullptr);
    const LocalTime now = localTimeNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LE(now.millisecond, 999);
}

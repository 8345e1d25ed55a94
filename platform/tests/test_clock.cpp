#include "platform/clock.h"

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

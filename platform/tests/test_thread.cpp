/*
 * Starts threads through startThread and checks their ids and usable stack, with the started
 * function handing its results back through the atomics of a Job that the test polls.
 */
#include "platform/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace zq::platform;

namespace {

struct Job {
    std::atomic<uint32_t> ranOn{0};
    std::atomic<int> sum{0};
};

// Uses 120 KiB of stack: far more than the 8 KiB of old, well inside the minimum we give (which
// ThreadSanitizer shrinks by its large per-thread state).
void deepStack(void* raw)
{
    auto* job = static_cast<Job*>(raw);
    volatile char buffer[120 * 1024];
    std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
    int sum = 0;
    for (size_t i = 0; i < sizeof buffer; i += 4096)
        sum += buffer[i];
    // The sum is stored before the id because waitFor watches the id: once that is nonzero, the
    // sum is ready. 122880 bytes in steps of 4096 give 30 reads of 1, hence 30.
    job->sum = sum;
    job->ranOn = currentThreadId();
}

bool waitFor(const std::atomic<uint32_t>& value)
{
    // Gives up after 500 waits of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && value.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return value.load() != 0;
}

}  // namespace

TEST(Thread, StartsWithRealStackAndReportsItsId)
{
    // Asking for 8192 bytes must still yield a stack that holds deepStack's 120 KiB buffer.
    for (size_t stack : {size_t(8192), kThreadStackSize}) {
        Job job;
        const uint32_t id = startThread(deepStack, &job, stack);
        ASSERT_NE(id, 0u);
        EXPECT_NE(id, currentThreadId());
        ASSERT_TRUE(waitFor(job.ranOn));
        EXPECT_EQ(job.ranOn.load(), id);
        EXPECT_EQ(job.sum.load(), 30);
    }
}

TEST(Thread, NoFunctionFails)
{
    EXPECT_EQ(startThread(nullptr, nullptr), 0u);
}

TEST(Thread, IdsAreStablePerThreadAndDiffer)
{
    const uint32_t mine = currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(currentThreadId(), mine);
    uint32_t other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

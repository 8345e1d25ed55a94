#include "zqgen_lib/system/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace zq;
using namespace std::chrono_literals;

namespace {

// True when another thread gets the lock of the id within the time (and leaves it again).
bool otherThreadGets(int32_t id, std::chrono::milliseconds within)
{
    auto got = std::make_shared<std::promise<void>>();
    std::future<void> done = got->get_future();
    std::thread([id, got] {
        _lock lock(id);
        got->set_value();
    }).detach();
    return done.wait_for(within) == std::future_status::ready;
}

}  // namespace

TEST(Lock, IdsAndDefault)
{
    EXPECT_EQ(kLockDefault, 1);
    EXPECT_EQ(kLockSockets, 2);
    EXPECT_EQ(kLockUdp, 3);
    EXPECT_EQ(kLockMessageBase + 7, 263);
    _lock lock;
    EXPECT_EQ(lock.id(), 1);
}

TEST(Lock, RecursiveOnOneThreadThenFreeForAnother)
{
    {
        _lock outer(7);
        enterNamedLock16(7);
        EXPECT_FALSE(otherThreadGets(7, 50ms));
        leaveNamedLock16(7);
        EXPECT_FALSE(otherThreadGets(7, 50ms)) << "still held once by the scope";
    }
    EXPECT_TRUE(otherThreadGets(7, 2000ms));
}

// Shutting down is for the whole process, so this runs in a child process of its own.
TEST(LockDeathTest, AfterShutdownLocksAreNoOpsAcrossThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::promise<void> held;
            std::promise<void> release;
            std::thread holder([&] {
                _lock lock(256 + 12);
                held.set_value();
                release.get_future().wait();
            });
            held.get_future().wait();
            if (otherThreadGets(256 + 12, 50ms))
                std::_Exit(1);  // the lock must hold before shutdown

            shutdownLocks();
            // Held by the other thread, yet construction and destruction return at once.
            if (!otherThreadGets(256 + 12, 2000ms))
                std::_Exit(2);
            { _lock again(256 + 12); }
            release.set_value();
            holder.join();  // its destructor runs after shutdown: a no-op
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

#include "platform/threads/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace zq::platform;
using namespace std::chrono_literals;

namespace {

// True when another thread can enter and leave the id within the time.
bool otherThreadCanEnter(NamedLocks& locks, int32_t id, std::chrono::milliseconds within = 2000ms)
{
    std::promise<void> entered;
    std::future<void> done = entered.get_future();
    std::thread other([&] {
        locks.enter(id);
        locks.leave(id);
        entered.set_value();
    });
    const bool ok = done.wait_for(within) == std::future_status::ready;
    if (!ok) {
        // Let the blocked thread finish before the locks go away.
        other.detach();
        return false;
    }
    other.join();
    return true;
}

}  // namespace

TEST(NamedLocks, RecursiveEntryIsFreeAfterAsManyLeaves)
{
    NamedLocks locks;
    locks.enter(7);
    locks.enter(7);
    locks.leave(7);

    // Still held once by this thread: another thread waits.
    std::atomic<bool> gotIt{false};
    std::thread other([&] {
        locks.enter(7);
        gotIt = true;
        locks.leave(7);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(gotIt.load());

    locks.leave(7);
    other.join();
    EXPECT_TRUE(gotIt.load());
    EXPECT_TRUE(otherThreadCanEnter(locks, 7));
}

TEST(NamedLocks, CreatedOnFirstUseOncePerId)
{
    NamedLocks locks;
    EXPECT_EQ(locks.size(), 0u);
    locks.leave(1);  // never entered: nothing happens
    EXPECT_EQ(locks.size(), 0u);

    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                locks.enter(256 + 5);
                locks.leave(256 + 5);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(locks.size(), 1u);
}

TEST(NamedLocks, ExcludesOtherThreads)
{
    // An id found without the guard, and ids beyond that range either way (found in the table).
    for (int32_t id : {3, NamedLocks::kDirectIds + 3, -3}) {
        SCOPED_TRACE(id);
        NamedLocks locks;
        int counter = 0;  // guarded by the lock of the id only
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                for (int n = 0; n < 5000; ++n) {
                    locks.enter(id);
                    locks.enter(id);  // entered again by its holder
                    ++counter;
                    locks.leave(id);
                    locks.leave(id);
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(counter, 20000);
        EXPECT_EQ(locks.size(), 1u);
        EXPECT_TRUE(otherThreadCanEnter(locks, id));
    }
}

TEST(NamedLocks, AfterShutdownEnterAndLeaveDoNothingEvenWhenHeldElsewhere)
{
    // Never destroyed: its lock 2 stays held by a thread that has ended. Kept reachable.
    static std::vector<NamedLocks*> kept;
    kept.push_back(new NamedLocks);
    NamedLocks& locks = *kept.back();

    std::promise<void> held;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&, released] {
        locks.enter(2);
        held.set_value();
        released.wait();
        locks.leave(2);  // shut down by now: does nothing
    });
    held.get_future().wait();

    EXPECT_FALSE(otherThreadCanEnter(locks, 2, 50ms));

    locks.shutdown();
    EXPECT_TRUE(locks.isShutdown());
    // The id is still held by the other thread, yet entering returns at once.
    EXPECT_TRUE(otherThreadCanEnter(locks, 2));
    locks.enter(99);
    EXPECT_EQ(locks.size(), 1u) << "no lock is created after shutdown";

    release.set_value();
    holder.join();
}

// The lock queue of script threads: turns in queue order, each thread queued once, unlock only by
// the holder.
#include <gtest/gtest.h>

#include "scriptif/objectclasses/scriptthreadlocklist.h"

namespace zq {
namespace {

TEST(ScriptThreadLockList, ThreadsTakeTurnsInQueueOrder)
{
    constexpr uint32_t kA = 11;
    constexpr uint32_t kB = 22;
    struct Step {
        bool lock;  // false: unlock
        uint32_t thread;
        bool answer;
        int32_t queued;
    };
    const Step steps[] = {
        {true, kA, true, 1},    // an empty queue: A holds the lock
        {true, kA, true, 1},    // asking again keeps it
        {true, kB, false, 2},   // B waits
        {true, kB, false, 2},   // ... queued once
        {false, kB, false, 2},  // B holds nothing to give up
        {false, kA, true, 1},   // A gives up: B holds it now
        {true, kB, true, 1},
        {false, kA, false, 1},
        {false, kB, true, 0},
        {false, kB, false, 0},  // nothing left
    };
    CScriptThreadLockList list;
    int step = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.lock ? list.lock(s.thread) : list.unlock(s.thread), s.answer) << "step " << step;
        EXPECT_EQ(list.queued(), s.queued) << "step " << step;
        ++step;
    }
}

TEST(ScriptThreadLockList, NoEngineRunsNoThread)
{
    EXPECT_EQ(CScriptThreadLockList::runningThreadId(nullptr), 0u);
}

}  // namespace
}  // namespace zq

#pragma once
// CScriptThreadLockList: a queue of script threads taking turns on a list of objects. The first
// thread holds the lock, the others wait; nothing blocks, the queue only answers. Threads are kept
// by id; every live queue is known, so a thread that the engine removes leaves every queue at once
// and the threads behind it move up.

#include <cstdint>
#include <vector>

namespace zq {

class CScript;

class CScriptThreadLockList {
public:
    CScriptThreadLockList();
    // A copy starts with an empty queue of its own.
    CScriptThreadLockList(const CScriptThreadLockList&);
    CScriptThreadLockList& operator=(const CScriptThreadLockList&) { return *this; }
    virtual ~CScriptThreadLockList();

    // The thread asks for the lock: true when it holds it. A thread not yet queued is appended
    // (once); a queued thread that is not first keeps waiting.
    bool lock(uint32_t threadId);
    // The thread gives the lock up: true when it held it (the next waiting thread now holds it).
    bool unlock(uint32_t threadId);
    bool holds(uint32_t threadId) const { return !queue.empty() && queue.front() == threadId; }
    int32_t queued() const { return static_cast<int32_t>(queue.size()); }

    // The id of the thread the engine is executing; 0 when none runs.
    static uint32_t runningThreadId(const CScript* script);
    // Takes the thread out of every live queue (the engine removed it); the number of queues it was in.
    static int32_t dropThreadEverywhere(uint32_t threadId);
    // The number of live queues.
    static int32_t liveLists();

private:
    std::vector<uint32_t> queue;
};

}  // namespace zq

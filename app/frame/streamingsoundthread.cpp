// The sound-streaming thread: start, refill loop and stop.
#include "app/frame/streamingsoundthread.h"

#include "platform/threads/thread.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/perfcounter.h"

#include <condition_variable>
#include <mutex>

namespace zq {

namespace {

// Shared by the streaming thread and its callers, with `mutex` held for each read or write of the
// flags. `running` spans from just before the thread is created until it has left its loop.
struct StreamingThreadState {
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
    bool stopRequested = false;
};

StreamingThreadState& state()
{
    static StreamingThreadState shared;
    return shared;
}

bool stopRequested()
{
    std::lock_guard lock(state().mutex);
    return state().stopRequested;
}

// The stop request is looked at only between two refill passes, never while the engine's lock is
// held.
void streamingSoundThread(void*)
{
    while (!stopRequested()) {
        const double before = getTimeMsFloat();
        platform::sleepMs(kStreamingPeriodMs);
        const double after = getTimeMsFloat();
        // The measured time is passed, not the nominal period, because a sleep can overrun: 163.8
        // ms asleep counts as 163.
        g_soundEngine.updateStreams(int32_t(after - before));
    }
    std::lock_guard lock(state().mutex);
    state().running = false;
    state().stopped.notify_all();
}

}  // namespace

int32_t StartStreamingSoundThread()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().running)
            return -1;
        // Set before the thread exists, so a second start is already refused. Clearing the old
        // stop request keeps a restarted thread from leaving its loop at once.
        state().running = true;
        state().stopRequested = false;
    }
    if (platform::startThread(streamingSoundThread, nullptr) != 0)
        return 0;
    std::lock_guard lock(state().mutex);
    state().running = false;
    dbgLog("[E] CreateThread for StreamingSoundThread failed...\n");
    return -1;
}

void StopStreamingSoundThread()
{
    std::unique_lock lock(state().mutex);
    if (!state().running)
        return;
    state().stopRequested = true;
    // The wait releases the mutex, which the thread needs to see the request and clear `running`;
    // it can last the rest of a sleep plus one refill.
    state().stopped.wait(lock, [] { return !state().running; });
}

bool IsStreamingSoundThreadRunning()
{
    std::lock_guard lock(state().mutex);
    return state().running;
}

}  // namespace zq

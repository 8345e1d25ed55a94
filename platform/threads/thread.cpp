// Threads started detached with their stack size, the kernel's thread id, and sleeping.
#include "platform/threads/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zq::platform {

namespace {

// Handed from startThread to the new thread; the new thread reports its id through it before it
// runs the function, and startThread waits for that.
struct ThreadStart {
    ThreadFunction function = nullptr;
    void* argument = nullptr;
    std::mutex mutex;
    std::condition_variable started;
    uint32_t threadId = 0;
};

void* threadMain(void* raw)
{
    auto* start = static_cast<ThreadStart*>(raw);
    const ThreadFunction function = start->function;
    void* const argument = start->argument;
    {
        // Notify under the lock: startThread may destroy `start` as soon as it may lock it.
        std::lock_guard lock(start->mutex);
        start->threadId = currentThreadId();
        start->started.notify_one();
    }
    // `start` belongs to startThread from here on.
    function(argument);
    return nullptr;
}

}  // namespace

uint32_t startThread(ThreadFunction function, void* argument, size_t stackSize)
{
    if (!function)
        return 0;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    size_t size = std::max(stackSize, kMinThreadStackSize);
    if (pageSize > 0)
        size = (size + size_t(pageSize) - 1) / size_t(pageSize) * size_t(pageSize);
    const bool configured = pthread_attr_setstacksize(&attributes, size) == 0 &&
                            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;

    ThreadStart start;
    start.function = function;
    start.argument = argument;

    pthread_t thread;
    const bool created = configured && pthread_create(&thread, &attributes, threadMain, &start) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
        return 0;

    std::unique_lock lock(start.mutex);
    start.started.wait(lock, [&] { return start.threadId != 0; });
    return start.threadId;
}

uint32_t currentThreadId()
{
    thread_local const uint32_t id = uint32_t(syscall(SYS_gettid));
    return id;
}

void sleepMs(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zq::platform

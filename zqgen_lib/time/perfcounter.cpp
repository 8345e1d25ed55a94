// The game's clock: starting the performance counter and its millisecond readings.

#include "zqgen_lib/time/perfcounter.h"

#include "platform/threads/clock.h"

#include <atomic>

namespace zq {

namespace {

// Turns counter ticks into milliseconds since a stored start, where a start of 0 means the clock
// has yet to be started. The readings pass through perfCounterElapsed, which starts the clock on
// first use.
std::atomic<int64_t> g_startCount{0};
std::atomic<double> g_ticksPerMs{1.0};

void initOnce()
{
    if (g_startCount.load(std::memory_order_acquire) == 0)
        perfCounterInit();
}

// Milliseconds as a 32-bit clock value: wraps after 49.7 days.
int32_t truncateMs(double ms)
{
    return int32_t(uint32_t(uint64_t(ms)));
}

}  // namespace

void perfCounterInit()
{
    // The rate is stored before the start, so a thread that sees the new start also sees its rate.
    g_ticksPerMs.store(double(platform::perfFrequency()) / 1000.0);
    g_startCount.store(platform::perfCounter(), std::memory_order_release);
}

uint64_t perfCounterElapsed()
{
    initOnce();
    const int64_t now = platform::perfCounter();
    const int64_t start = g_startCount.load(std::memory_order_acquire);
    return now < start ? 0 : uint64_t(now - start);
}

double getTimeMsFloat()
{
    const uint64_t elapsed = perfCounterElapsed();
    return double(elapsed) / g_ticksPerMs.load();
}

int32_t getTimeMsInto(int32_t* out)
{
    const int32_t ms = GetTimeMs();
    if (out)
        *out = ms;
    return ms;
}

int32_t GetTimeMs()
{
    return truncateMs(getTimeMsFloat());
}

int32_t getMsSince(const int32_t* start)
{
    const int32_t now = GetTimeMs();
    if (!start)
        return now;
    // Unsigned subtraction survives a wrap of the clock: a start of 4294967290 and a now of 10
    // give 16.
    return int32_t(uint32_t(now) - uint32_t(*start));
}

}  // namespace zq

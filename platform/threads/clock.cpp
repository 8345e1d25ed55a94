// The performance counter (with its fast TSC source), the millisecond clock and the local time,
// each with its replaceable source.
#include "platform/threads/clock.h"

#include <atomic>
#include <ctime>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zq::platform {

namespace {

std::atomic<CounterSource> g_counterSource{nullptr};
std::atomic<LocalTimeSource> g_localTimeSource{nullptr};

int64_t systemCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

LocalTime systemLocalTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm parts{};
    localtime_r(&seconds, &parts);

    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = int32_t(ts.tv_nsec / 1000000);
    return t;
}

bool hasInvariantTsc()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) || eax < 0x80000007u)
        return false;
    if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 8)) != 0;
#else
    return false;
#endif
}

// The fast counter's rate against CLOCK_MONOTONIC, from a base point taken at the first call.
struct FastRate {
    std::once_flag once;
    std::mutex mutex;
    bool usable = false;
    int64_t baseNs = 0;
    uint64_t baseTicks = 0;
    std::atomic<double> rate{0.0};
};

FastRate& fastRate()
{
    static FastRate state;
    return state;
}

// A clock reading and a counter reading taken together: the counter is read between two clock
// reads at most 2 microseconds apart, so a thread preempted between them does not skew the rate
// (a pause after the clock read made the first rate half the true one on a loaded machine).
void readTogether(int64_t& ns, uint64_t& ticks)
{
    for (int tries = 0;; ++tries) {
        const int64_t before = systemCounter();
        ticks = fastCounter();
        const int64_t after = systemCounter();
        if (after - before <= 2000 || tries == 1000) {
            ns = before + (after - before) / 2;
            return;
        }
    }
}

void calibrateFastCounter(FastRate& state)
{
    if (!hasInvariantTsc())
        return;
    readTogether(state.baseNs, state.baseTicks);
    // 200 microseconds give the rate to a few parts in ten thousand; later calls refine it.
    int64_t ns = state.baseNs;
    uint64_t ticks = state.baseTicks;
    while (ns - state.baseNs < 200000)
        readTogether(ns, ticks);
    if (ticks <= state.baseTicks)
        return;
    state.rate.store(double(ticks - state.baseTicks) / double(ns - state.baseNs));
    state.usable = true;
}

}  // namespace

double fastCounterRate()
{
    if (g_counterSource.load(std::memory_order_relaxed))
        return 0.0;
    FastRate& state = fastRate();
    std::call_once(state.once, calibrateFastCounter, state);
    if (!state.usable)
        return 0.0;
    std::unique_lock lock(state.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        const int64_t ns = systemCounter();
        const uint64_t ticks = fastCounter();
        // Refined only over long spans, so that the two reads' distance does not matter.
        if (ns - state.baseNs > 100000000 && ticks > state.baseTicks)
            state.rate.store(double(ticks - state.baseTicks) / double(ns - state.baseNs));
    }
    return state.rate.load();
}

int64_t perfCounter()
{
    const CounterSource source = g_counterSource.load(std::memory_order_relaxed);
    return source ? source() : systemCounter();
}

int64_t perfFrequency()
{
    return 1000000000;
}

uint32_t monotonicMs()
{
    return uint32_t(perfCounter() / 1000000);
}

void setCounterSource(CounterSource source)
{
    g_counterSource.store(source);
}

LocalTime localTimeNow()
{
    const LocalTimeSource source = g_localTimeSource.load(std::memory_order_relaxed);
    return source ? source() : systemLocalTime();
}

void setLocalTimeSource(LocalTimeSource source)
{
    g_localTimeSource.store(source);
}

}  // namespace zq::platform
